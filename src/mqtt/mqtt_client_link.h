#pragma once

#include "core/transport/transport.h"
#include "mqtt/mqtt_inbound.h"
#include "mqtt/mqtt_proxy_config.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class PahoClient;

// The proxy's connection to a broker, over the Paho MQTT C client: MQTT 3.1.1, keep-alive 60
// seconds, a 10-second connection limit, clean session, no will, QoS 1 both ways, no automatic
// reconnection (the proxy retries on its own). Every `connect` makes a new client; a client that
// is no longer the current one is closed and never heard of again.
//
// Encrypted targets verify the broker's certificate against the system's trust store and check
// that it names the host. The broker is reached through MqttPacketGuard, which carries the
// connection (TCP, TLS or WebSocket) and cuts packets too long to read.
//
// Note: the members `connect()` and `disconnect()` hide QObject's functions of those names
// inside this class; its code calls QObject::connect explicitly.
class MqttClientLink : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Certificates trusted for encrypted targets besides the system's trust store (tests,
        // private brokers); empty: the system's alone.
        QString caFile;
        std::chrono::seconds keepAlive{60};
        std::chrono::seconds connectTimeout{10};
        // Publications whose topic and payload together are larger are dropped where they arrive
        // (`oversized`): the radio takes no frame larger than this, and both go in one frame.
        int maxPayloadBytes = Transport::maxFramePayload;
        // Packets from the broker that announce a longer body end the connection before the body
        // is read (the client library would read it whole into memory first), whether the broker
        // is reached over TCP, TLS or a WebSocket; the proxy then reconnects with its back-off.
        // Below it, a publication too large for the radio is read and dropped as above. 0: the
        // library reaches the broker itself, unguarded.
        qint64 maxPacketBytes = 1024 * 1024;
    };

    explicit MqttClientLink(QObject* parent = nullptr);
    explicit MqttClientLink(Options options, QObject* parent = nullptr);
    ~MqttClientLink() override;

    // "TarvoltMeshMqttProxy-" + the own node number as 8 lower-case hexadecimal digits
    // ("unknown" without one) + "-" + 8 hexadecimal digits from the system's secure random
    // source, new for every call.
    static QString clientId(std::optional<quint32> ownNum);
    // The client library's address of a target: "tcp://host:port" or "ssl://host:port"; for a
    // WebSocket target its address with the port put in before the path
    // ("wss://host:443/path").
    static QString serverUri(const MqttProxyConfig& target);

    // Closes any current client, then connects a new one to the target with the identifier.
    // Fails with MqttRejected when the broker refused or no connection came about, with
    // MqttLinkError for other failures (TLS).
    [[nodiscard]] QFuture<void> connect(const MqttProxyConfig& target, const QString& clientId);
    // Subscribes the filters in order with QoS 1. The subscription is handed to the client at
    // once and the future has finished on return (the broker's answer is not waited for, so
    // that nothing the broker sends right after it can overtake the caller's next step; a
    // refusal comes later as `subscriptionRefused`). Without a client nothing happens; a client
    // that is not connected fails.
    [[nodiscard]] QFuture<void> subscribe(const QStringList& topics);
    // Publishes with QoS 1 while connected; otherwise nothing.
    void publish(const QString& topic, const QByteArray& payload, bool retain);
    // Closes the current client (asked for: no `lost`), ignoring any failure.
    void disconnect();

    bool isConnected() const;

signals:
    // A publication received on a subscription of the current client.
    void inbound(const MqttInbound& message);
    // The current client dropped a publication above the payload limit unread, or its connection
    // was cut at a packet above the packet limit (`lost` follows).
    void oversized();
    // The current client's connection dropped without being asked to; once per connection.
    void lost();
    // The broker refused the current client's subscription.
    void subscriptionRefused();

private:
    void _onLost(PahoClient* client);
    // Closes a client that is no longer the current one and deletes it once it is closed.
    void _retire(PahoClient* client);

    Options _options;
    QPointer<PahoClient> _client;
};
