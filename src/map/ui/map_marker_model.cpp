/*
 * Turns map points into marker rows and places them on screen. New points, the grouping switch and
 * the highlighted node each lead to _regroup, which builds rows in world pixels at zoom 0 and
 * hands them to applyRows. setCamera stores the centre, scale and rotation, and screenPosition
 * applies them when a view asks data for x or y. A camera move therefore leaves the rows alone
 * until the cluster level changes.
 */
#include "map/ui/map_marker_model.h"

#include "map/map_clusters.h"

#include <cmath>
#include <numbers>

QString markerRing(const MapPoint& point, bool highlighted) {
    if (highlighted) return QStringLiteral("highlighted");
    if (point.own) return QStringLiteral("own");
    if (point.favorite) return QStringLiteral("favorite");
    if (point.spoofed) return QStringLiteral("spoofed");
    if (point.corrected) return QStringLiteral("corrected");
    return QStringLiteral("plain");
}

QString markerToolTip(const MapPoint& point) {
    QString text = point.longName;
    if (point.mirrorOnly) text += QStringLiteral(" (зеркало)");
    if (point.corrected) text += QStringLiteral(" · скорректировано");
    if (point.spoofed) text += QStringLiteral(" · вероятно, подменённая точка");
    return text;
}

MapMarkerModel::MapMarkerModel(QObject* parent) : KeyedListModel(parent) {
    // The count property has no stored value to compare, so its signal follows the model's own
    // insert and remove signals.
    connect(this, &QAbstractItemModel::rowsInserted, this, &MapMarkerModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MapMarkerModel::countChanged);
}

QHash<int, QByteArray> MapMarkerModel::roleNames() const {
    return {
        {XRole, "markerX"},
        {YRole, "markerY"},
        {IsClusterRole, "isCluster"},
        {CountRole, "count"},
        {NumRole, "num"},
        {ShortNameRole, "shortName"},
        {LongNameRole, "longName"},
        {OwnRole, "own"},
        {FavoriteRole, "favorite"},
        {StaleRole, "stale"},
        {HighlightedRole, "highlighted"},
        {RingRole, "ring"},
        {RingWidthRole, "ringWidth"},
        {ToolTipRole, "toolTip"},
    };
}

// The offset from the camera centre is scaled, rotated, then moved to the middle of the viewport.
// At zoom 3 the scale is 8, so a marker 2 world pixels to the right stands 16 px right of the
// middle; with a rotation of 90 degrees it stands 16 px below it.
QPointF MapMarkerModel::screenPosition(int row) const {
    const QPointF d = (rowAt(row).world - _centreWorld) * _scale;
    return {_camera.viewport.width() / 2.0 + d.x() * _cos - d.y() * _sin,
            _camera.viewport.height() / 2.0 + d.x() * _sin + d.y() * _cos};
}

QVariant MapMarkerModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const MapMarker& marker = rowAt(index.row());
    const MapPoint& p = marker.point;
    switch (role) {
        case XRole:
            return screenPosition(index.row()).x();
        case YRole:
            return screenPosition(index.row()).y();
        case IsClusterRole:
            return marker.members.size() > 1;
        case CountRole:
            return int(marker.members.size());
        case NumRole:
            // A double holds every 32-bit node number exactly.
            return double(p.num);
        case ShortNameRole:
            return p.shortName;
        case LongNameRole:
            return p.longName;
        case OwnRole:
            return p.own;
        case FavoriteRole:
            return p.favorite;
        case StaleRole:
            return p.stale;
        case HighlightedRole:
            return marker.highlighted;
        case RingRole:
            return markerRing(p, marker.highlighted);
        case RingWidthRole:
            return markerRing(p, marker.highlighted) == QLatin1String("plain") ? 2 : 3;
        case ToolTipRole:
            return markerToolTip(p);
        default:
            return {};
    }
}

// Looks members up by number in the current points and takes the first match for each. A row out
// of range gives an empty list.
QList<MapPoint> MapMarkerModel::pointsOf(int row) const {
    QList<MapPoint> out;
    if (row < 0 || row >= rowCount()) return out;
    for (quint32 num : rowAt(row).members) {
        for (const MapPoint& p : _points)
            if (p.num == num) {
                out.append(p);
                break;
            }
    }
    return out;
}

void MapMarkerModel::setPoints(const QList<MapPoint>& points) {
    if (points == _points) return;
    _points = points;
    _regroup();
}

void MapMarkerModel::setClustering(bool on) {
    if (on == _clustering) return;
    _clustering = on;
    _regroup();
}

void MapMarkerModel::setHighlighted(std::optional<quint32> num) {
    if (num == _highlighted) return;
    _highlighted = num;
    _regroup();
}

void MapMarkerModel::setCamera(const MapCamera& camera) {
    _camera = camera;
    // Taken at zoom 0 like MapMarker::world, so the two can be subtracted directly.
    _centreWorld = worldPixel(camera.lat, camera.lon, 0.0);
    _scale = std::exp2(camera.zoom);
    const double r = camera.rotation * std::numbers::pi / 180.0;
    _cos = std::cos(r);
    _sin = std::sin(r);
    // Must be the same expression as in _regroup: if the two differed, camera moves would regroup
    // needlessly or miss a level change.
    const int level = _clustering && clustersAtZoom(camera.zoom) ? clusterLevel(camera.zoom) : -1;
    if (level != _groupedLevel) {
        // _regroup announces the new positions itself, after the rows are replaced.
        _regroup();
        return;
    }
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {XRole, YRole});
}

void MapMarkerModel::_regroup() {
    _groupedLevel = _clustering && clustersAtZoom(_camera.zoom) ? clusterLevel(_camera.zoom) : -1;
    QList<MapMarker> next;
    next.reserve(_points.size());
    auto single = [&](const MapPoint& p) {
        MapMarker m;
        // Node keys are zero or more and group keys -1 or less, so they cannot collide: node 5 has
        // key 5, a group starting with node 5 has key -6.
        m.key = qint64(p.num);
        m.world = worldPixel(p.lat, p.lon, 0.0);
        m.members = {p.num};
        m.point = p;
        m.highlighted = _highlighted && *_highlighted == p.num;
        return m;
    };
    if (_groupedLevel < 0) {
        for (const MapPoint& p : std::as_const(_points)) next.append(single(p));
    } else {
        // geo and alone run parallel to _points, so the indexes in a group's members also index
        // _points.
        QList<GeoPoint> geo;
        QList<bool> alone;
        geo.reserve(_points.size());
        alone.reserve(_points.size());
        for (const MapPoint& p : std::as_const(_points)) {
            geo.append({p.lat, p.lon});
            // The highlighted node is never hidden inside a group: a focused node is shown at
            // zoom 17, where groups still form, and its ring would otherwise be lost in a bubble.
            alone.append(_highlighted && *_highlighted == p.num);
        }
        for (const MarkerCluster& group : clusterPoints(geo, _groupedLevel, markerClusterRadius, alone)) {
            const MapPoint& first = _points[group.members.first()];
            if (group.members.size() == 1) {
                // A group of one becomes a plain node row, keeping the node's key and highlight.
                next.append(single(first));
                continue;
            }
            MapMarker m;
            m.key = -1 - qint64(first.num);
            // On the point the group formed around.
            m.world = worldPixel(first.lat, first.lon, 0.0);
            m.point = first;
            for (int i : group.members) m.members.append(_points[i].num);
            next.append(m);
        }
    }
    applyRows(next);
    // Positions depend on the camera, which MapMarker does not hold, so equal rows may still have
    // moved. This tells the views to read x and y again.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {XRole, YRole});
}
