#include "nodes/node_list_model.h"

#include "core/proto/node_id.h"
#include "nodes/instant.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_settings.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/stored_nodes.h"

#include <algorithm>

NodeListModel::NodeListModel(LiveSources& sources, LivePreset& preset, NodeFilterState& filter, NodeSettings& settings,
                             QObject* parent)
    : KeyedListModel(parent), _sources(sources), _preset(preset), _filter(filter), _settings(settings) {
    StoredNodes& stored = _sources.storedNodes();
    connect(&stored, &StoredNodes::rowsChanged, this, &NodeListModel::_take);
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
    _all = _sources.mirrorActive() ? *stored : onRadioOnly(*stored);
    const bool first = _live.delivered();
    emit allNodesChanged();
    refresh();
    if (first) emit readyChanged();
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
    const QList<Node> kept = keepSamePreset(*_all, _preset.preset());
    applyRows(_filter.filter().apply(kept, _settings.nodeArea(), _settings.positionCorrection(), _sources.ownNodeNum(),
                                     _settings.jammerZones(), currentInstant()));
    emit nodesChanged();
}

int NodeListModel::rowOfNode(qint64 nodeNum) const {
    for (int i = 0; i < rows().size(); ++i)
        if (rowAt(i).num == nodeNum) return i;
    return -1;
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const Node& n = rowAt(index.row());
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
