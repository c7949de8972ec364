#pragma once

#include "core/geo/geo.h"

#include <QList>
#include <QPointF>

// Grouping of map markers that lie close together on screen. Groups are made per whole zoom
// level (a fractional zoom counts as the next whole level up), so they stay the same while the
// camera moves within a level.

// Markers group within this distance of each other at the whole level; zooms just above the
// level below show the same groups, with distances up to half as long on screen.
inline constexpr double markerClusterRadius = 45.0;  // pixels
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
