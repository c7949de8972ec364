#include "scripted_broker.h"

#include <QHostAddress>

ScriptedBroker::ScriptedBroker(std::optional<int> returnCode, QObject* parent)
    : QObject(parent), _returnCode(returnCode) {
    connect(&_server, &QTcpServer::newConnection, this, &ScriptedBroker::_onConnection);
}

bool ScriptedBroker::listen() { return _server.listen(QHostAddress::LocalHost, 0); }

int ScriptedBroker::openConnections() const {
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : _sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) ++open;
    return open;
}

void ScriptedBroker::_onConnection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        _sockets.append(socket);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->readAll();
            // The fixed header of CONNECT is 0x10; one is enough to answer.
            if (bytes.isEmpty() || quint8(bytes.at(0)) != 0x10) return;
            ++_connects;
            if (!_returnCode) return;
            socket->write(QByteArray::fromHex("200200") + char(*_returnCode));
            if (closeAfterAnswer) {
                socket->flush();
                socket->disconnectFromHost();
            }
        });
    }
}
