#pragma once

#include "core/geo/geo.h"

#include <QList>
#include <QPointF>

// Grouping of map markers that lie close together on screen. Groups are made per whole zoom
// level (a fractional zoom counts as the next whole level up), so they stay the same while the
// camera moves within a level.

inline constexpr double markerClusterRadius = 45.0;  // pixels
// The camera shows a level's groups from just above the level below it, where distances on
// screen are up to half as long as at the level: markers group within twice the radius at the
// level, so that a marker left by itself stands at least `markerClusterRadius` from the group
// it did not join (its bubble stands on the group's first point) at every zoom of the level.
inline constexpr double markerClusterLevelRadius = 2.0 * markerClusterRadius;
inline constexpr int markerClusterMaxLevel = 17;

// The whole level whose groups a zoom shows: the zoom taken up to the next whole level.
int clusterLevel(double zoom);
// Whether markers are grouped at all at a zoom (up to level 17).
bool clustersAtZoom(double zoom);

// One group: the indices of its points in list order, the first being the one it formed
// around, and the mean of their world pixels at the group's level.
struct MarkerCluster {
    QList<int> members;
    QPointF worldCentre;
};

// Every point in exactly one group, groups in the order of their first point. A point joins
// the first earlier group whose first point is within `radius` pixels of it at `level`;
// points flagged in `alone` (same length as `points`, or empty) always stay by themselves.
QList<MarkerCluster> clusterPoints(const QList<GeoPoint>& points, int level, double radius = markerClusterRadius,
                                   const QList<bool>& alone = {});
