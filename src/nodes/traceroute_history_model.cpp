/*
 * Lists the stored traceroutes to one target, newest first, as a model for views. A live query
 * supplies the records, which are kept so that they can be parsed again when the own node number
 * changes, without another query. Parsing and replacing the rows happen in one step that both
 * triggers share.
 */
#include "nodes/traceroute_history_model.h"

#include "nodes/clock.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/traceroutes_table.h"

// Node numbers go out as signed 64-bit integers, which hold every unsigned 32-bit value.
QVariantList hopNumbers(const QList<RouteHop>& hops) {
    QVariantList out;
    for (const RouteHop& hop : hops) out.append(qlonglong(hop.num));
    return out;
}

namespace {

// 0 stands for an own node number that is not known.
quint32 ownOrZero(const LiveSources& sources) { return sources.ownNodeNum().value_or(0); }

}  // namespace

TracerouteHistoryModel::TracerouteHistoryModel(LiveSources& sources, quint32 target, const Clock& clock,
                                               QObject* parent)
    : KeyedListModel(parent), _sources(sources), _target(target), _clock(clock) {
    connect(&_sources, &LiveSources::databaseChanged, this, &TracerouteHistoryModel::_bind);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &TracerouteHistoryModel::_apply);
    // The count is announced from row insertions and removals, so an update that only alters
    // existing rows does not signal it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &TracerouteHistoryModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TracerouteHistoryModel::countChanged);
    _bind();
}

TracerouteHistoryModel::~TracerouteHistoryModel() = default;

void TracerouteHistoryModel::_bind() {
    // Ends the watch on the previous database before the next one starts.
    _watch.reset();
    _watch = _sources.database().traceroutes().watch(
        SqlExpr(QStringLiteral("\"target_num\" = ?"), {QVariant(qlonglong(_target))}),
        QStringLiteral("\"time\" DESC, \"id\" DESC"), maxRows, this, [this](const QList<TracerouteRecord>& rows) {
            // Stored before _apply, which reads the records from this member rather than from an
            // argument.
            _records = rows;
            _apply();
            if (!_ready) {
                // Set after the first rows are in place, so that handlers of readyChanged find
                // them; later deliveries do not repeat the signal.
                _ready = true;
                emit readyChanged();
            }
        });
}

void TracerouteHistoryModel::_apply() {
    QList<TracerouteResult> results;
    results.reserve(_records.size());
    // Read once, so that all rows of a pass are parsed against the same number.
    const quint32 own = ownOrZero(_sources);
    for (const TracerouteRecord& row : _records) results.append(TracerouteResult::parse(row, own));
    applyRows(results);
}

QVariant TracerouteHistoryModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const TracerouteResult& r = rowAt(index.row());
    switch (role) {
        case IdRole:
            return qlonglong(r.id);
        case TargetRole:
            return qlonglong(r.target);
        case TimeRole:
            return r.time;
        case AnsweredRole:
            return r.answered;
        case Qt::DisplayRole:
        case SummaryRole:
            // Built on each request because the text depends on the current time; it is therefore
            // not part of the row.
            return traceSummary(r, _clock.now());
        case ForwardHopsRole:
            return hopNumbers(r.forward);
        case BackHopsRole:
            return hopNumbers(r.back);
        default:
            return {};
    }
}

QHash<int, QByteArray> TracerouteHistoryModel::roleNames() const {
    return {{IdRole, "tracerouteId"},   {TargetRole, "target"},   {TimeRole, "time"},
            {AnsweredRole, "answered"}, {SummaryRole, "summary"}, {ForwardHopsRole, "forwardHops"},
            {BackHopsRole, "backHops"}};
}
