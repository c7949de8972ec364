#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// A mirror service of our own on 127.0.0.1: its REST resources and its realtime feed on one
// port, scriptable per route. A request that asks for a WebSocket upgrade goes to the feed; any
// other is answered from the route table (404 for an unknown path).
class FakeMirror : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Answer after this many milliseconds.
        int delayMs = 0;
        // Never answer (the connection stays open).
        bool stall = false;
        // Close the connection without an answer.
        bool drop = false;
    };

    // What the feed does with an upgrade request.
    enum class FeedMode {
        // A WebSocket that answers pings and records what the client does.
        normal,
        // Refused with 503.
        refuse,
        // Accepted, then never read again: pings go unanswered.
        silent,
        // Never answered.
        stall,
        // Answered only when releaseHeldFeeds is called.
        hold,
    };

    struct Request {
        QString path;
        QString query;
    };

    explicit FakeMirror(QObject* parent = nullptr);
    ~FakeMirror() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QString address() const;

    void setRoute(const QString& path, Response response);
    void setJson(const QString& path, const QByteArray& body, int status = 200);
    // A route answered by a function of the request's query (its encoded text).
    void setHandler(const QString& path, std::function<Response(const QString& query)> handler);

    // The mode of the next upgrade requests; `count` of them (then normal), or all when -1.
    void setFeedMode(FeedMode mode, int count = -1);
    // Every feed connection is closed by the server right after it opened.
    void setCloseOnConnect(bool on) { _closeOnConnect = on; }
    // Frames for every open feed connection.
    void sendText(const QString& text);
    void sendBinary(const QByteArray& bytes);
    // Closes every open feed connection from the server's side.
    void closeFeeds();
    // Accepts the upgrade requests held so far (FeedMode::hold).
    void releaseHeldFeeds();

    // TCP connections accepted so far (REST and feed).
    int connections() const { return _connections; }
    // REST requests in arrival order.
    const QList<Request>& requests() const { return _requests; }
    int requestsFor(const QString& path) const;
    // Upgrade requests seen (path and query), and feed connections opened.
    const QList<Request>& upgrades() const { return _upgrades; }
    int feedsOpened() const { return _feedsOpened; }
    int openFeeds() const;
    // Close codes the clients sent, in order.
    const QList<int>& closeCodes() const { return _closeCodes; }

signals:
    void feedOpened();

private:
    void _onConnection();
    void _onData(QTcpSocket* socket);
    void _answer(QTcpSocket* socket, const Request& request);
    void _upgrade(QTcpSocket* socket, const QByteArray& head, const Request& request);
    void _silentHandshake(QTcpSocket* socket, const QByteArray& head);

    QTcpServer* _server = nullptr;
    QWebSocketServer* _feeds = nullptr;
    QHash<QString, Response> _routes;
    QHash<QString, std::function<Response(const QString&)>> _handlers;
    FeedMode _mode = FeedMode::normal;
    int _modeCount = -1;
    bool _closeOnConnect = false;
    QList<QPointer<QWebSocket>> _open;
    QList<QPointer<QTcpSocket>> _held;
    QList<QPointer<QTcpSocket>> _heldUpgrades;
    int _connections = 0;
    int _feedsOpened = 0;
    QList<Request> _requests;
    QList<Request> _upgrades;
    QList<int> _closeCodes;
};
