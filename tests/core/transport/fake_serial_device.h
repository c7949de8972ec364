#pragma once

#include <libserialport.h>
#include <QByteArray>
#include <QStringList>

// A serial device in place of libserialport for the program that links
// fake_serial_device.cpp: the port functions the serial link calls act on this one device.
// Its writes can be held (a device that takes no data until released, as a full buffer does
// until the write limit passes) or refused.
namespace fake_serial_device {

// Back to a fresh device: nothing written, writes neither held nor refused.
void reset();
// Held writes wait until release() or until their write limit passes (then nothing is written).
void holdWrites();
void release();
// Each write call from now on writes nothing.
void refuseWrites(bool refuse);
// Looking the port up by name, or opening it, fails from now on with this code; the library's last
// error message then reads `message` (none when empty).
void failLookup(sp_return code, const QByteArray& message = {});
void failOpen(sp_return code, const QByteArray& message = {});

// What the port was opened with and the settings the last configuration applied to it, one
// "name value" each: "mode read-write", "baud 115200", "bits 8", "parity none", "stop bits 1",
// "flow control none", "dtr on", "rts on". A setting given to a configuration that never reached
// the port is not among them.
QStringList settings();

// What reached the device, and the port calls in their order ("open", "write <bytes>", "close").
QByteArray written();
QStringList calls();
// How many writes are waiting inside the device right now.
int writesInside();

}  // namespace fake_serial_device
