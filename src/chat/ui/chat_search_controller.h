#pragma once

#include "kit/context_link.h"

#include "store/tables/message.h"
#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QFuture>

#include <functional>
#include <optional>

class ChatContext;

// The search within one chat: the query rules, the hits of the newest query only (an answer to
// an older query is dropped), each hit's subtitle, and opening a hit (the list then jumps to it).
// The hits are rows of this model: a new answer removes the old rows and inserts its own.
class ChatSearchController : public QAbstractListModel, public ContextLink<ChatContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)

public:
    enum State { TooShort, Searching, Empty, Hits, Failed };
    Q_ENUM(State)
    enum Role { BodyRole = Qt::UserRole + 1, SubtitleRole, PacketIdRole, MessageIdRole };

    struct Ports {
        // The chat's messages matching the query, newest first.
        std::function<QFuture<QList<Message>>(const QString& chatId, const QString& query)> search;
        // Makes the feed hold the message and asks the list to scroll to it.
        std::function<QFuture<void>(const QString& chatId, const Message& message)> open;
        std::function<std::optional<Node>(quint32 nodeNum)> node;
        std::function<QDateTime()> now;
    };

    explicit ChatSearchController(QObject* parent = nullptr);
    ChatSearchController(Ports ports, QObject* parent = nullptr);

    const QString& chatId() const { return _chatId; }
    void setChatId(const QString& chatId);
    const QString& query() const { return _query; }
    void setQuery(const QString& query);
    int state() const { return _state; }
    QString message() const;
    const QList<Message>& hits() const { return _hits; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "Вы" for an own message, else the sender's long name or its node id text; then " · ",
    // the day label, ", " and the time as hh:mm.
    static QString subtitleFor(const Message& message, const std::optional<Node>& sender, const QDateTime& now);

    // Opens the hit at the row: the conversation's list jumps to it.
    Q_INVOKABLE void open(int row);

signals:
    void chatIdChanged();
    void queryChanged();
    void stateChanged();
    // The hit is ready to be shown: the search screen closes.
    void opened();

private:
    void contextSet() override;
    void _run();
    void _setHits(QList<Message> hits, QDateTime now);
    void _setState(State state);

    Ports _ports;
    QString _chatId;
    QString _query;
    int _generation = 0;
    State _state = TooShort;
    QString _error;
    QList<Message> _hits;
    QStringList _subtitles;
};
