#pragma once

#include "chat/conversation.h"
#include "store/keyed_list_model.h"

#include <QStringList>

#include <memory>

class LiveQuery;
class LiveSources;
class UnreadCounts;

// The direct section of the chat list: one row per node that a direct message was exchanged with,
// newest conversation first, with its newest message and unread count. Re-read after every change
// of the stored messages; rows move, appear and disappear one by one.
class ConversationsModel : public KeyedListModel<Conversation, qint64> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY readyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        PeerRole,
        LastBodyRole,
        LastTimeRole,
        LastOutgoingRole,
        LastEmojiRole,
        UnreadRole,
        UnreadKnownRole,
    };
    Q_ENUM(Role)

    ConversationsModel(LiveSources& sources, UnreadCounts& unread, QObject* parent = nullptr);
    ~ConversationsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool ready() const { return _ready; }
    const QString& error() const { return _error; }
    int count() const { return rowCount(); }
    QStringList chatIds() const;

    // The newest direct message of every peer, newest first (what the list shows).
    static QList<Message> newestPerPeerOn(class SqlConnection& connection);

signals:
    void readyChanged();
    void countChanged();
    void chatIdsChanged();

protected:
    qint64 keyOf(const Conversation& row) const override { return row.peer; }

private:
    void _bind();
    void _onUnread(const QString& chatId);

    LiveSources& _sources;
    UnreadCounts& _unread;
    std::unique_ptr<LiveQuery> _watch;
    bool _ready = false;
    QString _error;
};
