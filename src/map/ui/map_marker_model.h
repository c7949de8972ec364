#pragma once

#include "map/map_geometry.h"
#include "map/map_point.h"
#include "store/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

// One marker of the map page: a node by itself or a group of nodes close together on screen.
struct MapMarker {
    qint64 key = 0;  // the node number; a group: −1 − the number of its first node
    QPointF world;   // world pixel at zoom 0
    QList<quint32> members;
    MapPoint point;  // the node (a group: its first node)
    bool highlighted = false;

    bool operator==(const MapMarker&) const = default;
};

// The markers of the map page, grouped per whole zoom level while grouping is on, with their
// positions in the view following the camera: a camera move only tells the views that x and y
// changed; the groups are made again when the points, the grouping, the highlighted node or
// the whole level change.
class MapMarkerModel : public KeyedListModel<MapMarker, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the map page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        XRole = Qt::UserRole + 1,
        YRole,
        IsClusterRole,
        CountRole,
        NumRole,
        ShortNameRole,
        LongNameRole,
        OwnRole,
        FavoriteRole,
        StaleRole,
        HighlightedRole,
        RingRole,
        RingWidthRole,
        ToolTipRole,
    };
    Q_ENUM(Role)

    explicit MapMarkerModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    void setPoints(const QList<MapPoint>& points);
    void setClustering(bool on);
    void setHighlighted(std::optional<quint32> num);
    void setCamera(const MapCamera& camera);
    const MapCamera& camera() const { return _camera; }

    // Where a marker stands in the view.
    QPointF screenPosition(int row) const;
    // The points of a marker (a group's members in point order).
    QList<MapPoint> pointsOf(int row) const;

signals:
    void countChanged();

protected:
    qint64 keyOf(const MapMarker& row) const override { return row.key; }

private:
    void _regroup();

    QList<MapPoint> _points;
    bool _clustering = true;
    std::optional<quint32> _highlighted;
    MapCamera _camera;
    int _groupedLevel = -1;  // the level of the groups; -1: every marker by itself
    QPointF _centreWorld;    // the camera's centre at zoom 0
    double _scale = 1.0;     // 2^zoom
    double _cos = 1.0;
    double _sin = 0.0;
};

// The ring of a node's marker, first match wins: "highlighted", "own", "favorite", "spoofed",
// "corrected", else "plain"; 3 px wide except for "plain" (2 px).
QString markerRing(const MapPoint& point, bool highlighted);
// The long name, then "(зеркало)", "· скорректировано" and "· вероятно, подменённая точка"
// where they apply, separated by blanks.
QString markerToolTip(const MapPoint& point);
