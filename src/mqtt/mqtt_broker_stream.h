#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

#include <memory>
#include <optional>

// The byte stream between this program and a broker, whatever carries it: plain TCP, TLS, or a
// WebSocket with or without TLS. MqttPacketGuard reads the broker's packets from it and hands the
// client library's bytes to it.
//
// Encrypted streams check the broker's certificate against the system's trust store (and the
// certificates of `caFile`, when given) and require it to name the host; nothing makes them
// accept a certificate that fails.
class MqttBrokerStream : public QObject {
    Q_OBJECT

public:
    struct Endpoint {
        // The host name of a TCP or TLS broker; for a WebSocket broker its address with scheme,
        // port and path ("wss://host:443/path").
        QString host;
        quint16 port = 0;
        bool tls = false;
        bool webSocket = false;
        // Certificates trusted for encrypted brokers besides the system's.
        QString caFile;
    };

    // A stream for the endpoint, not yet opened. `maxPacketBytes` bounds what a WebSocket may
    // hold of one incoming frame or message.
    static std::unique_ptr<MqttBrokerStream> make(const Endpoint& endpoint, qint64 maxPacketBytes,
                                                  QObject* parent = nullptr);

    using QObject::QObject;

    // Starts connecting; `opened` follows once bytes can flow both ways, or `ended`.
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes handed to `write` and not yet sent.
    virtual qint64 bytesToWrite() const = 0;
    // Closes after what was written has gone.
    virtual void close() = 0;
    // Closes at once.
    virtual void abort() = 0;

signals:
    void opened();
    void readyRead();
    void bytesWritten();
    // The stream closed, or could not be opened; once. What it received before can still be read.
    void ended();
    // The TLS handshake failed (before `ended`): the broker's certificate did not pass the check
    // ("certificate verify failed"), or the reason TLS gave.
    void tlsRefused(const QString& reason);
    // The broker sent a WebSocket frame or message beyond the stream's bound (before `ended`).
    void oversized();

protected:
    // The system's trust settings with the certificates of `caFile` added; the peer is verified.
    static QSslConfiguration tlsConfiguration(const QString& caFile);
    // Why a handshake that met these certificate errors failed, as the handshake of the client
    // library put it; none when the only fault is a certificate naming another host, which the
    // library reported as a connection that did not come about.
    static std::optional<QString> refusal(const QList<QSslError>& errors);
    // The reason in an OpenSSL error text ("…error:0A00010B:SSL routines::wrong version number"
    // gives "wrong version number").
    static QString tlsReason(const QString& text);
};
