#pragma once

#include "mqtt/mqtt_broker_stream.h"

#include <QSslSocket>

// A broker reached over plain TCP or over TLS. It reads a chunk at a time from the network: what
// is not read stays with the broker.
class MqttSocketStream : public MqttBrokerStream {
    Q_OBJECT

public:
    explicit MqttSocketStream(const Endpoint& endpoint, QObject* parent = nullptr);
    ~MqttSocketStream() override;

    void open() override;
    bool isOpen() const override { return _open; }
    qint64 bytesAvailable() const override { return _socket.bytesAvailable(); }
    QByteArray read(qint64 maxBytes) override { return _socket.read(maxBytes); }
    void write(const QByteArray& bytes) override { _socket.write(bytes); }
    qint64 bytesToWrite() const override { return _socket.bytesToWrite(); }
    void close() override { _socket.disconnectFromHost(); }
    void abort() override { _socket.abort(); }

private:
    void _onOpened();
    void _onError(QAbstractSocket::SocketError error);
    void _end();

    Endpoint _endpoint;
    QSslSocket _socket;
    bool _open = false;
    bool _ended = false;
    bool _certificateErrors = false;
};
