#pragma once

#include "map/map_geometry.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>

// Where the world's points stand in a map's view: its camera (centre, zoom, rotation) and its
// size as they are now. The map's `projection` changes once per move of the camera or change of
// the view's size, so an item above the map that binds to what it gives follows the map:
//   x: map.projection.project(node.latitude, node.longitude).x
class MapProjection {
    Q_GADGET
    QML_VALUE_TYPE(mapProjection)

public:
    MapProjection() = default;
    explicit MapProjection(const MapCamera& camera) : _camera(camera) {}

    // A point's position in the view.
    Q_INVOKABLE QPointF project(double lat, double lon) const;

    const MapCamera& camera() const { return _camera; }
    bool operator==(const MapProjection& other) const = default;

private:
    MapCamera _camera;
};
