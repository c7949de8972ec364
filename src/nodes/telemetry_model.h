#pragma once

#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_sample.h"
#include "store/keyed_list_model.h"
#include "store/live_list_state.h"

#include <memory>

class LiveQuery;
class LiveSources;

// One stored telemetry report of a node, decoded.
struct TelemetryRow {
    qint64 id = 0;  // the telemetry_log row
    TelemetrySample sample;

    bool operator==(const TelemetryRow&) const = default;
};

// The telemetry of one node and kind for its chart: the newest 2000 stored reports, oldest first,
// each decoded into a sample; reports that give an empty sample or do not decode are left out.
class TelemetryModel : public KeyedListModel<TelemetryRow, qint64> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY readyChanged)
    Q_PROPERTY(int count READ count NOTIFY samplesChanged)

public:
    static constexpr int maxReports = 2000;

    enum Role {
        TimeRole = Qt::UserRole + 1,
        ValuesRole,    // metric key → value
        RejectedRole,  // metric key → value outside its range
        PoweredRole,
    };
    Q_ENUM(Role)

    TelemetryModel(LiveSources& sources, quint32 nodeNum, TelemetryKind kind, QObject* parent = nullptr);
    ~TelemetryModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    quint32 nodeNum() const { return _nodeNum; }
    TelemetryKind kind() const { return _kind; }
    bool ready() const { return _live.ready(); }
    const QString& error() const { return _live.error(); }
    int count() const { return rowCount(); }
    QList<TelemetrySample> samples() const;

    // The rows of stored reports given newest first: oldest first, empties and unreadable ones out.
    static QList<TelemetryRow> decodeRows(TelemetryKind kind, const QList<TelemetryLogData>& newestFirst);

signals:
    void readyChanged();
    void samplesChanged();

protected:
    qint64 keyOf(const TelemetryRow& row) const override { return row.id; }

private:
    void _bind();

    LiveSources& _sources;
    quint32 _nodeNum;
    TelemetryKind _kind;
    std::unique_ptr<LiveQuery> _watch;
    LiveListState _live;
};
