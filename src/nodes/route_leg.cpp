/*
 * Turns a traceroute's hops into map lines and finds the lines that the way out and the way back
 * have in common. Direction is dropped by _pairOf, which both sharedLegs and isShared must use for
 * their lookups to match.
 */
#include "nodes/route_leg.h"

#include <algorithm>

namespace {

QPair<quint32, quint32> _pairOf(const RouteLeg& leg) {
    // Legs 7 to 3 and 3 to 7 both give (3, 7).
    return {std::min(leg.from, leg.to), std::max(leg.from, leg.to)};
}

}  // namespace

QList<RouteLeg> routeLegs(const QList<RouteHop>& hops,
                          const std::function<std::optional<HopPosition>(quint32)>& positionOf) {
    QList<RouteLeg> legs;
    std::optional<QPair<quint32, HopPosition>> previous;
    int skipped = 0;
    for (const RouteHop& hop : hops) {
        const std::optional<HopPosition> position = positionOf(hop.num);
        if (!position) {
            if (previous) ++skipped;
            continue;
        }
        if (previous && previous->first != hop.num)
            legs.append(RouteLeg{previous->second, *position, previous->first, hop.num, skipped});
        // Reset at a repeated node too: placed A, unplaced X, then A and B give one leg from A to
        // B with 0 skipped.
        skipped = 0;
        previous = QPair<quint32, HopPosition>{hop.num, *position};
    }
    return legs;
}

SharedLegs sharedLegs(const QList<RouteLeg>& forward, const QList<RouteLeg>& back) {
    SharedLegs forwardPairs;
    for (const RouteLeg& leg : forward) forwardPairs.insert(_pairOf(leg));
    SharedLegs shared;
    for (const RouteLeg& leg : back) {
        if (forwardPairs.contains(_pairOf(leg))) shared.insert(_pairOf(leg));
    }
    return shared;
}

bool isShared(const RouteLeg& leg, const SharedLegs& shared) { return shared.contains(_pairOf(leg)); }
