/*
 * Carries the proxy's MQTT traffic over one current client at a time, replaced rather than reused
 * for each connection. Connecting retires the old client, builds a new one, wires its signals and,
 * when a packet limit is set, tries to put a local relay between it and the broker. Signals are
 * passed on just while their client is the current one, so a late one from a retired client
 * changes nothing. Losing the connection and asking to disconnect share the same retirement; the
 * first also reports the loss.
 */
#include "mqtt/mqtt_client_link.h"

#include "mqtt/mqtt_link_error.h"
#include "mqtt/mqtt_packet_guard.h"
#include "mqtt/paho_client.h"

#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr int qos = 1;
// How long a relay stays after its client went.
constexpr int relayLingerMs = 2000;

}  // namespace

MqttClientLink::MqttClientLink(QObject* parent) : MqttClientLink(Options(), parent) {}

MqttClientLink::MqttClientLink(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {}

MqttClientLink::~MqttClientLink() { disconnect(); }

QString MqttClientLink::clientId(std::optional<quint32> ownNum) {
    QString id = QStringLiteral("TarvoltMeshMqttProxy-");
    // Padded with zeros, so the number 0x1a2b becomes "00001a2b".
    id += ownNum ? QStringLiteral("%1").arg(*ownNum, 8, 16, QLatin1Char('0')) : QStringLiteral("unknown");
    id += QLatin1Char('-');
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < 8; ++i) id += QString::number(random->bounded(16), 16);
    return id;
}

QString MqttClientLink::serverUri(const MqttProxyConfig& target) {
    const QString port = QString::number(target.port);
    if (!target.webSocket)
        return (target.tls ? QStringLiteral("ssl://") : QStringLiteral("tcp://")) + target.host + QLatin1Char(':') +
               port;
    // "ws://host/path": the port goes between the host and the path.
    const qsizetype schemeEnd = target.host.indexOf(QLatin1String("://"));
    const qsizetype hostStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype pathStart = target.host.indexOf(QLatin1Char('/'), hostStart);
    if (pathStart < 0) pathStart = target.host.size();
    return target.host.left(pathStart) + QLatin1Char(':') + port + target.host.mid(pathStart);
}

QFuture<void> MqttClientLink::connect(const MqttProxyConfig& target, const QString& clientId) {
    disconnect();

    auto* client = new PahoClient(this);
    _client = client;
    QObject::connect(client, &PahoClient::messageArrived, this,
                     [this, client](const QString& topic, const QByteArray& payload, bool retained) {
                         if (client == _client) emit inbound(MqttInbound{payload, retained, topic});
                     });
    QObject::connect(client, &PahoClient::oversizedDropped, this, [this, client] {
        if (client == _client) emit oversized();
    });
    QObject::connect(client, &PahoClient::connectionLost, this, [this, client](const QString&) { _onLost(client); });
    QObject::connect(client, &PahoClient::subscriptionRefused, this, [this, client] {
        if (client == _client) emit subscriptionRefused();
    });

    PahoClient::Settings settings;
    settings.serverUri = serverUri(target);
    // The broker's packets pass a relay that reaches the broker itself and cuts a packet too long
    // to be read; the library speaks plain MQTT to it on the loopback.
    if (_options.maxPacketBytes > 0) {
        MqttBrokerStream::Endpoint endpoint;
        // A WebSocket endpoint takes the whole address with the port already put in; the others
        // take the bare host, with the port given separately.
        endpoint.host = target.webSocket ? settings.serverUri : target.host;
        endpoint.port = quint16(target.port);
        endpoint.tls = target.tls;
        endpoint.webSocket = target.webSocket;
        endpoint.caFile = _options.caFile;
        auto* guard = new MqttPacketGuard(endpoint, _options.maxPacketBytes, this);
        if (guard->listen()) {
            settings.serverUri = guard->serverUri();
            QObject::connect(guard, &MqttPacketGuard::oversized, this, [this, client] {
                if (client == _client) emit oversized();
            });
            // The library speaks plain MQTT to the relay, so the client is told of a failed TLS
            // handshake through this signal.
            QObject::connect(guard, &MqttPacketGuard::tlsRefused, client, &PahoClient::refuseTls);
            // The relay outlives its client a little, so that the client's last packet (its
            // DISCONNECT) still reaches the broker.
            QObject::connect(client, &QObject::destroyed, guard,
                             [guard] { QTimer::singleShot(relayLingerMs, guard, &QObject::deleteLater); });
        } else {
            delete guard;
        }
    }
    settings.clientId = clientId;
    settings.username = target.username;
    settings.password = target.password;
    settings.caFile = _options.caFile;
    settings.keepAliveSeconds = int(_options.keepAlive.count());
    settings.connectTimeoutSeconds = int(_options.connectTimeout.count());
    settings.maxPayloadBytes = _options.maxPayloadBytes;
    return client->connect(settings);
}

void MqttClientLink::_onLost(PahoClient* client) {
    if (client != _client) return;
    // The dead client goes; the next attempt makes a new one.
    _client = nullptr;
    // The current client is already cleared here, so a receiver of the signal below may call
    // connect at once and get a fresh one.
    _retire(client);
    emit lost();
}

QFuture<void> MqttClientLink::subscribe(const QStringList& topics) {
    QPromise<void> done;
    done.start();
    if (_client) {
        if (!_client->isConnected())
            done.setException(MqttLinkError(QStringLiteral("нет соединения с брокером")));
        else if (const int rc = _client->subscribe(topics, qos); rc != 0)
            done.setException(MqttLinkError(QStringLiteral("подписка не удалась (код %1)").arg(rc)));
    }
    // Reached on every path, so the caller gets a finished future whether the subscription was
    // handed over, an exception was set or there was no client.
    done.finish();
    return done.future();
}

void MqttClientLink::publish(const QString& topic, const QByteArray& payload, bool retain) {
    if (_client && _client->isConnected()) _client->publish(topic, payload, retain, qos);
}

void MqttClientLink::disconnect() {
    if (!_client) return;
    PahoClient* client = _client;
    // Cleared before the close, so that the client is no longer current for anything the closing
    // sets off.
    _client = nullptr;
    _retire(client);
}

void MqttClientLink::_retire(PahoClient* client) {
    // Cuts just the connections to this object; the one from the client's destruction to its relay
    // has another receiver and stays. It must come before the next connection, which it would
    // otherwise remove.
    QObject::disconnect(client, nullptr, this, nullptr);
    // Queued, so the client is deleted from the event loop and not in the middle of emitting its
    // own signal; connected before the close, so that the signal is not missed.
    QObject::connect(
        client, &PahoClient::closed, this, [client] { delete client; }, Qt::QueuedConnection);
    client->close();
}

bool MqttClientLink::isConnected() const { return _client && _client->isConnected(); }
