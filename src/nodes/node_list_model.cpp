#include "nodes/node_list_model.h"

#include "core/proto/node_id.h"
#include "nodes/clock.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_settings.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/stored_nodes.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

NodeListModel::NodeListModel(LiveSources& sources, LivePreset& preset, NodeFilterState& filter, NodeSettings& settings,
                             const Clock& clock, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _preset(preset), _filter(filter), _settings(settings), _clock(clock) {
    StoredNodes& stored = _sources.storedNodes();
    _applyTimer.setSingleShot(true);
    _applyTimer.setInterval(applyIntervalMs);
    connect(&_applyTimer, &QTimer::timeout, this, &NodeListModel::_applyNoted);
    connect(&stored, &StoredNodes::rowsChanged, this, &NodeListModel::_note);
    connect(&stored, &StoredNodes::readFailed, this, [this](std::exception_ptr failure) {
        _live.failed(failure);
        emit readyChanged();
    });
    connect(&_sources, &LiveSources::mirrorActiveChanged, this, &NodeListModel::_take);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, [this] {
        refresh();
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {OwnRole});
    });
    connect(&_preset, &LivePreset::changed, this, &NodeListModel::refresh);
    connect(&_filter, &NodeFilterState::filterChanged, this, &NodeListModel::refresh);
    connect(&_settings, &NodeSettings::areaChanged, this, &NodeListModel::refresh);
    connect(&_settings, &NodeSettings::positionRulesChanged, this, &NodeListModel::refresh);
    connect(this, &QAbstractItemModel::rowsInserted, this, &NodeListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &NodeListModel::countChanged);
    // Rows another follower had read already are taken at once, and so is a failure of the last
    // reading (it came before this list could hear it).
    if (stored.rows()) _take();
    if (stored.failure()) _live.failed(stored.failure());
}

NodeListModel::~NodeListModel() = default;

QList<Node> NodeListModel::onRadioOnly(const QList<Node>& nodes) {
    const auto elsewhere = [](const Node& node) { return !node.onRadio; };
    // Nothing to leave out: the list stays shared.
    if (std::none_of(nodes.begin(), nodes.end(), elsewhere)) return nodes;
    QList<Node> kept;
    kept.reserve(nodes.size());
    for (const Node& node : nodes)
        if (!elsewhere(node)) kept.append(node);
    return kept;
}

void NodeListModel::_take() {
    const std::optional<QList<Node>>& stored = _sources.storedNodes().rows();
    if (!stored) return;
    // Whatever was noted is in these rows.
    _applyTimer.stop();
    _noted.clear();
    _waiting.clear();
    _takeAll(*stored);
    const bool first = _live.delivered();
    emit allNodesChanged();
    refresh();
    if (first) emit readyChanged();
}

void NodeListModel::_takeAll(const QList<Node>& stored) {
    std::optional<QList<Node>> before = std::exchange(_all, _sources.mirrorActive() ? stored : onRadioOnly(stored));
    if (before) StoredNodes::letGo(std::move(*before));
}

void NodeListModel::_note() {
    const StoredNodes& stored = _sources.storedNodes();
    // The first rows, and those of another database, are taken whole and at once.
    if (!_all || stored.wholeReading()) {
        _take();
        return;
    }
    // Only the numbers: their newest values are in the stored nodes' index when they are applied.
    for (const Node& node : stored.changedRows()) _noteNum(node.num);
    for (qint64 num : stored.removedNums()) _noteNum(num);
    if (!_applyTimer.isActive()) _applyTimer.start();
}

void NodeListModel::_noteNum(qint64 num) {
    const qsizetype before = _waiting.size();
    _waiting.insert(num);
    if (_waiting.size() != before) _noted.push_back(num);
}

