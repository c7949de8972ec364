#pragma once

#include "notify/alert_settings.h"
#include "notify/message_alert.h"
#include "store/tables/message.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class LiveQuery;

// Watches the messages table of one node database and turns every row stored after start into
// at most one MessageAlert: direct messages, reactions and replies to own messages, mentions of
// the own short name. Rows are examined once each, in id order; a row that gives no alert (own
// number not known yet, received more than 600 s ago, switched off, chat on screen, filtered)
// is never looked at again. The watcher only reads the database.
class AlertWatcher : public QObject {
    Q_OBJECT

public:
    // The own node number, none while the radio has not reported it.
    using OwnNum = std::function<std::optional<quint32>()>;
    using Settings = std::function<AlertSettings()>;
    // Whether the chat (key "dm:" + node number, or a channel key) is on screen in the foreground.
    using ChatVisible = std::function<bool(const QString& chat)>;
    // Whether the message filter hides the text in the chat.
    using Filtered = std::function<bool(const QString& chat, const QString& body)>;
    using OnAlert = std::function<void(const MessageAlert&)>;
    using Clock = std::function<QDateTime()>;

    // Rows are older than this when received more than 600 seconds before now.
    static constexpr qint64 maxAgeMs = 600 * 1000;
    // Rows read per step of a drain.
    static constexpr int pageSize = 50;

    // `clock` defaults to the current local time. `db` must outlive the watcher.
    AlertWatcher(AppDatabase& db, OwnNum ownNum, Settings settings, ChatVisible chatVisible, Filtered filtered,
                 OnAlert onAlert, Clock clock = {}, QObject* parent = nullptr);
    ~AlertWatcher() override;

    // Takes the present highest message id (those rows never alert) and subscribes to the
    // table; finishes once subscribed, or fails with the database's error.
    [[nodiscard]] QFuture<void> start();
    // Ends the subscription; a drain under way runs to its end, no new one starts.
    void dispose();

    // The highest row id examined so far.
    qint64 lastSeenId() const { return _lastSeenId; }

signals:
    // A drain stopped on a failing read; the next write to the table starts a new one after the
    // row that failed.
    void failed(const QString& error);

private:
    void _drain();
    void _nextPage();
    void _checkNext();
    void _stop(std::exception_ptr failure);
    // The alert of a row that is recent enough, read with the own number `own`; `senderMuted`:
    // the stored setting mutes the sender's alerts.
    [[nodiscard]] QFuture<std::optional<MessageAlert>> _check(const Message& row, quint32 own, bool senderMuted);

    AppDatabase& _db;
    OwnNum _ownNum;
    Settings _settings;
    ChatVisible _chatVisible;
    Filtered _filtered;
    OnAlert _onAlert;
    Clock _clock;

    qint64 _lastSeenId = 0;
    bool _draining = false;
    bool _disposed = false;
    QList<Message> _page;
    std::unique_ptr<LiveQuery> _live;
};
