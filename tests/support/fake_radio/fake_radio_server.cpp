/*
 * Serves one FakeRadio to TCP clients on the loopback address. Each accepted socket is paired with
 * a FakeRadioStream and appended to _clients, so the list runs from oldest to newest. Incoming
 * bytes go from a socket through its own stream into the radio; the radio's signals come back
 * through _onFrame, _onRaw and _close, which act on the socket that _current picks. A link leaves
 * the list when its socket reports the disconnect.
 */
#include "fake_radio/fake_radio_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_stream.h"

FakeRadioServer::FakeRadioServer(FakeRadio& radio, QObject* parent)
    : QObject(parent), _radio(radio), _server(new QTcpServer(this)) {
    QObject::connect(_server, &QTcpServer::newConnection, this, &FakeRadioServer::_onNewConnection);
    QObject::connect(&radio, &FakeRadio::frameOut, this, &FakeRadioServer::_onFrame);
    QObject::connect(&radio, &FakeRadio::rawOut, this, &FakeRadioServer::_onRaw);
    QObject::connect(&radio, &FakeRadio::closeRequested, this, [this] { _close(false); });
    QObject::connect(&radio, &FakeRadio::resetRequested, this, [this] { _close(true); });
}

FakeRadioServer::~FakeRadioServer() {
    const QList<ClientLink> clients = _clients;
    for (const ClientLink& client : clients) {
        if (client.socket) {
            // Cut the signals first: abort() emits disconnected at once, and the handler would
            // edit _clients and emit clientDisconnected from an object being destroyed.
            client.socket->disconnect(this);
            client.socket->abort();
        }
    }
}

bool FakeRadioServer::listen(quint16 port) {
    if (_server->isListening()) return true;
    // Port 0 falls back to the last port bound. The first call lets the system choose, say 40001;
    // after stopListening() another listen() asks for 40001 again, so a client can reconnect to
    // the address it knows.
    if (!_server->listen(QHostAddress::LocalHost, port == 0 ? _port : port)) return false;
    _port = _server->serverPort();
    return true;
}

void FakeRadioServer::stopListening() { _server->close(); }

bool FakeRadioServer::isListening() const { return _server->isListening(); }

QString FakeRadioServer::address() const { return QStringLiteral("127.0.0.1:%1").arg(_port); }

int FakeRadioServer::openConnections() const {
    int open = 0;
    for (const ClientLink& client : _clients) {
        if (client.socket && client.socket->state() == QAbstractSocket::ConnectedState) ++open;
    }
    return open;
}

// Walks from the newest link back, so when the newest connection is closing or gone the radio
// falls back to the one before it.
QTcpSocket* FakeRadioServer::_current() const {
    for (auto it = _clients.crbegin(); it != _clients.crend(); ++it) {
        if (it->socket && it->socket->state() == QAbstractSocket::ConnectedState) return it->socket;
    }
    return nullptr;
}

void FakeRadioServer::_onNewConnection() {
    // One newConnection signal can stand for several waiting sockets, hence the loop.
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        ++_accepted;
        socket->setParent(this);
        // Output binding is off, otherwise each open connection would receive what the radio
        // sends. The stream is a child of the socket, so the raw socket pointer in its write
        // function does not outlive the socket.
        auto* stream = new FakeRadioStream(
            _radio, [socket](const QByteArray& bytes) { socket->write(bytes); }, false, socket);
        _clients.append(ClientLink{socket, stream});
        QObject::connect(socket, &QIODevice::readyRead, this, [socket, stream] { stream->input(socket->readAll()); });
        QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            _clients.removeIf([socket](const ClientLink& client) { return client.socket == socket; });
            // Deletion is deferred because the socket is still emitting the signal handled here.
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

void FakeRadioServer::_onFrame(const QByteArray& payload) {
    if (QTcpSocket* socket = _current()) {
        // The frame has to pass through the socket's own stream, which adds the framing. With no
        // open connection it is dropped.
        for (const ClientLink& client : std::as_const(_clients)) {
            if (client.socket == socket) client.stream->writeFrame(payload);
        }
    }
}

void FakeRadioServer::_onRaw(const QByteArray& bytes) {
    if (QTcpSocket* socket = _current()) socket->write(bytes);
}

void FakeRadioServer::_close(bool reset) {
    QTcpSocket* socket = _current();
    if (!socket) return;
    if (reset) {
#ifdef Q_OS_UNIX
        // Linger 0: the kernel answers the close with a reset instead of an orderly end.
        struct linger noLinger {
            1, 0
        };
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
#endif
        // The linger option must be set before this, as abort() closes the descriptor.
        socket->abort();
    } else {
        socket->disconnectFromHost();
    }
}

void FakeRadioServer::closeAll() {
    // Loop over a copy: disconnectFromHost() can emit disconnected at once when nothing waits to
    // be written, and the handler then removes the link from _clients.
    const QList<ClientLink> clients = _clients;
    for (const ClientLink& client : clients) {
        if (client.socket) client.socket->disconnectFromHost();
    }
}
