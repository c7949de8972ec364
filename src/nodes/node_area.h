#pragma once

#include "core/geo/geo.h"

// The node area: only nodes whose displayed position lies within the radius of the centre.
struct NodeArea {
    GeoPoint center;
    double radiusKm = 100.0;

    bool operator==(const NodeArea&) const = default;
};
