#include "fake_tiles/fake_tile_server.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>

#include <utility>

FakeTileServer::FakeTileServer(QObject* parent) : QObject(parent) {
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
    const auto held = std::exchange(_held, {});
    for (const auto& [socket, answer] : held) {
        if (!socket) continue;
        socket->write(answer);
        socket->disconnectFromHost();
    }
}

QByteArray FakeTileServer::_tileHeader(const QByteArray& name) const {
    for (const QByteArray& line : _tileHeaders) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString FakeTileServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QColor FakeTileServer::tileColor(int z) { return QColor::fromHsv((z * 47) % 360, 110, 235); }

QByteArray FakeTileServer::tilePng(int z) {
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
    QByteArray request = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", request);
        return;
    }
    const QList<QByteArray> lines = request.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    QString path = QString::fromLatin1(first.value(1));
    const int query = path.indexOf(QLatin1Char('?'));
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
    QByteArray type = "image/png";
    QByteArray extra;
    static const QRegularExpression tile(QStringLiteral("/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    const QRegularExpressionMatch match = tile.match(bare);
    bool failing = false;
    for (const QString& prefix : std::as_const(_failing)) failing = failing || bare.startsWith(prefix);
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
        const bool unchanged = !recorded.ifNoneMatch.isEmpty()
                                   ? !etag.isEmpty() && recorded.ifNoneMatch == etag
                                   : !modified.isEmpty() && recorded.ifModifiedSince == modified;
        if (unchanged) {
            status = "304 Not Modified";
        } else {
            body = tilePng(match.captured(1).toInt());
            ++_served;
        }
    }
    recorded.status = status.left(3).toInt();
    _requests.append(recorded);
    QByteArray answer = "HTTP/1.1 " + status + "\r\n" + extra;
    if (recorded.status != 304)
        answer += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n" + body;
    if (_holding) {
        _held.append({socket, answer});
        return;
    }
    socket->write(answer);
    socket->disconnectFromHost();
}
