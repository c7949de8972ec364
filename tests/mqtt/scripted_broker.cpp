/*
 * Plays the server side of MQTT over plain TCP with canned answers. Every accepted socket gets its
 * own buffer, because TCP may split or join packets. Each read appends to that buffer, and _answer
 * then takes whole packets off its front, leaving a partial one for the next read.
 */
#include "scripted_broker.h"

#include <QHostAddress>

#include <memory>

ScriptedBroker::ScriptedBroker(std::optional<int> returnCode, QObject* parent)
    : QObject(parent), _returnCode(returnCode) {
    connect(&_server, &QTcpServer::newConnection, this, &ScriptedBroker::_onConnection);
}

// Port 0 lets the system pick a free port, so port() is useful only after this succeeds.
bool ScriptedBroker::listen() { return _server.listen(QHostAddress::LocalHost, 0); }

int ScriptedBroker::openConnections() const {
    int open = 0;
    // Entries are never removed; a QPointer turns null once its socket is destroyed, hence the
    // null test.
    for (const QPointer<QTcpSocket>& socket : _sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) ++open;
    return open;
}

void ScriptedBroker::_onConnection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        _sockets.append(socket);
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            _answer(socket, *buffer);
        });
    }
}

void ScriptedBroker::_answer(QTcpSocket* socket, QByteArray& buffer) {
    for (;;) {
        // Fixed header: the type byte, then the remaining length in 7-bit groups.
        qsizetype at = 1;
        qsizetype length = 0;
        int shift = 0;
        for (;;) {
            if (at >= buffer.size()) return;
            const quint8 byte = quint8(buffer.at(at++));
            length |= qsizetype(byte & 0x7f) << shift;
            shift += 7;
            if (!(byte & 0x80)) break;
            // A fourth length byte leaves shift at 28; if it still asks for another, the length is
            // malformed.
            if (shift > 21) {
                socket->abort();
                return;
            }
        }
        // Nothing has been removed yet, so the next read parses this packet again from its type
        // byte.
        if (buffer.size() < at + length) return;
        const quint8 type = quint8(buffer.at(0));
        const QByteArray body = buffer.mid(at, length);
        buffer.remove(0, at + length);

        if (type == 0x10) {
            ++_connects;
            if (!_returnCode) continue;
            socket->write(QByteArray::fromHex("200200") + char(*_returnCode));
            if (closeAfterAnswer) {
                socket->flush();
                socket->disconnectFromHost();
                return;
            }
        } else if (type == 0x82 && body.size() >= 2) {
            ++_subscribes;
            // The packet identifier, then each filter as a length-prefixed string and its QoS.
            QByteArray codes;
            for (qsizetype i = 2; i + 2 <= body.size();) {
                const qsizetype filter = (qsizetype(quint8(body.at(i))) << 8) | quint8(body.at(i + 1));
                // Skips the length, the filter and its QoS byte: a 3-byte filter at 2 moves i to
                // 8.
                i += 2 + filter + 1;
                codes.append(char(subackCode));
            }
            socket->write(QByteArray(1, char(0x90)) + char(2 + codes.size()) + body.left(2) + codes);
        } else if (type == 0xc0) {
            socket->write(QByteArray::fromHex("d000"));
        }
    }
}
