/*
 * Serves stored bodies over HTTP on the thread that owns the object, driven by socket signals.
 * Each new connection gets its own handlers; the received bytes gather in a property of the socket
 * until the request head is complete, then the path selects a whole answer, a dripped one or a
 * 404. Every answer closes its connection, so a socket carries one request. Bodies must be put
 * before the request for them arrives.
 */
#include "fake_pictures/fake_picture_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTcpSocket>
#include <QTimer>

FakePictureServer::FakePictureServer(QObject* parent) : QObject(parent) {
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

// The port is chosen by the system at listen, so addresses differ between runs.
QString FakePictureServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

void FakePictureServer::put(const QString& path, const QByteArray& body, const QByteArray& type) {
    _bodies.insert(path, {body, type});
}

// The interval stays with the path, so a later plain put of the same path changes the body but
// still drips it.
void FakePictureServer::putDripping(const QString& path, const QByteArray& body, int intervalMs) {
    put(path, body);
    _dripping.insert(path, intervalMs);
}

QByteArray FakePictureServer::png(QSize size, QColor first, QColor second) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(first);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(second);
    painter.drawPolygon(
        QPolygon({QPoint(size.width(), 0), QPoint(size.width(), size.height()), QPoint(0, size.height())}));
    painter.setBrush(Qt::white);
    const int r = std::min(size.width(), size.height()) / 6;
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), r, r);
    // The painter must let go of the image before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void FakePictureServer::_answer(QTcpSocket* socket) {
    QByteArray request = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = request.indexOf("\r\n\r\n");
    // A head can arrive in several reads; what came so far is kept until the blank line is there.
    if (end < 0) {
        socket->setProperty("buffer", request);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).trimmed().split(' ');
    const QString path = QString::fromLatin1(first.value(1));
    // Counted before the lookup, so requests answered with 404 count too.
    ++_requests[path];
    const auto found = _bodies.constFind(path);
    QByteArray answer;
    if (found != _bodies.constEnd() && _dripping.contains(path)) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + found->second + "\r\nContent-Length: " +
                      QByteArray::number(found->first.size()) + "\r\nConnection: close\r\n\r\n");
        // Owned by the socket, so the dripping ends with the connection when the client leaves
        // early.
        auto* drip = new QTimer(socket);
        const QByteArray body = found->first;
        connect(drip, &QTimer::timeout, socket, [socket, drip, body, sent = qsizetype(0)]() mutable {
            // The close comes one tick after the last byte: a body of 3 bytes takes four ticks.
            if (sent >= body.size()) {
                drip->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(sent++, 1));
        });
        drip->start(_dripping.value(path));
        return;
    }
    if (found == _bodies.constEnd()) {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        answer = "HTTP/1.1 200 OK\r\nContent-Type: " + found->second +
                 "\r\nContent-Length: " + QByteArray::number(found->first.size()) + "\r\nConnection: close\r\n\r\n" +
                 found->first;
    }
    socket->write(answer);
    socket->disconnectFromHost();
}