void NodeListModel::_applyNoted() {
    const std::optional<QList<Node>>& stored = _sources.storedNodes().rows();
    if (!stored || !_all) return;
    // At most so many changes a step: the readings of a flood, thousands of nodes each, are applied
    // over several short steps; the rest waits for the next one. A noted node missing from the
    // index is gone.
    const QHash<quint32, Node>& index = _sources.storedNodes().byNum();
    QList<NodeListRow> changed;
    QSet<qint64> removed;
    changed.reserve(std::min(qsizetype(_noted.size()), maxChangesPerApply));
    while (!_noted.empty() && changed.size() + removed.size() < maxChangesPerApply) {
        const qint64 num = _noted.front();
        _noted.pop_front();
        _waiting.remove(num);
        const auto found = index.constFind(quint32(num));
        if (found == index.constEnd())
            removed.insert(num);
        else
            changed.append(NodeListRow(*found));
    }
    // The table a flood grew goes with the last of its numbers.
    if (_noted.empty()) _waiting.clear();
    _takeAll(*stored);
    const bool first = _live.delivered();
    emit allNodesChanged();
    _applyChanges(changed, removed);
    emit nodesChanged();
    if (first) emit readyChanged();
    if (!_noted.empty()) _applyTimer.start();
}

bool NodeListModel::_listed(const Node& node) const {
    if (node.onRadio) return true;
    if (!_sources.mirrorActive()) return false;
    const std::optional<QString>& ownPreset = _preset.preset();
    return !(ownPreset && node.modemPreset && *node.modemPreset != *ownPreset);
}

void NodeListModel::_applyChanges(const QList<NodeListRow>& changed, const QSet<qint64>& removed) {
    const NodeFilter& filter = _filter.filter();
    const std::optional<NodeArea> area = _settings.nodeArea();
    const bool correction = _settings.positionCorrection();
    const JammerZones& zones = _settings.jammerZones();
    const std::optional<quint32> own = _sources.ownNodeNum();
    const Instant now = _clock.now();
    // Inside jamming zones a shown position can give way to another as good points age, and so
    // leave or enter the area without any change of the node: every row is tested again.
    if (area && !zones.isEmpty()) {
        _recompute();
        return;
    }

    // The shown rows that go: removed, past the filter's hours, or changed so that the list no
    // longer keeps them.
    QSet<qint64> gone;
    for (qint64 num : removed)
        if (_shown.contains(num)) gone.insert(num);
    if (filter.onlineHours) {
        const qint64 cutoff = (now - std::chrono::hours(*filter.onlineHours)).time_since_epoch().count();
        if (_oldestHeard < cutoff) {
            qint64 oldest = std::numeric_limits<qint64>::max();
            for (auto it = _shown.cbegin(); it != _shown.cend(); ++it) {
                if (it->own) continue;
                if (it->lastHeard < cutoff)
                    gone.insert(it.key());
                else
                    oldest = std::min(oldest, it->lastHeard);
            }
            _oldestHeard = oldest;
        }
    }
    // The changed nodes the list keeps, with their new keys.
    QList<std::pair<NodeListRow, NodeFilter::SortKey>> placed;
    placed.reserve(changed.size());
    for (const NodeListRow& row : changed) {
        const Node& node = *row;
        // Judged by its new value alone.
        gone.remove(node.num);
        if (_listed(node) && filter.keeps(node, area, correction, own, zones, now))
            placed.append({row, filter.sortKey(node, own)});
        else if (_shown.contains(node.num))
            gone.insert(node.num);
    }

    // Taken out from the bottom up, a run of neighbours at once.
    QList<int> goneRows;
    goneRows.reserve(gone.size());
    for (qint64 num : gone) {
        const int row = _rowOf(_shown.value(num));
        if (row >= 0) goneRows.append(row);
        _shown.remove(num);
    }
    std::sort(goneRows.begin(), goneRows.end(), std::greater<>());
    for (int i = 0; i < goneRows.size();) {
        int j = i;
        while (j + 1 < goneRows.size() && goneRows.at(j + 1) == goneRows.at(j) - 1) ++j;
        removeRowsAt(goneRows.at(j), j - i + 1);
        i = j + 1;
    }

    // Shown rows move to their new places one by one (the rows stay sorted after each).
    QList<std::pair<NodeListRow, NodeFilter::SortKey>> arriving;
    for (auto& [node, key] : placed) {
        const auto shown = _shown.find(node->num);
        if (shown == _shown.end()) {
            arriving.append({std::move(node), std::move(key)});
            continue;
        }
        const int from = _rowOf(*shown);
        if (from < 0) continue;
        const int to = _placeOf(key, from);
        moveRowTo(from, to);
        setRowAt(to, node);
        if (!key.own) _oldestHeard = std::min(_oldestHeard, key.lastHeard);
        *shown = std::move(key);
    }

    // New rows in their order; those that fall between the same two rows go in together, from
    // the bottom up so that the places above stay.
    std::sort(arriving.begin(), arriving.end(),
              [&](const auto& a, const auto& b) { return filter.precedes(a.second, b.second); });
    QList<int> places;
    places.reserve(arriving.size());
    for (const auto& [node, key] : arriving) places.append(_placeOf(key, -1));
    for (qsizetype end = arriving.size(); end > 0;) {
        qsizetype begin = end - 1;
        while (begin > 0 && places.at(begin - 1) == places.at(end - 1)) --begin;
        QList<NodeListRow> block;
        block.reserve(end - begin);
        for (qsizetype k = begin; k < end; ++k) {
            const auto& [node, key] = arriving.at(k);
            block.append(node);
            if (!key.own) _oldestHeard = std::min(_oldestHeard, key.lastHeard);
            _shown.insert(node->num, key);
        }
        insertRowsAt(places.at(end - 1), block);
        end = begin;
    }
}

