#pragma once

#include "core/geo/geo.h"

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

#include <optional>

// Web-Mercator geometry of the map views. World pixels are the pixels of the whole world drawn
// at a zoom (256 · 2^zoom on a side, x east from 180° W, y south from 85.05° N); screen
// pixels are the view's own, the camera's centre in the middle of the view, the world turned
// clockwise by the camera's rotation about that centre.

inline constexpr double mapTileSize = 256.0;
inline constexpr double mapMaxLatitude = 85.05112877980659;

// Where the view looks: centre, fractional zoom and rotation (degrees, clockwise).
struct MapCamera {
    double lat = 0.0;
    double lon = 0.0;
    double zoom = 0.0;
    double rotation = 0.0;
    QSizeF viewport;

    bool operator==(const MapCamera&) const = default;
};

// Size of the world in pixels at a zoom.
double worldSize(double zoom);
// A point's world pixel at a zoom (latitudes beyond ±85.05° are held at the edge).
QPointF worldPixel(double lat, double lon, double zoom);
// The point at a world pixel; longitudes outside ±180 are kept (a view may cross the date line).
GeoPoint geoAtWorldPixel(const QPointF& pixel, double zoom);

// A point's position in the view, and back.
QPointF projectToScreen(const MapCamera& camera, double lat, double lon);
GeoPoint unprojectFromScreen(const MapCamera& camera, const QPointF& screen);

// The camera that shows every point with `margin` pixels free on each side of the (unrotated)
// view, at most at `maxZoom`; none for an empty list or a view too small for the margins.
// One point (or points all in one place) gives that point at `maxZoom`.
std::optional<MapCamera> fitBounds(const QList<GeoPoint>& points, const QSizeF& viewport, double margin,
                                   double maxZoom);
// The same with margins of their own on each side (room kept clear for the controls over the
// map): the points' middle stands in the middle of the free part of the view.
std::optional<MapCamera> fitBounds(const QList<GeoPoint>& points, const QSizeF& viewport, const QMarginsF& margins,
                                   double maxZoom);

// The camera zoomed by `factor` (2 for one level in) about a screen point that stays put.
MapCamera zoomAbout(const MapCamera& camera, double newZoom, const QPointF& screenAnchor);

// The rotation reduced to 0 <= r < 360.
double normalizedRotation(double degrees);
