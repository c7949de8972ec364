#pragma once

#include "core/transport/ble_central.h"
#include "core/transport/link_backends.h"
#include "core/transport/net_discovery.h"
#include "core/transport/serial_port_info.h"

#include <QDateTime>
#include <QFuture>
#include <QList>

#include <functional>
#include <memory>

// What the connection screen finds radios with. Empty members stand for the system's own: the
// shared Bluetooth LE central, the multicast DNS browser, libserialport and the system clock.
struct ConnectionBackends {
    std::shared_ptr<BleCentral> ble;
    NetDiscovery::BrowserFactory browsers;
    std::function<QFuture<QList<SerialPortInfo>>()> listPorts;
    LinkBackends links;
    std::function<QDateTime()> now;
};
