/*
 * Keeps a list model in step with the stored telemetry reports of one node and kind. A live query
 * delivers the newest reports, decodeRows turns them into samples in chart order, and the base
 * class takes them over as rows. The query is set up again whenever the database changes, and its
 * outcome reaches the views through the ready and samples signals.
 */
#include "nodes/telemetry_model.h"

#include "core/proto/wire.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/telemetry_log_table.h"

#include <QVariantMap>

namespace {

// A QVariantMap sorts by key, so the table order of the values is lost here.
QVariantMap valueMap(const MetricValues& values) {
    QVariantMap map;
    for (const auto& [key, value] : values) map.insert(key, value);
    return map;
}

}  // namespace

TelemetryModel::TelemetryModel(LiveSources& sources, quint32 nodeNum, TelemetryKind kind, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _nodeNum(nodeNum), _kind(kind) {
    connect(&_sources, &LiveSources::databaseChanged, this, &TelemetryModel::_bind);
    _bind();
}

TelemetryModel::~TelemetryModel() = default;

QList<TelemetryRow> TelemetryModel::decodeRows(TelemetryKind kind, const QList<TelemetryLogData>& newestFirst) {
    QList<TelemetryRow> rows;
    rows.reserve(newestFirst.size());
    // The query sorts newest first so that its limit drops the oldest reports; walking backwards
    // restores the time order.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        try {
            const auto report = fromBuffer<durazodaze::Telemetry>(it->data);
            TelemetrySample sample = parseSample(kind, it->time, report);
            if (!sample.isEmpty()) rows.append(TelemetryRow{it->id, std::move(sample)});
        } catch (const InvalidMessageError&) {
        }
    }
    return rows;
}

void TelemetryModel::_bind() {
    // The watch on the previous database is released before a new one is requested.
    _watch.reset();
    // The unsigned node number is widened to 64 bits, so numbers above 2147483647 stay positive in
    // the comparison.
    const SqlExpr where(QStringLiteral("\"node_num\" = ? AND \"kind\" = ?"),
                        {QVariant(qlonglong(_nodeNum)), QVariant(telemetryVariant(_kind))});
    _watch = _sources.database().telemetryLog().watch(
        where, QStringLiteral("\"time\" DESC, \"id\" DESC"), maxReports, this,
        [this](const QList<TelemetryLogData>& rows) {
            // The rows are replaced before the signals go out, so that handlers already read the
            // new samples.
            applyRows(decodeRows(_kind, rows));
            if (_live.delivered()) emit readyChanged();
            emit samplesChanged();
        },
        [this](std::exception_ptr failure) {
            // The rows of the last delivery stay; readyChanged also announces the error text.
            _live.failed(failure);
            emit readyChanged();
        });
}

QList<TelemetrySample> TelemetryModel::samples() const {
    QList<TelemetrySample> out;
    out.reserve(rows().size());
    for (const TelemetryRow& row : rows()) out.append(row.sample);
    return out;
}

QVariant TelemetryModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const TelemetrySample& s = rowAt(index.row()).sample;
    switch (role) {
        case TimeRole:
            return s.time;
        case ValuesRole:
            return valueMap(s.values);
        case RejectedRole:
            return valueMap(s.rejected);
        case PoweredRole:
            return s.powered;
        default:
            return {};
    }
}

QHash<int, QByteArray> TelemetryModel::roleNames() const {
    return {{TimeRole, "time"}, {ValuesRole, "values"}, {RejectedRole, "rejected"}, {PoweredRole, "powered"}};
}
