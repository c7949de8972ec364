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
//
// A tile's body can be made larger than its PNG, and sent in chunks without a Content-Length;
// answers are written as the connection takes them, so that a client that cuts one off is seen.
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
    // Tile bodies of this many bytes from now on: the PNG followed by zero bytes, which image
    // decoders leave alone past the image's end (0 or less: the PNG alone).
    void setTileSize(qint64 bytes) { _tileSize = bytes; }
    // Tile bodies sent in chunks ("Transfer-Encoding: chunked"), without a Content-Length.
    void setChunked(bool chunked) { _chunked = chunked; }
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
        // Bytes of the answer the connection took before it closed, and whether it closed
        // before the whole answer was written (the client cut it off).
        qint64 sent = 0;
        bool closed = false;
        bool cut = false;
    };
    QList<Request> requests() const { return _requests; }
    // Tiles sent in full (200).
    int served() const { return _served; }

    // The colour of the tiles of a level: every level its own.
    static QColor tileColor(int z);
    static QByteArray tilePng(int z);

private:
    // An answer on its way: its head and body, then `padding` zero bytes written piece by piece.
    struct Outgoing {
        int request = 0;
        QByteArray head;
        QByteArray body;
        qint64 padding = 0;
        bool chunked = false;
    };
    void _answer(QTcpSocket* socket);
    void _send(QTcpSocket* socket, const Outgoing& answer);
    QByteArray _tileHeader(const QByteArray& name) const;

    QTcpServer _server;
    QStringList _failing;
    QList<QByteArray> _tileHeaders;
    bool _holding = false;
    qint64 _tileSize = 0;
    bool _chunked = false;
    QList<std::pair<QPointer<QTcpSocket>, Outgoing>> _held;
    QList<Request> _requests;
    int _served = 0;
};
