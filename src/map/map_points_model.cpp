/*
 * Keeps a list of map points in step with a node list in which some rows have no point. `_pointed`
 * holds one mark for each list row, and counting the marks before a row gives the row of its point
 * here. The node list's signals lead to handlers that update the marks and the points together;
 * when the marks don't fit the list's row count, everything is rebuilt by refresh(). After the
 * list's changes, _settle() checks whether the clock calls for a rebuild too.
 */
#include "map/map_points_model.h"

#include "nodes/clock.h"
#include "nodes/instant.h"
#include "nodes/node_list_model.h"
#include "nodes/node_settings.h"
#include "store/live_sources.h"

#include <algorithm>
#include <utility>

MapPointsModel::MapPointsModel(LiveSources& sources, NodeListModel& nodes, NodeSettings& settings, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _nodes(nodes), _settings(settings) {
    // The list emits its row signals after the change, so the handlers read the new rows and the
    // new row count, while `_pointed` still describes the rows before it.
    connect(&_nodes, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { _inserted(first, last); });
    connect(&_nodes, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { _removed(first, last); });
    connect(&_nodes, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
                _moved(start, end, destination);
            });
    connect(&_nodes, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                _changed(topLeft.row(), bottomRight.row());
            });
    connect(&_nodes, &QAbstractItemModel::modelReset, this, &MapPointsModel::refresh);
    connect(&_nodes, &QAbstractItemModel::layoutChanged, this, &MapPointsModel::refresh);
    connect(&_nodes, &NodeListModel::nodesChanged, this, &MapPointsModel::_settle);
    connect(&_settings, &NodeSettings::positionRulesChanged, this, &MapPointsModel::refresh);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &MapPointsModel::refresh);
    connect(this, &QAbstractItemModel::rowsInserted, this, &MapPointsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MapPointsModel::countChanged);
    // Gives `_pointed` its marks for the rows already in the list, which the handlers above build
    // on.
    refresh();
}

void MapPointsModel::refresh() {
    const Instant now = _nodes.clock().now();
    const int rows = _nodes.rowCount();
    // Reset before the loop, because _pointOf() only ever lowers it.
    _staleFrom = Instant::max();
    _pointed.clear();
    _pointed.reserve(rows);
    QList<MapPoint> points;
    points.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        std::optional<MapPoint> point = _pointOf(_nodes.nodeAt(row), now);
        _pointed.append(point ? 1 : 0);
        if (point) points.append(std::move(*point));
    }
    applyRows(points);
}

// Makes the point and, as a side effect, brings `_staleFrom` forward if this point turns stale
// earlier: with nodes heard at 10:00 and 11:00 it stands at 12:00. A node heard again or removed
// doesn't push it back; that costs at most one rebuild too many, and the rebuild sets it anew.
std::optional<MapPoint> MapPointsModel::_pointOf(const Node& node, Instant now) {
    std::optional<MapPoint> point =
        mapPoint(node, _settings.positionCorrection(), _sources.ownNodeNum(), _settings.jammerZones(), now);
    // A point that is not stale was heard (or is the own node's, which never turns stale).
    if (point && !point->stale && !point->own && node.lastHeard)
        _staleFrom = std::min(_staleFrom, instantOf(*node.lastHeard) + mapPointStaleAfter);
    return point;
}

int MapPointsModel::_pointsBefore(int listRow) const {
    // Counted from the nearer end: the list's changes come mostly at its top (nodes heard) and its
    // bottom (nodes gone), thousands of rows apart.
    if (listRow <= _pointed.size() / 2) return int(std::count(_pointed.cbegin(), _pointed.cbegin() + listRow, char(1)));
    // With marks 1, 0, 1, 1 and row 3, one mark lies from there on and 3 - 1 = 2 points come
    // before. This relies on rowCount() equalling the number of marks set, so callers must not ask
    // while only one of the two has been updated.
    return rowCount() - int(std::count(_pointed.cbegin() + listRow, _pointed.cend(), char(1)));
}

