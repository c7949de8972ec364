#include "map/map_points_model.h"

#include "nodes/clock.h"
#include "nodes/node_list_model.h"
#include "nodes/node_settings.h"
#include "store/live_sources.h"

MapPointsModel::MapPointsModel(LiveSources& sources, NodeListModel& nodes, NodeSettings& settings, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _nodes(nodes), _settings(settings) {
    connect(&_nodes, &NodeListModel::nodesChanged, this, &MapPointsModel::refresh);
    connect(&_settings, &NodeSettings::positionRulesChanged, this, &MapPointsModel::refresh);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &MapPointsModel::refresh);
    connect(this, &QAbstractItemModel::rowsInserted, this, &MapPointsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MapPointsModel::countChanged);
    refresh();
}

void MapPointsModel::refresh() {
    applyRows(mapPoints(_nodes.rows(), _settings.positionCorrection(), _sources.ownNodeNum(), _settings.jammerZones(),
                        _nodes.clock().now()));
}

QVariant MapPointsModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const MapPoint& p = rowAt(index.row());
    switch (role) {
        case NumRole:
            return qlonglong(p.num);
        case LatitudeRole:
            return p.lat;
        case LongitudeRole:
            return p.lon;
        case ShortNameRole:
            return p.shortName;
        case Qt::DisplayRole:
        case LongNameRole:
            return p.longName;
        case OwnRole:
            return p.own;
        case FavoriteRole:
            return p.favorite;
        case StaleRole:
            return p.stale;
        case MirrorOnlyRole:
            return p.mirrorOnly;
        case CorrectedRole:
            return p.corrected;
        case SpoofedRole:
            return p.spoofed;
        default:
            return {};
    }
}

QHash<int, QByteArray> MapPointsModel::roleNames() const {
    return {{NumRole, "num"},
            {LatitudeRole, "latitude"},
            {LongitudeRole, "longitude"},
            {ShortNameRole, "shortName"},
            {LongNameRole, "longName"},
            {OwnRole, "own"},
            {FavoriteRole, "favorite"},
            {StaleRole, "stale"},
            {MirrorOnlyRole, "mirrorOnly"},
            {CorrectedRole, "corrected"},
            {SpoofedRole, "spoofed"}};
}
