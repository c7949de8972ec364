#pragma once

#include "core/transport/ble_central.h"
#include "core/transport/serial_transport.h"

#include <memory>

// What the transports made from endpoints run on. Empty members stand for the system's own:
// the shared QtBluetooth central and libserialport ports. Tests put fakes here.
struct LinkBackends {
    std::shared_ptr<BleCentral> bleCentral;
    SerialTransport::LinkFactory serialLinkFactory;
};

// The one QtBluetooth central of the process while anyone holds it (scanning and the
// Bluetooth LE transports share it).
std::shared_ptr<BleCentral> systemBleCentral();
