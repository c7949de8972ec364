#pragma once

#include "map/map_point.h"
#include "store/keyed_list_model.h"

class LiveSources;
class NodeListModel;
class NodeSettings;

// The nodes on the map: the map points of the nodes the node list shows (the same filter, area
// and preset rule) that have a displayed position, under the position rules, aged by the node
// list's clock. Empty while the node list has no rows.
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
    LiveSources& _sources;
    NodeListModel& _nodes;
    NodeSettings& _settings;
};
