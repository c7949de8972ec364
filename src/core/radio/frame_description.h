#pragma once

#include <QString>

#include "core/proto/messages.h"

// One-line descriptions of what the radio sends, for the journal. The screen form shows
// everything; the private form, which the journal file gets, leaves out message texts, channel
// names and coordinates. Node ids are written "!" + 8 hexadecimal digits, a broadcast destination
// as "^all".

// A frame by the member of its payload that is set ("моя нода !a1b2c3d4", "config lora",
// "канал 1 SECONDARY «Home»", ...).
QString describeFromRadio(const durazodaze::FromRadio& frame, bool privateForm = false);

// A mesh packet: sender, arrow, destination, then the port name and, for a text, the text (or
// only its byte count in the private form), or "(зашифровано)"; then the signal strength and
// "via MQTT" when they apply.
// "!a1b2c3d4 → ^all TEXT_MESSAGE_APP: привет rssi -97"
QString describePacket(const durazodaze::MeshPacket& packet, bool privateForm = false);

// A line of the radio's own log: the level (unless UNSET), "[source] " when there is a source,
// the message without trailing white space ("INFO [GPS] fix ok").
QString describeLogRecord(const durazodaze::LogRecord& record);
