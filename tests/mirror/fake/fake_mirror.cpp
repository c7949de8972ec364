/*
 * Plays an HTTP server with WebSocket feeds on one local port, with answers and failures the
 * caller chooses. `_onData` waits for a complete request head, then sends plain requests to
 * `_answer` and upgrades to `_upgrade`, where the current feed mode decides their fate. Feeds that
 * are accepted normally move on to `_feeds`, which does not listen itself but takes over sockets
 * from `_server`. Requests, upgrades and feeds are recorded along the way, and call `listen()`
 * before using the port or address.
 */
#include "fake/fake_mirror.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <utility>

namespace {

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Names compare without regard to case and the first match wins. Only the first colon separates,
// so a value such as "host:80" stays whole; `trimmed` removes the '\r' left by splitting at '\n'.
// A missing header gives an empty array.
QByteArray header(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

}  // namespace

FakeMirror::FakeMirror(QObject* parent)
    : QObject(parent),
      _server(new QTcpServer(this)),
      _feeds(new QWebSocketServer(QStringLiteral("fake mirror"), QWebSocketServer::NonSecureMode, this)) {
    connect(_server, &QTcpServer::newConnection, this, &FakeMirror::_onConnection);
    connect(_feeds, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = _feeds->nextPendingConnection()) {
            socket->setParent(this);
            // Counted and listed before the signal goes out, so a slot on `feedOpened` can already
            // send to this feed.
            ++_feedsOpened;
            _open.append(socket);
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                _closeCodes.append(int(socket->closeCode()));
                _open.removeAll(socket);
                socket->deleteLater();
            });
            emit feedOpened();
            // The handshake is complete by now: the client sees a feed that opens and then closes
            // normally, not a refused one.
            if (_closeOnConnect) socket->close(QWebSocketProtocol::CloseCodeNormal);
        }
    });
}

FakeMirror::~FakeMirror() {
    for (const QPointer<QWebSocket>& socket : _open) {
        if (socket) socket->abort();
    }
}

// Port 0 lets the system pick a free port, so several instances can run side by side.
bool FakeMirror::listen() { return _server->listen(QHostAddress::LocalHost, 0); }

quint16 FakeMirror::port() const { return _server->serverPort(); }

QString FakeMirror::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FakeMirror::setRoute(const QString& path, Response response) { _routes.insert(path, std::move(response)); }

// A handler runs anew for each request and takes precedence over a fixed route on the same path.
void FakeMirror::setHandler(const QString& path, std::function<Response(const QString& query)> handler) {
    _handlers.insert(path, std::move(handler));
}

void FakeMirror::setJson(const QString& path, const QByteArray& body, int status) {
    Response response;
    response.status = status;
    response.body = body;
    setRoute(path, response);
}

// A positive `count` limits the mode to that many upgrades, after which it falls back to normal;
// with 0 it stays until changed.
void FakeMirror::setFeedMode(FeedMode mode, int count) {
    _mode = mode;
    _modeCount = count;
}

void FakeMirror::sendText(const QString& text) {
    for (const QPointer<QWebSocket>& socket : _open) {
        if (socket) socket->sendTextMessage(text);
    }
}

void FakeMirror::sendBinary(const QByteArray& bytes) {
    for (const QPointer<QWebSocket>& socket : _open) {
        if (socket) socket->sendBinaryMessage(bytes);
    }
}

