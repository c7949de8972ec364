/*
 * Accepts one WebSocket client, answers its MQTT CONNECT, then lets the caller push chosen
 * messages to it. Further clients are aborted while the first is held, and sends do nothing until
 * a client has connected.
 */
#include "scripted_web_socket_broker.h"

#include <QHostAddress>

ScriptedWebSocketBroker::ScriptedWebSocketBroker(QObject* parent)
    : QObject(parent), _server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode) {
    _server.setSupportedSubprotocols({QStringLiteral("mqtt")});
    QObject::connect(&_server, &QWebSocketServer::newConnection, this, [this] {
        QWebSocket* socket = _server.nextPendingConnection();
        if (!socket) return;
        socket->setParent(this);
        if (_client) {
            socket->abort();
            return;
        }
        _client = socket;
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& bytes) {
            // The first packet is the CONNECT (type 1): accepted, no session.
            if (_accepted || bytes.isEmpty() || quint8(bytes.at(0)) >> 4 != 1) return;
            _accepted = true;
            // The explicit length is needed because the bytes contain zeros, where a plain C
            // string would end.
            socket->sendBinaryMessage(QByteArray("\x20\x02\x00\x00", 4));
        });
    });
}

bool ScriptedWebSocketBroker::listen() { return _server.listen(QHostAddress::LocalHost, 0); }

// Messages longer than frameBytes go out as several frames: 10 bytes at 4 per frame make three.
void ScriptedWebSocketBroker::send(const QByteArray& message, quint64 frameBytes) {
    if (!_client) return;
    _client->setOutgoingFrameSize(frameBytes);
    _client->sendBinaryMessage(message);
}

void ScriptedWebSocketBroker::sendText(const QString& message) {
    if (_client) _client->sendTextMessage(message);
}
