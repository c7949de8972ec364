// A minimal HTTP/1.1 server on 127.0.0.1 standing in for the image service: it records every
// request (method, path, headers, body) and answers with what the test's handler returns, or not
// at all when the handler says to stall.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

class FakeImageService : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool stall = false;  // keep the connection open and never answer
        int delayMs = 0;     // answer only this long after the request arrived
    };
    using Handler = std::function<Reply(const Request&)>;

    FakeImageService();
    ~FakeImageService() override;

    // The address the client is pointed at: http://127.0.0.1:<port>/.
    QUrl base() const;
    void setHandler(Handler handler) { _handler = std::move(handler); }
    const QList<Request>& requests() const { return _requests; }

private:
    void _read(QTcpSocket* socket);

    QTcpServer _server;
    Handler _handler;
    QList<Request> _requests;
    QMap<QTcpSocket*, QByteArray> _buffers;
};