int NodeListModel::_rowOf(const NodeFilter::SortKey& key) const {
    const NodeFilter& filter = _filter.filter();
    const std::optional<quint32> own = _sources.ownNodeNum();
    int low = 0;
    int high = rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (filter.precedes(filter.sortKey(nodeAt(mid), own), key))
            low = mid + 1;
        else
            high = mid;
    }
    if (low < rowCount() && nodeAt(low).num == key.num) return low;
    // Not where its key puts it: never expected, the rows are searched instead.
    for (int i = 0; i < rowCount(); ++i)
        if (nodeAt(i).num == key.num) return i;
    return -1;
}

int NodeListModel::_placeOf(const NodeFilter::SortKey& key, int skip) const {
    const NodeFilter& filter = _filter.filter();
    const std::optional<quint32> own = _sources.ownNodeNum();
    int low = 0;
    int high = rowCount() - (skip >= 0 ? 1 : 0);
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int row = skip >= 0 && mid >= skip ? mid + 1 : mid;
        if (filter.precedes(filter.sortKey(nodeAt(row), own), key))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void NodeListModel::_keyShownRows() {
    const NodeFilter& filter = _filter.filter();
    const std::optional<quint32> own = _sources.ownNodeNum();
    _shown.clear();
    _shown.reserve(rowCount());
    _oldestHeard = std::numeric_limits<qint64>::max();
    for (const NodeListRow& row : rows()) {
        NodeFilter::SortKey key = filter.sortKey(*row, own);
        if (!key.own) _oldestHeard = std::min(_oldestHeard, key.lastHeard);
        _shown.insert(row->num, std::move(key));
    }
}

QList<Node> NodeListModel::keepSamePreset(const QList<Node>& nodes, const std::optional<QString>& ownPreset) {
    if (!ownPreset) return nodes;
    // Nothing to leave out: the list stays shared.
    const auto other = [&](const Node& node) {
        return !node.onRadio && node.modemPreset && *node.modemPreset != *ownPreset;
    };
    if (std::none_of(nodes.begin(), nodes.end(), other)) return nodes;
    QList<Node> kept;
    kept.reserve(nodes.size());
    for (const Node& node : nodes) {
        if (other(node)) continue;
        kept.append(node);
    }
    return kept;
}

void NodeListModel::refresh() {
    if (!_all) return;
    _recompute();
    emit nodesChanged();
}

void NodeListModel::_recompute() {
    const QList<Node> kept = keepSamePreset(*_all, _preset.preset());
    const QList<Node> shown = _filter.filter().apply(kept, _settings.nodeArea(), _settings.positionCorrection(),
                                                     _sources.ownNodeNum(), _settings.jammerZones(), _clock.now());
    // A node that reads as its row does keeps its row's handle (no second value of it is made).
    QHash<qint64, NodeListRow> held;
    held.reserve(rowCount());
    for (const NodeListRow& row : rows()) held.insert(row->num, row);
    QList<NodeListRow> next;
    next.reserve(shown.size());
    for (const Node& node : shown) {
        const auto found = held.constFind(node.num);
        next.append(found != held.constEnd() && **found == node ? *found : NodeListRow(node));
    }
    held.clear();
    applyRows(next);
    _keyShownRows();
}

int NodeListModel::rowOfNode(qint64 nodeNum) const {
    for (int i = 0; i < rows().size(); ++i)
        if (nodeAt(i).num == nodeNum) return i;
    return -1;
}

QList<Node> NodeListModel::shownNodes() const {
    QList<Node> nodes;
    nodes.reserve(rowCount());
    for (const NodeListRow& row : rows()) nodes.append(*row);
    return nodes;
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const Node& n = nodeAt(index.row());
    switch (role) {
        case NumRole:
            return qlonglong(n.num);
        case NodeIdRole:
            return nodeIdString(quint32(n.num));
        case Qt::DisplayRole:
        case LongNameRole:
            return n.longName;
        case ShortNameRole:
            return n.shortName;
        case DeviceRoleRole:
            return qlonglong(n.role);
        case HwModelRole:
            return qlonglong(n.hwModel);
        case LastHeardRole:
            return optionalVariant(n.lastHeard);
        case SnrRole:
            return optionalVariant(n.snr);
        case RssiRole:
            return optionalVariant(n.rssi);
        case HopsAwayRole:
            return optionalVariant(n.hopsAway);
        case ViaMqttRole:
            return n.viaMqtt;
        case FavoriteRole:
            return n.isFavorite;
        case IgnoredRole:
            return n.isIgnored;
        case OnRadioRole:
            return n.onRadio;
        case OnMirrorRole:
            return n.onMirror;
        case BatteryRole:
            return optionalVariant(n.batteryLevel);
        case VoltageRole:
            return optionalVariant(n.voltage);
        case LatitudeRole:
            return optionalVariant(n.latitude);
        case LongitudeRole:
            return optionalVariant(n.longitude);
        case ModemPresetRole:
            return optionalVariant(n.modemPreset);
        case HasPublicKeyRole:
            return n.publicKey.has_value() && !n.publicKey->isEmpty();
        case OwnRole:
            return _sources.ownNodeNum() && qint64(*_sources.ownNodeNum()) == n.num;
        default:
            return {};
    }
}

QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {{NumRole, "num"},
            {NodeIdRole, "nodeId"},
            {LongNameRole, "longName"},
            {ShortNameRole, "shortName"},
            {DeviceRoleRole, "deviceRole"},
            {HwModelRole, "hwModel"},
            {LastHeardRole, "lastHeard"},
            {SnrRole, "snr"},
            {RssiRole, "rssi"},
            {HopsAwayRole, "hopsAway"},
            {ViaMqttRole, "viaMqtt"},
            {FavoriteRole, "favorite"},
            {IgnoredRole, "ignored"},
            {OnRadioRole, "onRadio"},
            {OnMirrorRole, "onMirror"},
            {BatteryRole, "battery"},
            {VoltageRole, "voltage"},
            {LatitudeRole, "latitude"},
            {LongitudeRole, "longitude"},
            {ModemPresetRole, "modemPreset"},
            {HasPublicKeyRole, "hasPublicKey"},
            {OwnRole, "own"}};
}
