#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One client of the Paho MQTT C asynchronous library on the Qt event loop: MQTT 3.1.1 with a
// clean session, no persistence and no automatic reconnection.
//
// Paho calls back on threads of its own. Every callback is moved to the thread of this object
// by a queued call; the library gets a number instead of a pointer as its context, looked up in
// a table that forgets the number when the object goes, so that a late callback finds nothing
// instead of a destroyed object.
class PahoClient : public QObject {
    Q_OBJECT

public:
    struct Settings {
        // "tcp://host:port", "ssl://host:port", "ws://host:port/path" or "wss://host:port/path".
        QString serverUri;
        QString clientId;
        // Sent only when not empty.
        QString username;
        QString password;
        // Certificates trusted for ssl:// and wss://; empty: the system's trust store. Either
        // way the server's certificate is verified and must name the host of the address.
        QString caFile;
        int keepAliveSeconds = 60;
        int connectTimeoutSeconds = 10;
        // Publications whose topic and payload together are larger are dropped as they arrive,
        // on the library's thread, and reported by `oversizedDropped`; 0: no limit.
        int maxPayloadBytes = 0;
    };

    explicit PahoClient(QObject* parent = nullptr);
    // Ends the library's client at once (no DISCONNECT packet); see close.
    ~PahoClient() override;

    PahoClient(const PahoClient&) = delete;
    PahoClient& operator=(const PahoClient&) = delete;

    // One connection attempt. Completes when the broker accepted it; fails with MqttRejected
    // (the broker's refusal, or no connection at all) or MqttLinkError (the TLS check failed,
    // the client could not be made). Call once per object.
    [[nodiscard]] QFuture<void> connect(const Settings& settings);
    // Hands the filters to the library as one SUBSCRIBE packet, in order; the broker's answer is
    // not waited for (a refusal of any filter comes as `subscriptionRefused`). The library's
    // return code (0: taken).
    int subscribe(const QStringList& filters, int qos);
    // Hands one publication to the library; false when it did not take it.
    bool publish(const QString& topic, const QByteArray& payload, bool retain, int qos);
    bool isConnected() const;
    // The TLS handshake with the broker failed for this reason where a relay reaches it: the
    // connection attempt that ends next fails with MqttLinkError("TLS: " + reason), as a failed
    // handshake of the library's own does.
    void refuseTls(const QString& reason);

    // Asks the broker link to close (a DISCONNECT packet when connected) and emits `closed` once
    // that is done, or after a short wait; then the object can go. No other signal is emitted
    // from then on.
    void close();

signals:
    // A publication received on a subscription.
    void messageArrived(const QString& topic, const QByteArray& payload, bool retained);
    // A publication larger than the payload limit was dropped unread.
    void oversizedDropped();
    // The connection dropped without being asked to.
    void connectionLost(const QString& cause);
    // The broker refused a subscription (a failure code in its SUBACK), or the library could
    // not complete it.
    void subscriptionRefused();
    // The close asked for has finished (always queued, once).
    void closed();

private:
    friend struct PahoCallbacks;

    void _onConnected();
    void _onConnectFailed(int code, const QString& message);
    void _onSslError(const QString& line);
    void _onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void _onOversized();
    void _onLost(const QString& cause);
    void _onSubscriptionRefused();
    void _finishConnect(const std::exception_ptr& error);
    void _onClosed();

    quintptr _key = 0;
    void* _handle = nullptr;
    bool _closing = false;
    bool _closed = false;
    // Kept for the life of the client: the library may read them after the calls.
    QByteArray _uri;
    QByteArray _clientId;
    QByteArray _username;
    QByteArray _password;
    QByteArray _caFile;
    std::optional<QString> _sslError;
    std::unique_ptr<QPromise<void>> _connect;
};
