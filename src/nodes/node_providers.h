#pragma once

#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_settings.h"
#include "nodes/radio_stats_value.h"
#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_model.h"
#include "nodes/traceroute_history_model.h"
#include "nodes/traceroute_value.h"

#include <QHash>
#include <QObject>
#include <QPair>

class AppSettings;
class Clock;
class LivePreset;
class LiveSources;

// Everything the node list, the node pages, the telemetry and traceroute screens and the
// connection screen's status card watch. Per-node values are made on first use and kept for the
// run; all of them follow the active node database, and every age among them counts from the
// clock given.
class NodeProviders : public QObject {
    Q_OBJECT
    Q_PROPERTY(NodeListModel* nodes READ nodes CONSTANT)
    Q_PROPERTY(NodeFilterState* filter READ filter CONSTANT)
    Q_PROPERTY(NodeSettings* settings READ settings CONSTANT)
    Q_PROPERTY(RadioStatsValue* radioStats READ radioStats CONSTANT)

public:
    NodeProviders(LiveSources& sources, AppSettings& settings, LivePreset& preset, const Clock& clock,
                  QObject* parent = nullptr);
    ~NodeProviders() override;

    NodeListModel* nodes() const { return _nodes; }
    const Clock& clock() const { return _clock; }
    NodeFilterState* filter() const { return _filter; }
    NodeSettings* settings() const { return _settings; }
    RadioStatsValue* radioStats() const { return _stats; }

    TelemetryModel* telemetry(quint32 nodeNum, TelemetryKind kind);
    // The same by the kind's name ("device", "environment", "airQuality", "power"); null for
    // another name.
    Q_INVOKABLE TelemetryModel* telemetry(qint64 nodeNum, const QString& kind);
    Q_INVOKABLE TracerouteHistoryModel* tracerouteHistory(qint64 nodeNum);
    Q_INVOKABLE TracerouteValue* traceroute(qint64 id);

private:
    LiveSources& _sources;
    const Clock& _clock;
    NodeSettings* _settings = nullptr;
    NodeFilterState* _filter = nullptr;
    NodeListModel* _nodes = nullptr;
    RadioStatsValue* _stats = nullptr;
    QHash<QPair<quint32, int>, TelemetryModel*> _telemetry;
    QHash<quint32, TracerouteHistoryModel*> _histories;
    QHash<qint64, TracerouteValue*> _traceroutes;
};
