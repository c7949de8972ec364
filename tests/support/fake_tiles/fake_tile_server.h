#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// A tile server on 127.0.0.1 for map tests: answers GET <prefix>/<z>/<x>/<y>.png with a
// 256 × 256 PNG filled with the colour of its level (tileColor), under any path prefix.
// Paths that start with a failing prefix get 503. Records every request's path and User-Agent.
class FakeTileServer : public QObject {
    Q_OBJECT
public:
    explicit FakeTileServer(QObject* parent = nullptr);

    quint16 port() const { return _server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString base() const;
    // Requests whose path starts with this prefix fail with 503.
    void failPrefix(const QString& prefix) { _failing.append(prefix); }

    struct Request {
        QString path;
        QByteArray userAgent;
    };
    QList<Request> requests() const { return _requests; }
    int served() const { return _served; }

    // The colour of the tiles of a level: every level its own.
    static QColor tileColor(int z);
    static QByteArray tilePng(int z);

private:
    void _answer(QTcpSocket* socket);

    QTcpServer _server;
    QStringList _failing;
    QList<Request> _requests;
    int _served = 0;
};
