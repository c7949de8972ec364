#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include <QWebSocketServer>

// A stand-in broker over a WebSocket on 127.0.0.1 (subprotocol "mqtt"): it accepts the first
// CONNECT with a CONNACK and then sends what the test gives it, in frames of the size asked for,
// as fast as it can. For the frame and packet shapes a real broker cannot be made to send.
class ScriptedWebSocketBroker : public QObject {
    Q_OBJECT

public:
    explicit ScriptedWebSocketBroker(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return _server.serverPort(); }
    // Whether the client's CONNECT was answered.
    bool accepted() const { return _accepted; }

    // One binary message to the connected client, cut into frames of `frameBytes`.
    void send(const QByteArray& message, quint64 frameBytes);
    // One text message to the connected client.
    void sendText(const QString& message);

private:
    QWebSocketServer _server;
    QPointer<QWebSocket> _client;
    bool _accepted = false;
};
