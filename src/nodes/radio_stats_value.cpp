#include "nodes/radio_stats_value.h"

#include "nodes/clock.h"
#include "nodes/node_list_model.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"

RadioStatsValue::RadioStatsValue(LiveSources& sources, NodeListModel& nodes, QObject* parent)
    : QObject(parent), _sources(sources), _nodes(nodes) {
    connect(&_sources, &LiveSources::databaseChanged, this, &RadioStatsValue::_bind);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &RadioStatsValue::_update);
    connect(&_nodes, &NodeListModel::allNodesChanged, this, &RadioStatsValue::_update);
    _bind();
}

RadioStatsValue::~RadioStatsValue() = default;

void RadioStatsValue::_bind() {
    _watch.reset();
    _channels.clear();
    _watch = _sources.database().watchChannels(this, [this](const QList<MeshChannel>& rows) {
        _channels = rows;
        _update();
    });
    _update();
}

void RadioStatsValue::_update() {
    std::optional<RadioStats> stats;
    if (const std::optional<quint32> own = _sources.ownNodeNum())
        stats = RadioStats::of(_nodes.allNodes(), _channels, *own, _nodes.clock().now());
    if (stats == _stats) return;
    _stats = stats;
    emit changed();
}

QVariant RadioStatsValue::battery() const {
    return _stats && _stats->battery ? QVariant(qlonglong(*_stats->battery)) : QVariant();
}

QVariant RadioStatsValue::channelUtilization() const {
    return _stats && _stats->channelUtilization ? QVariant(*_stats->channelUtilization) : QVariant();
}

QVariant RadioStatsValue::airUtilTx() const {
    return _stats && _stats->airUtilTx ? QVariant(*_stats->airUtilTx) : QVariant();
}
