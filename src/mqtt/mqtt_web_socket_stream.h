#pragma once

#include "mqtt/mqtt_broker_stream.h"

#include <QUrl>
#include <QWebSocket>

// A broker reached over a WebSocket ("ws" or "wss", the path "/mqtt" unless the address has one,
// the subprotocol "mqtt", the broker's own site as the origin): the client's bytes
// go out as binary messages, and the payloads of the broker's binary frames are read in order as
// one stream of bytes (MQTT packets need not line up with frames). A WebSocket holds a whole
// frame, and the message it belongs to, before handing it on: both are bounded, and the
// connection ends at a frame or message beyond the bound before it is read. A text frame has no
// place in MQTT and ends the connection too.
class MqttWebSocketStream : public MqttBrokerStream {
    Q_OBJECT

public:
    // Frames and messages up to twice the packet limit pass: one may carry a whole packet of the
    // limit together with others.
    MqttWebSocketStream(const Endpoint& endpoint, qint64 maxPacketBytes, QObject* parent = nullptr);
    ~MqttWebSocketStream() override;

    void open() override;
    bool isOpen() const override { return _open; }
    qint64 bytesAvailable() const override { return _received.size() - _readAt; }
    QByteArray read(qint64 maxBytes) override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return _socket.bytesToWrite(); }
    void close() override;
    void abort() override;

private:
    void _onFrame(const QByteArray& frame);
    void _end();

    Endpoint _endpoint;
    QUrl _url;
    QWebSocket _socket;
    // The frames' bytes not yet read, from `_readAt` on.
    QByteArray _received;
    qsizetype _readAt = 0;
    bool _open = false;
    bool _ended = false;
    bool _certificateErrors = false;
    bool _tooLarge = false;
    bool _readyQueued = false;
};
