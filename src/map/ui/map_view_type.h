#pragma once

#include "map/mesh_map_view.h"

#include <QtQml/qqmlregistration.h>

// The map item as the QML type MeshMapView of the map module.
struct MeshMapViewForeign {
    Q_GADGET
    QML_FOREIGN(MeshMapView)
    QML_NAMED_ELEMENT(MeshMapView)
};
