#include "nodes/node_list_model.h"

#include "core/proto/node_id.h"
#include "nodes/instant.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_settings.h"
#include "store/app_database.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/queries/node_queries.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {

// Stored times read as local date-times convert to instants slowly (the zone is looked up on every
// comparison); the list compares and sorts them thousands of times, so they are taken as UTC once,
// on the database's thread. They name the same instants.
void timesInUtc(Node& node) {
    for (std::optional<QDateTime>* time :
         {&node.firstHeard, &node.lastHeard, &node.mirrorPositionAt, &node.mirrorGoodAt, &node.radioGoodAt}) {
        if (*time) **time = (*time)->toUTC();
    }
}

}  // namespace

NodeListModel::NodeListModel(LiveSources& sources, LivePreset& preset, NodeFilterState& filter, NodeSettings& settings,
                             QObject* parent)
    : KeyedListModel(parent), _sources(sources), _preset(preset), _filter(filter), _settings(settings) {
    connect(&_sources, &LiveSources::databaseChanged, this, &NodeListModel::_bind);
    connect(&_sources, &LiveSources::mirrorActiveChanged, this, &NodeListModel::_bind);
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
    _bind();
}

NodeListModel::~NodeListModel() = default;

void NodeListModel::_bind() {
    _watch.reset();
    const bool includeMirror = _sources.mirrorActive();
    // The list delivered last, kept on the database's thread: a node that reads back unchanged is
    // delivered as that same value, so its texts and keys are shared with the rows the model
    // holds instead of living twice after every refresh.
    auto delivered = std::make_shared<QList<Node>>();
    _watch = _sources.database().watch(
        {QStringLiteral("nodes")},
        [includeMirror, delivered](SqlConnection& c) {
            QList<Node> nodes = NodeQueries::listOn(c, includeMirror);
            QHash<qint64, qsizetype> before;
            before.reserve(delivered->size());
            for (qsizetype i = 0; i < delivered->size(); ++i) before.insert(delivered->at(i).num, i);
            for (Node& node : nodes) {
                timesInUtc(node);
                const auto found = before.constFind(node.num);
                if (found != before.constEnd() && delivered->at(*found) == node) node = delivered->at(*found);
            }
            *delivered = nodes;
            return nodes;
        },
        this,
        [this](const QList<Node>& nodes) {
            _all = nodes;
            const bool first = _live.delivered();
            emit allNodesChanged();
            refresh();
            if (first) emit readyChanged();
        },
        [this](std::exception_ptr failure) {
            _live.failed(failure);
            emit readyChanged();
        });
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
