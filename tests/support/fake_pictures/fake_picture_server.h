#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QTcpServer>
#include <QUrl>

// A picture server on 127.0.0.1: answers GET <path> with the body put there, 404 for any other
// path. Counts the requests of each path.
class FakePictureServer : public QObject {
public:
    explicit FakePictureServer(QObject* parent = nullptr);

    // "http://127.0.0.1:<port>"
    QString base() const;
    QUrl address(const QString& path) const { return QUrl(base() + path); }

    void put(const QString& path, const QByteArray& body, const QByteArray& type = "image/png");
    // Like put, but the body is sent one byte every `intervalMs` milliseconds (its length told).
    void putDripping(const QString& path, const QByteArray& body, int intervalMs);
    // A PNG of that size: a two-colour diagonal so that crops and scales show.
    static QByteArray png(QSize size, QColor first = QColor(0x3a, 0x7b, 0xd5),
                          QColor second = QColor(0xf2, 0xa6, 0x3b));

    int requests(const QString& path) const { return _requests.value(path); }

private:
    void _answer(QTcpSocket* socket);

    QTcpServer _server;
    QHash<QString, QPair<QByteArray, QByteArray>> _bodies;
    QHash<QString, int> _requests;
    QHash<QString, int> _dripping;
};
