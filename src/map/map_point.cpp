/*
 * Turns nodes into the points the map draws and answers questions about those points. The position
 * comes from nodePosition, and a node without one yields no point, so a list of points can be
 * shorter than its list of nodes but keeps its order. The tap and text searches filter such a list
 * without reordering it. The circle outline is computed on a sphere, independently of the points.
 */
#include "map/map_point.h"

#include "core/proto/node_id.h"
#include "nodes/displayed_position.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

constexpr double _earthRadiusKm = 6371.0;
constexpr int _circleSteps = 128;

double _radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double _degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

std::optional<MapPoint> mapPoint(const Node& node, bool correction, std::optional<quint32> own,
                                 const JammerZones& zones, Instant now) {
    const std::optional<DisplayedPosition> position = nodePosition(node, correction, zones, now);
    if (!position) return std::nullopt;
    const quint32 num = static_cast<quint32>(node.num);
    MapPoint point;
    point.num = num;
    point.lat = position->lat;
    point.lon = position->lon;
    // The id text only where a name is missing: most nodes have both, and the points are made
    // again for every change of any node.
    point.shortName = node.shortName.isEmpty() ? nodeIdString(num).right(4) : node.shortName;
    point.longName = node.longName.isEmpty() ? nodeIdString(num) : node.longName;
    // False while the own node is unknown. Set before `stale`, which reads it.
    point.own = own && *own == num;
    point.favorite = node.isFavorite;
    // Strictly more than the limit: a node heard exactly two hours ago is still fresh.
    // MapPointsModel compares its deadline the same way, so the two must change together.
    point.stale = !point.own && (!node.lastHeard || now - instantOf(*node.lastHeard) > mapPointStaleAfter);
    point.mirrorOnly = !node.onRadio;
    point.corrected = position->corrected;
    point.spoofed = position->spoofed;
    return point;
}

QList<MapPoint> mapPoints(const QList<Node>& nodes, bool correction, std::optional<quint32> own,
                          const JammerZones& zones, Instant now) {
    QList<MapPoint> points;
    points.reserve(nodes.size());
    for (const Node& node : nodes)
        if (std::optional<MapPoint> point = mapPoint(node, correction, own, zones, now)) points.append(*point);
    return points;
}

// Walks the bearings clockwise from north and finds the point at angular distance `d` on each.
// About 111.2 km is 0.01745 radians, or one degree, so around latitude 0 the first point lies at
// latitude 1 and the one at step 32 a degree east.
QList<GeoPoint> circlePoints(double lat, double lon, double km) {
    const double d = km / _earthRadiusKm;
    const double phi1 = _radians(lat);
    const double lambda1 = _radians(lon);
    QList<GeoPoint> points;
    points.reserve(_circleSteps + 1);
    for (int i = 0; i <= _circleSteps; ++i) {
        // The last angle is the first one again, so the outline closes exactly.
        const double theta = (i % _circleSteps) * 2.0 * std::numbers::pi / _circleSteps;
        const double phi = std::asin(std::sin(phi1) * std::cos(d) + std::cos(phi1) * std::sin(d) * std::cos(theta));
        // The offset is added to the centre's longitude unreduced, so a circle across the date
        // line stays one connected outline with longitudes beyond 180.
        const double lambda = lambda1 + std::atan2(std::sin(theta) * std::sin(d) * std::cos(phi1),
                                                   std::cos(d) - std::sin(phi1) * std::sin(phi));
        points.append(GeoPoint{_degrees(phi), _degrees(lambda)});
    }
    return points;
}

QList<MapPoint> overlappingPoints(const QList<MapPoint>& points, const MapPoint& tapped,
                                  const std::function<QPointF(const MapPoint&)>& project, double radius) {
    const QPointF centre = project(tapped);
    QList<MapPoint> near;
    for (const MapPoint& point : points) {
        // Matched by number and not by distance, so the tapped node is included even if its entry
        // in the list has moved since `tapped` was taken. It is the list's entry that is returned.
        if (point.num == tapped.num) {
            near.append(point);
            continue;
        }
        const QPointF delta = project(point) - centre;
        // Comparing squares spares the root; a point exactly at `radius` counts as near.
        if (delta.x() * delta.x() + delta.y() * delta.y() <= radius * radius) near.append(point);
    }
    return near;
}

QList<MapPoint> searchPoints(const QList<MapPoint>& points, const QString& query) {
    const QString needle = query.trimmed().toLower();
    // Every string contains the empty one, so without this a blank query would match all points.
    if (needle.isEmpty()) return {};
    QList<MapPoint> found;
    for (const MapPoint& point : points) {
        if (point.longName.toLower().contains(needle) || point.shortName.toLower().contains(needle) ||
            nodeIdString(point.num).contains(needle))
            found.append(point);
    }
    return found;
}
