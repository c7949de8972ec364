/*
 * Builds the four values that live as long as the program's node providers, then makes per-node
 * and per-traceroute values on first request and caches them by key. The settings and filter come
 * first because the list model is given references to both. All of them are children of this
 * object, which owns them.
 */
#include "nodes/node_providers.h"

NodeProviders::NodeProviders(LiveSources& sources, AppSettings& settings, LivePreset& preset, const Clock& clock,
                             QObject* parent)
    : QObject(parent), _sources(sources), _clock(clock) {
    _settings = new NodeSettings(settings, this);
    _filter = new NodeFilterState(sources, settings, this);
    _nodes = new NodeListModel(sources, preset, *_filter, *_settings, _clock, this);
    _stats = new RadioStatsValue(sources, _clock, this);
}

NodeProviders::~NodeProviders() {
    // Dependants first.
    delete _stats;
    // Must go before QObject's destructor deletes the remaining children, among them the filter
    // and settings the list refers to.
    delete _nodes;
}

TelemetryModel* NodeProviders::telemetry(quint32 nodeNum, TelemetryKind kind) {
    TelemetryModel*& model = _telemetry[qMakePair(nodeNum, int(kind))];
    if (!model) model = new TelemetryModel(_sources, nodeNum, kind, this);
    return model;
}

TelemetryModel* NodeProviders::telemetry(qint64 nodeNum, const QString& kind) {
    const std::optional<TelemetryKind> named = telemetryKindNamed(kind);
    // Checked before narrowing: 4294967296 would wrap to 0 and give node 0's model.
    if (!named || nodeNum < 0 || nodeNum > 0xFFFFFFFFll) return nullptr;
    return telemetry(quint32(nodeNum), *named);
}

TracerouteHistoryModel* NodeProviders::tracerouteHistory(qint64 nodeNum) {
    TracerouteHistoryModel*& model = _histories[quint32(nodeNum)];
    if (!model) model = new TracerouteHistoryModel(_sources, quint32(nodeNum), _clock, this);
    return model;
}

TracerouteValue* NodeProviders::traceroute(qint64 id) {
    TracerouteValue*& value = _traceroutes[id];
    if (!value) value = new TracerouteValue(_sources, id, this);
    return value;
}
