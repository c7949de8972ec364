/*
 * Keeps the status card's figures current without recounting the nodes. Changes from the stored
 * nodes go through _follow into _put and _drop, which maintain a map of radio nodes, an ordered
 * set of their heard instants and a running count of the recent ones. Every trigger ends in
 * _update, which moves the time limit, takes the own node out and emits only when the result
 * differs. _heardSince must equal the number of entries in _heard at or after _heardLimit at all
 * times.
 */
#include "nodes/radio_stats_value.h"

#include "nodes/clock.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/stored_nodes.h"

#include <chrono>

RadioStatsValue::RadioStatsValue(LiveSources& sources, const Clock& clock, QObject* parent)
    : QObject(parent), _sources(sources), _clock(clock), _stored(sources.storedNodes()) {
    connect(&_sources, &LiveSources::databaseChanged, this, &RadioStatsValue::_bind);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &RadioStatsValue::_update);
    // The own node's row counts from the mirror too while the mirror is on.
    connect(&_sources, &LiveSources::mirrorActiveChanged, this, &RadioStatsValue::_update);
    connect(&_stored, &StoredNodes::rowsChanged, this, &RadioStatsValue::_follow);
    // Rows read before this object existed are taken in here; the signal brings only later
    // readings.
    if (_stored.rows())
        for (const Node& node : *_stored.rows()) _put(node);
    _bind();
}

RadioStatsValue::~RadioStatsValue() = default;

void RadioStatsValue::_bind() {
    _watch.reset();
    // The _update() below must not count the former database's channels while the new ones are
    // awaited.
    _channels.clear();
    _watch = _sources.database().watchChannels(this, [this](const QList<MeshChannel>& rows) {
        _channels = rows;
        _update();
    });
    _update();
}

void RadioStatsValue::_follow() {
    // After a whole reading the changed rows are the full list, so counting starts from empty.
    // With the limit at its minimum every heard node counts until _update sets the real limit.
    if (_stored.wholeReading()) {
        _onRadio.clear();
        _heard.clear();
        _heardLimit = Instant::min();
        _heardSince = 0;
    } else {
        for (qint64 num : _stored.removedNums()) _drop(num);
    }
    for (const Node& node : _stored.changedRows()) _put(node);
    _update();
}

void RadioStatsValue::_put(const Node& node) {
    // Taking the old entry out first keeps a repeated or updated node from counting twice, and
    // removes one that is no longer on the radio.
    _drop(node.num);
    if (!node.onRadio) return;
    std::optional<Instant> heard;
    if (node.lastHeard) {
        heard = instantOf(*node.lastHeard);
        _heard.insert(*heard);
        if (*heard >= _heardLimit) ++_heardSince;
    }
    _onRadio.insert(node.num, heard);
}

void RadioStatsValue::_drop(qint64 num) {
    const auto found = _onRadio.constFind(num);
    if (found == _onRadio.constEnd()) return;
    if (const std::optional<Instant> heard = *found) {
        // Erased by iterator, which takes out one entry; erasing by value would also remove other
        // nodes heard at the same instant.
        _heard.erase(_heard.find(*heard));
        if (*heard >= _heardLimit) --_heardSince;
    }
    _onRadio.erase(found);
}

void RadioStatsValue::_limitHeard(Instant limit) {
    // Only the instants between the old limit and the new one change sides.
    if (limit > _heardLimit) {
        // With the limit moving from 10:00 to 10:05 and nodes heard at 10:00, 10:03 and 10:05, the
        // first two leave and the count falls from 3 to 1.
        for (auto it = _heard.lower_bound(_heardLimit); it != _heard.end() && *it < limit; ++it) --_heardSince;
    } else {
        // The clock was set back, so instants that had dropped out count again.
        for (auto it = _heard.lower_bound(limit); it != _heard.end() && *it < _heardLimit; ++it) ++_heardSince;
    }
    _heardLimit = limit;
}

void RadioStatsValue::_update() {
    std::optional<RadioStats> stats;
    if (const std::optional<quint32> own = _sources.ownNodeNum()) {
        constexpr std::chrono::hours recent{2};
        // Must come before _heardSince is read, as the count holds only for the current limit.
        _limitHeard(_clock.now() - recent);
        RadioStats figures;
        figures.radioNodes = int(_onRadio.size());
        figures.recentNodes = _heardSince;
        // The own node is not counted; its row gives the figures of the radio itself, when the
        // list starts from it (a row known only from the mirror, while the mirror is on).
        const auto ownHeard = _onRadio.constFind(qint64(*own));
        if (ownHeard != _onRadio.constEnd()) {
            --figures.radioNodes;
            // The same test as the running count uses, so the own node is subtracted only if it
            // was added.
            if (*ownHeard && **ownHeard >= _heardLimit) --figures.recentNodes;
        }
        if (const std::optional<Node> ownRow = _stored.node(*own);
            ownRow && (ownRow->onRadio || _sources.mirrorActive())) {
            figures.battery = ownRow->batteryLevel;
            figures.channelUtilization = ownRow->channelUtilization;
            figures.airUtilTx = ownRow->airUtilTx;
        }
        for (const MeshChannel& channel : _channels)
            if (channel.role != 0) ++figures.activeChannels;
        stats = figures;
    }
    if (stats == _stats) return;
    _stats = stats;
    emit changed();
}

QVariant RadioStatsValue::battery() const {
    // An invalid QVariant tells an unknown level apart from a level of 0.
    return _stats && _stats->battery ? QVariant(qlonglong(*_stats->battery)) : QVariant();
}

QVariant RadioStatsValue::channelUtilization() const {
    return _stats && _stats->channelUtilization ? QVariant(*_stats->channelUtilization) : QVariant();
}

QVariant RadioStatsValue::airUtilTx() const {
    return _stats && _stats->airUtilTx ? QVariant(*_stats->airUtilTx) : QVariant();
}
