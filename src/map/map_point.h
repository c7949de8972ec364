#pragma once

#include "core/geo/geo.h"
#include "nodes/instant.h"
#include "nodes/jammer_zones.h"
#include "store/tables/node.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// How long after it was last heard a node's point is stale.
inline constexpr std::chrono::hours mapPointStaleAfter{2};

// One node on the map; immutable.
struct MapPoint {
    quint32 num = 0;
    double lat = 0.0;  // the displayed position
    double lon = 0.0;
    QString shortName;  // the node's short name, or the last 4 hexadecimal digits of its id
    QString longName;   // the node's long name, or its node id ("!" + 8 hexadecimal digits)
    bool own = false;   // the radio's own node
    bool favorite = false;
    bool stale = false;       // not the own node, and never heard or heard more than 2 hours ago
    bool mirrorOnly = false;  // not heard on the radio
    bool corrected = false;
    bool spoofed = false;

    bool operator==(const MapPoint&) const = default;
};

// The map point of a node; none when it has no displayed position.
std::optional<MapPoint> mapPoint(const Node& node, bool correction, std::optional<quint32> own,
                                 const JammerZones& zones, Instant now);

// The map points of the nodes that have a displayed position, in the order of the nodes.
QList<MapPoint> mapPoints(const QList<Node>& nodes, bool correction, std::optional<quint32> own,
                          const JammerZones& zones, Instant now);

// A circle of `km` around a centre as 129 points (the last repeats the first), longitude not
// wrapped: the outline of the node area.
QList<GeoPoint> circlePoints(double lat, double lon, double km);

// The points drawn under a tap: the tapped node itself and every point whose screen position
// (by `project`) lies within `radius` of the tapped one, in list order.
QList<MapPoint> overlappingPoints(const QList<MapPoint>& points, const MapPoint& tapped,
                                  const std::function<QPointF(const MapPoint&)>& project, double radius);

// The points whose long name, short name (case-insensitive) or node id contains the trimmed
// query; nothing for a blank query.
QList<MapPoint> searchPoints(const QList<MapPoint>& points, const QString& query);
