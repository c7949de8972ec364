#pragma once

#include "nodes/route_hop.h"

#include <QList>
#include <QPair>
#include <QSet>

#include <functional>
#include <optional>

// Where the route map places a node, as the caller knows it.
struct HopPosition {
    bool approx = false;  // the position is an estimate
    double lat = 0.0;
    double lon = 0.0;

    bool operator==(const HopPosition&) const = default;
};

// A line of the route map between two placed hops, with the number of hops between them that
// have no position.
struct RouteLeg {
    HopPosition a;
    HopPosition b;
    quint32 from = 0;
    quint32 to = 0;
    int skipped = 0;

    bool operator==(const RouteLeg&) const = default;
};

// Unordered node pairs, each as (smaller number, larger number).
using SharedLegs = QSet<QPair<quint32, quint32>>;

// The legs between consecutive placed hops, in route order. Hops without a position between two
// placed ones are counted in `skipped`; those before the first placed hop are not counted; the
// same node twice in a row gives no leg.
QList<RouteLeg> routeLegs(const QList<RouteHop>& hops,
                          const std::function<std::optional<HopPosition>(quint32)>& positionOf);

// The node pairs of the back legs that the forward legs also use (in either direction).
SharedLegs sharedLegs(const QList<RouteLeg>& forward, const QList<RouteLeg>& back);

// Whether the leg's node pair is among the shared ones.
bool isShared(const RouteLeg& leg, const SharedLegs& shared);
