/*
 * Splits typed addresses into host and port, and turns an endpoint into a target that can build
 * the matching transport. Making the target opens nothing: each factory holds copies of the
 * endpoint's values and does its work when called, so it does not depend on the endpoint staying
 * alive.
 */
#include "core/transport/endpoint.h"

#include "core/transport/ble_transport.h"
#include "core/transport/radio_target.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_transport.h"

namespace {

int _portOr(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok ? port : defaultTcpPort;
}

}  // namespace

HostPort splitHostPort(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype close = trimmed.indexOf(u']');
    // For "[fe80::1]:4404" the bracket closes at 8, giving host "fe80::1" and port 4404. Text
    // after the bracket that does not start with a colon is ignored.
    if (trimmed.startsWith(u'[') && close > 0) {
        const QString rest = trimmed.mid(close + 1);
        return HostPort{trimmed.mid(1, close - 1), rest.startsWith(u':') ? _portOr(rest.mid(1)) : defaultTcpPort};
    }
    const qsizetype colon = trimmed.indexOf(u':');
    // The colon must not come first, so ":4404" is taken whole as a host; "radio:" has no number
    // and gets the default port.
    if (colon > 0 && trimmed.count(u':') == 1) return HostPort{trimmed.left(colon), _portOr(trimmed.mid(colon + 1))};
    return HostPort{trimmed, defaultTcpPort};
}

QString Endpoint::title() const {
    QString label;
    switch (_kind) {
        case EndpointKind::ble:
            label = QStringLiteral("BLE");
            break;
        case EndpointKind::tcp:
            label = QStringLiteral("TCP");
            break;
        case EndpointKind::serial:
            label = QStringLiteral("USB");
            break;
    }
    return label + u' ' + (_name.isEmpty() ? _address : _name);
}

RadioTarget Endpoint::toTarget(const LinkBackends& backends) const {
    RadioTarget::Factory factory;
    switch (_kind) {
        case EndpointKind::ble:
            factory = [id = _address, name = _name, central = backends.bleCentral](const Transport::LogAction& log) {
                // The system central is asked for only when the factory runs, and only if the
                // backends supplied none.
                return std::make_unique<BleTransport>(central ? central : systemBleCentral(), id, name, log);
            };
            break;
        case EndpointKind::tcp:
            factory = [address = _address](const Transport::LogAction&) {
                const HostPort hostPort = splitHostPort(address);
                return std::make_unique<TcpTransport>(hostPort.host, hostPort.port);
            };
            break;
        case EndpointKind::serial:
            factory = [port = SerialPortInfo{_address, _name, QString()}, links = backends.serialLinkFactory](
                          const Transport::LogAction&) { return std::make_unique<SerialTransport>(port, links); };
            break;
    }
    return RadioTarget(title(), *this, std::move(factory));
}