void FakeMirror::closeFeeds() {
    for (const QPointer<QWebSocket>& socket : _open) {
        if (socket) socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
}

void FakeMirror::releaseHeldFeeds() {
    // The list is emptied first, so a second call does not hand over the same sockets again.
    const QList<QPointer<QTcpSocket>> held = std::exchange(_heldUpgrades, {});
    for (const QPointer<QTcpSocket>& socket : held) {
        if (!socket) continue;
        // `_feeds` takes the socket over, so this object's read slot and the delete on disconnect
        // must go first. The request is still unread, since `_onData` only peeked at it, and the
        // WebSocket server can do the handshake itself.
        QObject::disconnect(socket, nullptr, this, nullptr);
        QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        _feeds->handleConnection(socket);
    }
}

// Upgrades are recorded in `_upgrades` and do not count here. The query is ignored: "/a?x=1" and
// "/a?x=2" both count for "/a".
int FakeMirror::requestsFor(const QString& path) const {
    int n = 0;
    for (const Request& r : _requests) n += r.path == path ? 1 : 0;
    return n;
}

int FakeMirror::openFeeds() const {
    int n = 0;
    for (const QPointer<QWebSocket>& socket : _open) n += socket ? 1 : 0;
    return n;
}

void FakeMirror::_onConnection() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        ++_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeMirror::_onData(QTcpSocket* socket) {
    // One request per connection: data arriving after the head was handled is ignored.
    if (socket->property("handled").toBool()) return;
    // Peeking leaves the bytes in place, so a head that arrives in pieces is seen from its start
    // each time, and an upgrade can be passed on unread.
    const QByteArray seen = socket->peek(64 * 1024);
    const int end = seen.indexOf("\r\n\r\n");
    if (end < 0) return;
    socket->setProperty("handled", true);
    const QByteArray head = seen.left(end + 4);
    // "GET /a?x=1 HTTP/1.1" gives the path "/a" and the query "x=1". `value(1)` yields an empty
    // array when the line has no second word.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    const Request request{target.path(), target.query()};
    if (header(head, "upgrade").toLower() == "websocket") {
        _upgrade(socket, head, request);
        return;
    }
    socket->read(head.size());
    _requests.append(request);
    _answer(socket, request);
}

void FakeMirror::_answer(QTcpSocket* socket, const Request& request) {
    const QString& path = request.path;
    Response response;
    if (_handlers.contains(path)) {
        response = _handlers.value(path)(request.query);
    } else if (_routes.contains(path)) {
        response = _routes.value(path);
    } else {
        response.status = 404;
        response.body = "{\"error\":\"not found\"}";
    }
    // The connection stays open without an answer. This is tested before `drop`, so it wins if
    // both are set.
    if (response.stall) {
        _held.append(socket);
        return;
    }
    if (response.drop) {
        socket->abort();
        return;
    }
    // The client may hang up during the delay, which deletes the socket; the guard then turns the
    // send into a no-op. The response is captured by copy because the lambda can outlive this
    // call.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, response] {
        if (!guard) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += response.body;
        guard->write(out);
        guard->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

void FakeMirror::_upgrade(QTcpSocket* socket, const QByteArray& head, const Request& request) {
    _upgrades.append(request);
    // Copied before the countdown, so the last counted upgrade still gets the mode. With `refuse`
    // and a count of 2, the second upgrade brings the count to 0 and is refused, and the third is
    // normal.
    FeedMode mode = _mode;
    if (_modeCount > 0 && --_modeCount == 0) _mode = FeedMode::normal;
    switch (mode) {
        case FeedMode::refuse: {
            socket->read(head.size());
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        case FeedMode::stall:
            socket->read(head.size());
            _held.append(socket);
            return;
        case FeedMode::silent:
            _silentHandshake(socket, head);
            return;
        case FeedMode::hold:
            // The head stays unread here, unlike in the stall case, so `releaseHeldFeeds` can
            // still complete the handshake.
            _heldUpgrades.append(socket);
            return;
        case FeedMode::normal:
            QObject::disconnect(socket, nullptr, this, nullptr);
            QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            _feeds->handleConnection(socket);
            return;
    }
}

// Answers the handshake by hand so that no `QWebSocket` exists to reply to pings. The accept value
// is what the WebSocket protocol asks for: the client's key plus a fixed string, hashed with SHA-1
// and Base64-encoded.
void FakeMirror::_silentHandshake(QTcpSocket* socket, const QByteArray& head) {
    socket->read(head.size());
    const QByteArray key = header(head, "sec-websocket-key");
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept + "\r\n\r\n");
    // Counted as opened, but not added to `_open` and not signalled, so `sendText`, `closeFeeds`
    // and `openFeeds` pass it by.
    ++_feedsOpened;
    // From now on nothing is read: pings stay unanswered.
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    _held.append(socket);
}
