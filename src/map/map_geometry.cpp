/*
 * Converts between latitude and longitude and the pixels of a camera's view, with world pixels at
 * the camera's zoom as the step between. Projecting takes a point's world pixel, subtracts the
 * camera centre's, turns the difference by the rotation and adds the middle of the view;
 * unprojecting undoes these steps in reverse order. The fitting and zooming functions build new
 * cameras from the same conversions. Nothing here keeps state between calls.
 */
#include "map/map_geometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double _pi = std::numbers::pi;

// With y pointing down, this matrix turns clockwise on the screen: (1, 0) turned by 90 degrees
// becomes (0, 1), from right to below. Negating the angle gives the inverse.
QPointF _rotate(const QPointF& p, double degrees) {
    if (degrees == 0.0) return p;
    const double r = degrees * _pi / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

QPointF _centre(const QSizeF& viewport) { return {viewport.width() / 2.0, viewport.height() / 2.0}; }

}  // namespace

double worldSize(double zoom) { return mapTileSize * std::exp2(zoom); }

QPointF worldPixel(double lat, double lon, double zoom) {
    const double size = worldSize(zoom);
    // At the poles the sine is 1 or -1 and the logarithm below has no finite value, so the
    // latitude is held inside the range first.
    const double clamped = std::clamp(lat, -mapMaxLatitude, mapMaxLatitude);
    const double sinLat = std::sin(clamped * _pi / 180.0);
    const double x = (lon + 180.0) / 360.0;
    const double y = 0.5 - std::log((1.0 + sinLat) / (1.0 - sinLat)) / (4.0 * _pi);
    return {x * size, y * size};
}

// Inverse of worldPixel, without clamping: at zoom 0 an x of 384 gives 1.5 * 360 - 180 = 360
// degrees, and a y of 128 gives latitude 0.
GeoPoint geoAtWorldPixel(const QPointF& pixel, double zoom) {
    const double size = worldSize(zoom);
    const double x = pixel.x() / size;
    const double y = pixel.y() / size;
    const double lon = x * 360.0 - 180.0;
    const double lat = 90.0 - 360.0 * std::atan(std::exp((y - 0.5) * 2.0 * _pi)) / _pi;
    return {lat, lon};
}

QPointF projectToScreen(const MapCamera& camera, double lat, double lon) {
    const QPointF centre = worldPixel(camera.lat, camera.lon, camera.zoom);
    const QPointF point = worldPixel(lat, lon, camera.zoom);
    return _centre(camera.viewport) + _rotate(point - centre, camera.rotation);
}

GeoPoint unprojectFromScreen(const MapCamera& camera, const QPointF& screen) {
    const QPointF centre = worldPixel(camera.lat, camera.lon, camera.zoom);
    const QPointF offset = _rotate(screen - _centre(camera.viewport), -camera.rotation);
    return geoAtWorldPixel(centre + offset, camera.zoom);
}

std::optional<MapCamera> fitBounds(const QList<GeoPoint>& points, const QSizeF& viewport, double margin,
                                   double maxZoom) {
    return fitBounds(points, viewport, QMarginsF(margin, margin, margin, margin), maxZoom);
}

std::optional<MapCamera> fitBounds(const QList<GeoPoint>& points, const QSizeF& viewport, const QMarginsF& margins,
                                   double maxZoom) {
    if (points.isEmpty()) return std::nullopt;
    const double freeWidth = viewport.width() - margins.left() - margins.right();
    const double freeHeight = viewport.height() - margins.top() - margins.bottom();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const GeoPoint& p : points) {
        // Measured at zoom 0, so that a span at any other zoom is simply this one times 2^zoom.
        const QPointF w = worldPixel(p.lat, p.lon, 0.0);
        if (first) {
            minX = maxX = w.x();
            minY = maxY = w.y();
            first = false;
        } else {
            minX = std::min(minX, w.x());
            maxX = std::max(maxX, w.x());
            minY = std::min(minY, w.y());
            maxY = std::max(maxY, w.y());
        }
    }
    MapCamera camera;
    camera.viewport = viewport;
    const double spanX = maxX - minX;
    const double spanY = maxY - minY;
    double zoom = maxZoom;
    // Points in one place have no span to divide by; they keep `maxZoom`, whatever the margins
    // leave free.
    if (spanX > 0.0 || spanY > 0.0) {
        if (freeWidth <= 0.0 || freeHeight <= 0.0) return std::nullopt;
        // A span of 64 pixels at zoom 0 in 512 free pixels gives log2(8) = 3. The tighter of the
        // two directions decides.
        if (spanX > 0.0) zoom = std::min(zoom, std::log2(freeWidth / spanX));
        if (spanY > 0.0) zoom = std::min(zoom, std::log2(freeHeight / spanY));
    }
    camera.zoom = zoom;
    // The view's centre lies half the difference of the opposite margins away from the middle of
    // its free part.
    const double scale = std::exp2(zoom);
    // Divided by the scale because the centre is still in zoom 0 pixels: a right margin 100 wider
    // than the left at zoom 1 moves the centre 25 pixels east, which shows the points 50 screen
    // pixels further left.
    const QPointF shift((margins.right() - margins.left()) / 2.0 / scale,
                        (margins.bottom() - margins.top()) / 2.0 / scale);
    const GeoPoint centre = geoAtWorldPixel(QPointF((minX + maxX) / 2.0, (minY + maxY) / 2.0) + shift, 0.0);
    camera.lat = centre.lat;
    camera.lon = centre.lon;
    return camera;
}

MapCamera zoomAbout(const MapCamera& camera, double newZoom, const QPointF& screenAnchor) {
    const GeoPoint anchor = unprojectFromScreen(camera, screenAnchor);
    MapCamera next = camera;
    next.zoom = newZoom;
    // Keep the anchor under the same screen point: move the centre by the anchor's offset.
    const QPointF anchorWorld = worldPixel(anchor.lat, anchor.lon, newZoom);
    // The anchor's distance from the view's middle is in screen pixels, so it is the same at both
    // zooms; only the rotation has to be taken out before it is subtracted in world pixels.
    const QPointF offset = _rotate(screenAnchor - _centre(camera.viewport), -camera.rotation);
    const GeoPoint centre = geoAtWorldPixel(anchorWorld - offset, newZoom);
    next.lat = centre.lat;
    next.lon = centre.lon;
    return next;
}

double normalizedRotation(double degrees) {
    double r = std::fmod(degrees, 360.0);
    // fmod keeps the sign, so -90 arrives here as -90 and becomes 270. A tiny negative remainder
    // can round to exactly 360 in this sum, which the next line turns into 0.
    if (r < 0.0) r += 360.0;
    if (r >= 360.0) r = 0.0;
    return r;
}
