#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <utility>

class QTcpSocket;

// A tile server on 127.0.0.1 for map tests: answers GET <prefix>/<z>/<x>/<y>.png with a
// 256 × 256 PNG filled with the colour of its level (tileColor), under any path prefix.
// Paths that start with a failing prefix get 503. Records every request's path, User-Agent,
// validators and the status it got.
//
// Tile answers carry the header lines given to setTileHeaders. When those name an ETag or a
// Last-Modified, a request that sends the same one back (If-None-Match, else If-Modified-Since)
// gets 304 with the same header lines and no body.
class FakeTileServer : public QObject {
    Q_OBJECT
public:
    explicit FakeTileServer(QObject* parent = nullptr);

    quint16 port() const { return _server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString base() const;
    // Requests whose path starts with this prefix fail with 503.
    void failPrefix(const QString& prefix) { _failing.append(prefix); }
    // Header lines ("Cache-Control: max-age=60") sent with every tile from now on.
    void setTileHeaders(const QList<QByteArray>& lines) { _tileHeaders = lines; }
    // Answers are kept back from now until release().
    void hold() { _holding = true; }
    void release();
    // Stops listening: from now on connections are refused.
    void close() { _server.close(); }

    struct Request {
        QString path;
        QByteArray userAgent;
        QByteArray ifNoneMatch;
        QByteArray ifModifiedSince;
        int status = 0;
    };
    QList<Request> requests() const { return _requests; }
    // Tiles sent in full (200).
    int served() const { return _served; }

    // The colour of the tiles of a level: every level its own.
    static QColor tileColor(int z);
    static QByteArray tilePng(int z);

private:
    void _answer(QTcpSocket* socket);
    QByteArray _tileHeader(const QByteArray& name) const;

    QTcpServer _server;
    QStringList _failing;
    QList<QByteArray> _tileHeaders;
    bool _holding = false;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> _held;
    QList<Request> _requests;
    int _served = 0;
};
