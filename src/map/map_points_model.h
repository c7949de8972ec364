#pragma once

#include "map/map_point.h"
#include "nodes/instant.h"
#include "store/keyed_list_model.h"

#include <optional>

class LiveSources;
class NodeListModel;
class NodeSettings;

// The nodes on the map: the map points of the nodes the node list shows (the same filter, area
// and preset rule) that have a displayed position, under the position rules, aged by the node
// list's clock. Empty while the node list has no rows.
//
// The list's row changes are followed one by one: only the rows the list inserts, removes, moves
// or changes are made points again. What the clock changes without a change of the list (a point
// turning stale, a position inside jamming zones giving way to another) makes all the points again
// once the list has applied a change; so does a change of the position rules or the own node.
class MapPointsModel : public KeyedListModel<MapPoint, quint32> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NumRole = Qt::UserRole + 1,
        LatitudeRole,
        LongitudeRole,
        ShortNameRole,
        LongNameRole,
        OwnRole,
        FavoriteRole,
        StaleRole,
        MirrorOnlyRole,
        CorrectedRole,
        SpoofedRole,
    };
    Q_ENUM(Role)

    MapPointsModel(LiveSources& sources, NodeListModel& nodes, NodeSettings& settings, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    void refresh();

signals:
    void countChanged();

protected:
    quint32 keyOf(const MapPoint& row) const override { return row.num; }

private:
    // The list's rows from `first` to `last` (inclusive) came, went, moved or changed.
    void _inserted(int first, int last);
    void _removed(int first, int last);
    void _moved(int start, int end, int destination);
    void _changed(int first, int last);
    // The list applied a change: the points are made again all when the clock may show one of
    // the others differently.
    void _settle();
    std::optional<MapPoint> _pointOf(const Node& node, Instant now);
    // How many of the list's rows before that one have a point: the point's row.
    int _pointsBefore(int listRow) const;

    LiveSources& _sources;
    NodeListModel& _nodes;
    NodeSettings& _settings;
    // For each row of the list, whether it has a point.
    QList<char> _pointed;
    // The earliest instant at which a point not stale now turns stale.
    Instant _staleFrom = Instant::max();
};