void MapPointsModel::_inserted(int first, int last) {
    // The old marks plus the new rows must make up the list's present count. If not, the list has
    // changed in some other way as well and the row numbers can't be applied to the marks.
    if (_pointed.size() + (last - first + 1) != _nodes.rowCount()) {
        refresh();
        return;
    }
    const Instant now = _nodes.clock().now();
    QList<MapPoint> block;
    QList<char> marks;
    marks.reserve(last - first + 1);
    for (int row = first; row <= last; ++row) {
        std::optional<MapPoint> point = _pointOf(_nodes.nodeAt(row), now);
        marks.append(point ? 1 : 0);
        if (point) block.append(std::move(*point));
    }
    // Counted before the marks go in, while they still agree with the rows of this model.
    const int at = _pointsBefore(first);
    _pointed.insert(first, marks.size(), 0);
    std::copy(marks.cbegin(), marks.cend(), _pointed.begin() + first);
    insertRowsAt(at, block);
}

void MapPointsModel::_removed(int first, int last) {
    if (_pointed.size() - (last - first + 1) != _nodes.rowCount()) {
        refresh();
        return;
    }
    const int at = _pointsBefore(first);
    // The removed nodes can no longer be read from the list, so the marks tell how many points
    // went with them. As both lists have the same order, those points form one run starting at
    // `at`.
    const int count = int(std::count(_pointed.cbegin() + first, _pointed.cbegin() + last + 1, char(1)));
    _pointed.remove(first, last - first + 1);
    removeRowsAt(at, count);
}

void MapPointsModel::_moved(int start, int end, int destination) {
    // The list moves one row at a time; anything else is taken whole.
    if (start != end || _pointed.size() != _nodes.rowCount()) {
        refresh();
        return;
    }
    const char pointed = _pointed.at(start);
    const int from = _pointsBefore(start);
    // Qt gives the destination as the row to insert before, counted with the moved row still in
    // its place. Moving row 0 to destination 3 therefore ends at row 2.
    const int to = destination > start ? destination - 1 : destination;
    _pointed.remove(start);
    _pointed.insert(to, pointed);
    // `from` was counted with the old marks, the target with the new ones. Marks 1, 1, 0, 1 with
    // row 0 moved to row 2 become 1, 0, 1, 1, so the point goes from 0 to 1. A row without a point
    // changes only the marks.
    if (pointed) moveRowTo(from, _pointsBefore(to));
}

void MapPointsModel::_changed(int first, int last) {
    if (_pointed.size() != _nodes.rowCount()) {
        refresh();
        return;
    }
    const Instant now = _nodes.clock().now();
    // Stays the row where the current node's point is or would go. It advances only past nodes
    // that have a point now: after a removal the following point has already slid into this row.
    int at = _pointsBefore(first);
    for (int row = first; row <= last; ++row) {
        const std::optional<MapPoint> point = _pointOf(_nodes.nodeAt(row), now);
        if (point && _pointed.at(row)) {
            setRowAt(at, *point);
        } else if (point) {
            _pointed[row] = 1;
            insertRowsAt(at, {*point});
        } else if (_pointed.at(row)) {
            _pointed[row] = 0;
            removeRowsAt(at, 1);
        }
        if (point) ++at;
    }
}

// Runs on the list's nodesChanged. The strict comparison matches the one that makes a point stale:
// at the deadline itself the point is still fresh. With no point waiting to turn stale,
// `_staleFrom` is the maximum and the clock causes no rebuild.
void MapPointsModel::_settle() {
    // Positions inside jamming zones change as good points age; a stale point changes by the clock.
    if (!_settings.jammerZones().isEmpty() || _nodes.clock().now() > _staleFrom) refresh();
}

QVariant MapPointsModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const MapPoint& p = rowAt(index.row());
    switch (role) {
        case NumRole:
            // Widened to a signed 64-bit number, which holds the whole range of quint32.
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

// These names are what QML delegates bind to, so a renamed one breaks its bindings. The base
// class's names are not merged in, so the display role has no name here.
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
