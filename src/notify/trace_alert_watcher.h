#pragma once

#include "notify/trace_alert.h"
#include "store/tables/traceroute_record.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class LiveQuery;

// Watches the newest 50 rows of the traceroutes table of one node database and raises one
// TraceAlert when a traceroute started in this program gets its answer. A traceroute counts as
// started here when the watcher has seen its row unanswered: requests are stored unanswered
// before they are sent, while answers to requests made elsewhere (another program on the same
// radio) arrive as rows that are answered from the start and stay silent. Answers present at
// start, and answers to requests sent more than 600 s ago, never alert; each row alerts at most
// once.
class TraceAlertWatcher : public QObject {
    Q_OBJECT

public:
    // The own node number, none while the radio has not reported it.
    using OwnNum = std::function<std::optional<quint32>()>;
    // The switch "notify.traceroute".
    using Enabled = std::function<bool()>;
    using OnAlert = std::function<void(const TraceAlert&)>;
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 maxAgeMs = 600 * 1000;
    // Rows watched, newest first.
    static constexpr int recentRows = 50;

    // `clock` defaults to the current local time. `db` must outlive the watcher or its dispose():
    // a disposed watcher never reaches the database again.
    TraceAlertWatcher(AppDatabase& db, OwnNum ownNum, Enabled enabled, OnAlert onAlert, Clock clock = {},
                      QObject* parent = nullptr);
    ~TraceAlertWatcher() override;

    // Notes the rows present now and subscribes to the table; finishes once subscribed, or fails
    // with the database's error.
    [[nodiscard]] QFuture<void> start();
    // Ends the subscription; answers still on their way are dropped.
    void dispose();

    // Whether the row is a traceroute started here that is still waiting for its answer.
    bool isWaitingFor(qint64 id) const { return _startedHere.contains(id) && !_seen.contains(id); }
    // Whether answered rows are still being checked.
    bool isChecking() const { return _checking || !_queue.isEmpty(); }

signals:
    // The check of one answered row failed on a database read; that row gives no alert.
    void failed(const QString& error);

private:
    void _take(const QList<TracerouteRecord>& newestFirst, bool atStart);
    void _checkNext();

    AppDatabase& _db;
    bool _disposed = false;
    OwnNum _ownNum;
    Enabled _enabled;
    OnAlert _onAlert;
    Clock _clock;

    // Answered rows already accounted for.
    QSet<qint64> _seen;
    // Rows seen unanswered: requests sent from here.
    QSet<qint64> _startedHere;
    QList<TracerouteRecord> _queue;
    bool _checking = false;
    std::unique_ptr<LiveQuery> _live;
};
