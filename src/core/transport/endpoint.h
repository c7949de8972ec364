#pragma once

#include "core/transport/endpoint_kind.h"
#include "core/transport/link_backends.h"

#include <QString>

class RadioTarget;

// The port a TCP radio listens on unless the address names another.
constexpr int defaultTcpPort = 4403;

struct HostPort {
    QString host;
    int port = defaultTcpPort;
    bool operator==(const HostPort&) const = default;
};

// Splits "host", "host:port", "[ipv6]" or "[ipv6]:port" (blanks around are ignored). A
// missing or unparsable port gives 4403; several colons without brackets (a bare IPv6
// address) are all host. The port's range is not tested here.
HostPort splitHostPort(const QString& text);

// Where a radio is reached: over Bluetooth LE (the address is the device identifier), TCP
// (host and port) or a serial port (the port name), with a display name that may be empty.
class Endpoint {
public:
    Endpoint(EndpointKind kind, const QString& address, const QString& name = QString())
        : _kind(kind), _address(address), _name(name) {}

    EndpointKind kind() const { return _kind; }
    const QString& address() const { return _address; }
    const QString& name() const { return _name; }

    // "BLE", "TCP" or "USB", a blank, then the name, or the address when the name is empty.
    QString title() const;

    // A target with this endpoint's title whose factory makes the transport of its kind.
    RadioTarget toTarget(const LinkBackends& backends = LinkBackends()) const;

    bool operator==(const Endpoint&) const = default;

private:
    EndpointKind _kind;
    QString _address;
    QString _name;
};
