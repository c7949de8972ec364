/*
 * Accepts TCP connections on a loopback port, gathers the bytes of each socket in its own buffer
 * and cuts complete HTTP requests out of it. Data goes from readyRead through _read to the list of
 * requests and on to the handler, whose reply decides whether, when and what is written back. A
 * written answer ends its connection. It all works by signals in one thread, so the event loop
 * must run for anything to be served.
 */
#include "fake_image_service.h"

#include <QTcpSocket>
#include <QTimer>

FakeImageService::FakeImageService() {
    // Port 0 lets the system pick a free port; base() reads back the one it got.
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                _buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeImageService::~FakeImageService() {
    // Open connections close with the server; they must not reach back into this object then.
    for (QTcpSocket* socket : _server.findChildren<QTcpSocket*>()) QObject::disconnect(socket, nullptr, this, nullptr);
}

QUrl FakeImageService::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort())); }

void FakeImageService::_read(QTcpSocket* socket) {
    QByteArray& buffer = _buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The body has not all arrived: the buffer stays whole and the head is parsed again on the
        // next readyRead. A head ending at 100 with a length of 5 needs 109 bytes.
        if (buffer.size() < headEnd + 4 + length) return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // Recorded before the handler runs, so a stalled request is counted too.
        _requests.append(request);

        const Reply reply = _handler ? _handler(request) : Reply{};
        if (reply.stall) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        const auto answer = [socket, out] {
            socket->write(out);
            socket->disconnectFromHost();
        };
        // The socket is the timer's context, so a waiting answer is dropped if the socket is
        // destroyed first.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, answer);
        else
            answer();
        return;
    }
}
