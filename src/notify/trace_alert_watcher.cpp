/*
 * Alerts when a traceroute that was seen waiting gets its answer. start takes the recent rows as a
 * baseline; each later list from the live query goes through _take, which queues the rows that
 * have turned answered, and _checkNext works the queue off with one node read at a time.
 * _startedHere and _seen remember the rows between lists, and _checking keeps a second read from
 * starting.
 */
#include "notify/trace_alert_watcher.h"

#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "nodes/instant.h"
#include "nodes/traceroute_result.h"
#include "store/app_database.h"
#include "store/sql/error_text.h"
#include "store/tables/nodes_table.h"
#include "store/tables/traceroutes_table.h"

namespace {

const QString _newestFirst = QStringLiteral("\"id\" DESC");

QString _targetName(const std::optional<Node>& node, qint64 num) {
    if (node && !node->longName.isEmpty()) return node->longName;
    if (node && !node->shortName.isEmpty()) return node->shortName;
    return nodeIdString(static_cast<quint32>(num));
}

}  // namespace

TraceAlertWatcher::TraceAlertWatcher(AppDatabase& db, OwnNum ownNum, Enabled enabled, OnAlert onAlert, Clock clock,
                                     QObject* parent)
    : QObject(parent),
      _db(db),
      _ownNum(std::move(ownNum)),
      _enabled(std::move(enabled)),
      _onAlert(std::move(onAlert)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

TraceAlertWatcher::~TraceAlertWatcher() = default;

QFuture<void> TraceAlertWatcher::start() {
    return _db.traceroutes()
        .select({}, _newestFirst, recentRows)
        .then(this, [this](const QList<TracerouteRecord>& rows) {
            if (_disposed) return;
            // The baseline queues nothing: answered rows are marked as seen, and unanswered ones
            // are remembered so that their later answer alerts.
            _take(rows, true);
            _live = _db.traceroutes().watch({}, _newestFirst, recentRows, this,
                                            [this](const QList<TracerouteRecord>& rows) { _take(rows, false); });
        });
}

void TraceAlertWatcher::dispose() {
    _disposed = true;
    _queue.clear();
    _live.reset();
}

void TraceAlertWatcher::_take(const QList<TracerouteRecord>& newestFirst, bool atStart) {
    for (const TracerouteRecord& row : newestFirst) {
        if (!row.answered) {
            _startedHere.insert(row.id);
            continue;
        }
        // The live query delivers whole lists, so an answered row comes again with later ones and
        // must not alert twice.
        if (_seen.contains(row.id)) continue;
        _seen.insert(row.id);
        // Row 7, unanswered in one list and answered in the next, is queued; row 8, already
        // answered when first met, is only marked as seen.
        if (!atStart && _startedHere.contains(row.id)) _queue.append(row);
        _startedHere.remove(row.id);
    }
    _checkNext();
}

// Rows that need no read are walked in a loop, and the read's answer is taken on the event loop
// (onOutcome never calls back from inside the code that completes a future): the stack does not
// grow with the number of rows waiting.
void TraceAlertWatcher::_checkNext() {
    while (!_disposed && !_checking && !_queue.isEmpty()) {
        const TracerouteRecord row = _queue.takeFirst();
        const std::optional<quint32> own = _ownNum();
        // A row dropped here is gone for good, because _take has already marked it as seen.
        if (!own || !_enabled() || row.time.msecsTo(_clock()) > maxAgeMs) continue;
        _checking = true;
        onOutcome(
            _db.nodes().selectOne(SqlExpr(QStringLiteral("\"num\" = ?"), {qlonglong(row.targetNum)})), this,
            [this, row, own](std::optional<std::optional<Node>> node, const std::exception_ptr& failure) {
                // Cleared first, since the _checkNext call below would otherwise find a read under
                // way and leave the queue standing.
                _checking = false;
                if (_disposed) return;
                if (failure) {
                    // The failed row loses its alert, but the rest of the queue goes on.
                    emit failed(errorText(failure));
                } else {
                    const TracerouteResult result = TracerouteResult::parse(row, *own);
                    _onAlert(TraceAlert{traceSummary(result, instantOf(_clock())), row.id,
                                        QStringLiteral("Трассировка маршрута: ") + _targetName(*node, row.targetNum)});
                }
                _checkNext();
            });
        return;
    }
}
