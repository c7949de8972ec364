/*
 * Answers HTTP tile requests on a loopback port and keeps a record of each. _answer() collects a
 * request head, decides between 503, 404, 304 and a tile, and appends the record; the finished
 * answer then goes to _send() or, while holding, waits in _held for release(). _send() writes in
 * step with the connection and updates the record through its index as bytes leave and the socket
 * closes. Each connection carries one request, as the answers say "Connection: close".
 */
#include "fake_tiles/fake_tile_server.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The padding of a large answer goes out in pieces of this size, one whenever the connection
// holds less than that unwritten.
constexpr qint64 _piece = 256 * 1024;

}  // namespace

FakeTileServer::FakeTileServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void FakeTileServer::release() {
    _holding = false;
    // The list is emptied before anything is sent. A socket that was deleted while its answer
    // waited shows up as a null pointer and is skipped.
    const auto held = std::exchange(_held, {});
    for (const auto& [socket, answer] : held)
        if (socket) _send(socket, answer);
}

// The name must be given in lower case, as only the stored side is lowered. The first matching
// line wins, and quotes stay in the value: ETag: "v1" yields "v1" with its quotes.
QByteArray FakeTileServer::_tileHeader(const QByteArray& name) const {
    for (const QByteArray& line : _tileHeaders) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString FakeTileServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

// Steps the hue by 47 degrees per level, wrapping at 360: level 1 has 47, level 8 has 376 - 360 =
// 16.
QColor FakeTileServer::tileColor(int z) { return QColor::fromHsv((z * 47) % 360, 110, 235); }

QByteArray FakeTileServer::tilePng(int z) {
    // Shared by all servers in the process, so each level is drawn and encoded once.
    static QHash<int, QByteArray> made;
    auto found = made.constFind(z);
    if (found != made.constEnd()) return *found;
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(tileColor(z));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    made.insert(z, bytes);
    return bytes;
}

void FakeTileServer::_answer(QTcpSocket* socket) {
    // A request head may arrive in several reads. What came so far is kept in a property of the
    // socket until the blank line that ends the head is found.
    QByteArray request = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", request);
        return;
    }
    const QList<QByteArray> lines = request.left(end).split('\n');
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() gives an empty string for a malformed request line instead of reading past the list.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    QString path = QString::fromLatin1(first.value(1));
    const int query = path.indexOf(QLatin1Char('?'));
    // The record keeps the query, while matching uses the path without it.
    const QString bare = query >= 0 ? path.left(query) : path;
    Request recorded{path, {}, {}, {}, 0};
    for (const QByteArray& line : lines) {
        const QByteArray lower = line.toLower();
        if (lower.startsWith("user-agent:")) recorded.userAgent = line.mid(11).trimmed();
        if (lower.startsWith("if-none-match:")) recorded.ifNoneMatch = line.mid(14).trimmed();
        if (lower.startsWith("if-modified-since:")) recorded.ifModifiedSince = line.mid(18).trimmed();
    }

    QByteArray status = "200 OK";
    QByteArray body;
    qint64 padding = 0;
    QByteArray type = "image/png";
    QByteArray extra;
    // Anchored at the end alone, which is what allows any prefix: /a/b/3/5/2.png is level 3. The
    // column and row do not affect the picture.
    static const QRegularExpression tile(QStringLiteral("/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    const QRegularExpressionMatch match = tile.match(bare);
    bool failing = false;
    for (const QString& prefix : std::as_const(_failing)) failing = failing || bare.startsWith(prefix);
    // A failing prefix wins even when the path names a tile.
    if (failing) {
        status = "503 Service Unavailable";
        type = "text/plain";
        body = "down";
    } else if (!match.hasMatch()) {
        status = "404 Not Found";
        type = "text/plain";
        body = "no such tile";
    } else {
        for (const QByteArray& line : std::as_const(_tileHeaders)) extra += line + "\r\n";
        const QByteArray etag = _tileHeader("etag");
        const QByteArray modified = _tileHeader("last-modified");
        // When If-None-Match is present it decides alone, and the date is not consulted even if
        // the tag differs. Both are compared byte for byte.
        const bool unchanged = !recorded.ifNoneMatch.isEmpty()
                                   ? !etag.isEmpty() && recorded.ifNoneMatch == etag
                                   : !modified.isEmpty() && recorded.ifModifiedSince == modified;
        if (unchanged) {
            status = "304 Not Modified";
        } else {
            body = tilePng(match.captured(1).toInt());
            // The PNG is never cut short: a 700-byte PNG with a tile size of 1000 gets 300 bytes
            // of padding, with a size of 500 none.
            padding = std::max<qint64>(0, _tileSize - body.size());
            ++_served;
        }
    }
    recorded.status = status.left(3).toInt();
    _requests.append(recorded);
    const bool chunked = _chunked && match.hasMatch() && recorded.status == 200;
    // The answer refers to its record by index because _requests may reallocate as it grows.
    // Records are never removed, so the index stays valid.
    Outgoing answer{int(_requests.size() - 1), "HTTP/1.1 " + status + "\r\n" + extra, body, padding, chunked};
    if (chunked)
        answer.head += "Content-Type: " + type + "\r\nTransfer-Encoding: chunked\r\n";
    else if (recorded.status != 304)
        answer.head +=
            "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size() + padding) + "\r\n";
    answer.head += "Connection: close\r\n\r\n";
    if (_holding) {
        _held.append({socket, answer});
        return;
    }
    _send(socket, answer);
}

void FakeTileServer::_send(QTcpSocket* socket, const Outgoing& answer) {
    // What is left to write; the padding goes out in pieces as the connection takes them.
    struct State {
        qint64 padding = 0;
        bool ended = false;
    };
    // Shared because the handlers below hold copies of these lambdas and run long after _send()
    // has returned.
    auto state = std::make_shared<State>(State{answer.padding, false});
    const bool chunked = answer.chunked;
    auto chunk = [chunked](const QByteArray& bytes) {
        if (!chunked) return bytes;
        // The chunk length is written in hexadecimal: a full piece of 262144 bytes is announced as
        // 40000.
        return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
    };
    auto more = [socket, state, chunked, chunk] {
        // Topping up only below one piece keeps little queued, so when a client hangs up during a
        // large answer there is still padding left to show it.
        while (!state->ended && socket->bytesToWrite() < _piece) {
            if (state->padding > 0) {
                const qint64 size = std::min(_piece, state->padding);
                state->padding -= size;
                socket->write(chunk(QByteArray(size, '\0')));
                continue;
            }
            if (chunked) socket->write("0\r\n\r\n");
            // Set before disconnecting, since disconnected may be emitted within that call and its
            // handler reads this flag to tell a finished answer from a cut one.
            state->ended = true;
            socket->disconnectFromHost();
        }
    };
    const int request = answer.request;
    connect(socket, &QTcpSocket::bytesWritten, this, [this, request, more](qint64 written) {
        // Counts all bytes that left, including the head and the chunk framing.
        _requests[request].sent += written;
        more();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, request, socket, state] {
        _requests[request].closed = true;
        _requests[request].cut = !state->ended || socket->bytesToWrite() > 0;
    });
    socket->write(answer.head);
    // An empty body must not go through chunk(), which would turn it into the zero-length chunk
    // that ends the answer.
    if (!answer.body.isEmpty()) socket->write(chunk(answer.body));
    // Starts the padding, or ends the answer straight away when there is none; later calls come
    // from bytesWritten.
    more();
}
