#include "map/map_geometry.h"
#include "map/map_clusters.h"
#include "map/map_point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

MapCamera camera(double lat, double lon, double zoom, double rotation, QSizeF size = {800, 600}) {
    MapCamera c;
    c.lat = lat;
    c.lon = lon;
    c.zoom = zoom;
    c.rotation = rotation;
    c.viewport = size;
    return c;
}

TEST(MapGeometry, ProjectAndUnprojectRoundTripAtFractionalZoomAndRotation) {
    struct Case {
        MapCamera cam;
        GeoPoint point;
    };
    const Case cases[] = {
        {camera(59.94, 30.31, 9.0, 0.0), {59.95, 30.4}},       {camera(59.94, 30.31, 9.37, 0.0), {59.5, 29.9}},
        {camera(59.94, 30.31, 12.81, 33.3), {59.941, 30.305}}, {camera(-33.86, 151.2, 4.5, 271.0), {-35.0, 149.0}},
        {camera(0.0, 179.9, 7.25, -45.0), {0.1, -179.95}},     {camera(84.0, -10.0, 17.5, 180.0), {84.0001, -10.0002}},
    };
    for (const Case& c : cases) {
        const QPointF screen = projectToScreen(c.cam, c.point.lat, c.point.lon);
        const GeoPoint back = unprojectFromScreen(c.cam, screen);
        EXPECT_NEAR(back.lat, c.point.lat, 1e-9) << c.cam.zoom << " " << c.cam.rotation;
        // Longitudes may come back a whole turn away across the date line.
        EXPECT_NEAR(std::remainder(back.lon - c.point.lon, 360.0), 0.0, 1e-9) << c.cam.zoom;
        // And a screen point survives the trip the other way.
        const GeoPoint geo = unprojectFromScreen(c.cam, {123.25, 456.5});
        const QPointF again = projectToScreen(c.cam, geo.lat, geo.lon);
        EXPECT_NEAR(again.x(), 123.25, 1e-6);
        EXPECT_NEAR(again.y(), 456.5, 1e-6);
    }
}

TEST(MapGeometry, CentreIsTheMiddleAndRotationTurnsClockwise) {
    const MapCamera c = camera(59.94, 30.31, 10.0, 90.0);
    const QPointF centre = projectToScreen(c, 59.94, 30.31);
    EXPECT_NEAR(centre.x(), 400.0, 1e-9);
    EXPECT_NEAR(centre.y(), 300.0, 1e-9);
    // East of the centre is below it once the map is turned by 90°.
    const QPointF east = projectToScreen(c, 59.94, 30.41);
    EXPECT_NEAR(east.x(), 400.0, 1e-6);
    EXPECT_GT(east.y(), 300.0);
    // One level up doubles every distance.
    MapCamera flat = camera(59.94, 30.31, 10.0, 0.0);
    const double d10 = projectToScreen(flat, 59.94, 30.41).x() - 400.0;
    flat.zoom = 11.0;
    EXPECT_NEAR(projectToScreen(flat, 59.94, 30.41).x() - 400.0, 2 * d10, 1e-9);
}

TEST(MapGeometry, FitBoundsKeepsTheMarginAndTheCap) {
    const QSizeF view(800, 600);
    const QList<GeoPoint> points = {{59.0, 30.0}, {60.0, 31.0}};
    const auto fitted = fitBounds(points, view, 48.0, 15.0);
    ASSERT_TRUE(fitted);
    EXPECT_LT(fitted->zoom, 15.0);
    // The tighter side ends exactly at the margin, the other within it.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const GeoPoint& p : points) {
        const QPointF s = projectToScreen(*fitted, p.lat, p.lon);
        minX = std::min(minX, s.x());
        maxX = std::max(maxX, s.x());
        minY = std::min(minY, s.y());
        maxY = std::max(maxY, s.y());
    }
    EXPECT_GE(minX, 48.0 - 1e-6);
    EXPECT_LE(maxX, 800.0 - 48.0 + 1e-6);
    EXPECT_GE(minY, 48.0 - 1e-6);
    EXPECT_LE(maxY, 600.0 - 48.0 + 1e-6);
    EXPECT_NEAR(std::min(minY, minX), 48.0, 1e-6);

    // Two points a few metres apart would need zoom 22: the cap holds.
    const auto close = fitBounds({{59.94, 30.31}, {59.94001, 30.31001}}, view, 48.0, 15.0);
    ASSERT_TRUE(close);
    EXPECT_DOUBLE_EQ(close->zoom, 15.0);
    EXPECT_NEAR(close->lat, 59.940005, 1e-6);

    // One point, or all in one place: that point at the cap.
    const auto one = fitBounds({{10.0, 20.0}, {10.0, 20.0}}, view, 40.0, 12.0);
    ASSERT_TRUE(one);
    EXPECT_DOUBLE_EQ(one->zoom, 12.0);
    EXPECT_NEAR(one->lat, 10.0, 1e-9);

    EXPECT_FALSE(fitBounds({}, view, 48.0, 15.0));
    EXPECT_FALSE(fitBounds(points, QSizeF(90, 90), 48.0, 15.0));
}

TEST(MapGeometry, ZoomAboutKeepsTheAnchorInPlace) {
    const MapCamera c = camera(59.94, 30.31, 9.3, 20.0);
    const QPointF anchor(600, 150);
    const GeoPoint under = unprojectFromScreen(c, anchor);
    const MapCamera zoomed = zoomAbout(c, 11.7, anchor);
    const QPointF after = projectToScreen(zoomed, under.lat, under.lon);
    EXPECT_NEAR(after.x(), anchor.x(), 1e-6);
    EXPECT_NEAR(after.y(), anchor.y(), 1e-6);
    EXPECT_DOUBLE_EQ(zoomed.zoom, 11.7);
}

TEST(MapGeometry, RotationNormalised) {
    EXPECT_DOUBLE_EQ(normalizedRotation(0.0), 0.0);
    EXPECT_DOUBLE_EQ(normalizedRotation(360.0), 0.0);
    EXPECT_DOUBLE_EQ(normalizedRotation(-90.0), 270.0);
    EXPECT_DOUBLE_EQ(normalizedRotation(725.0), 5.0);
}

// Two points `pixels` apart east–west at a whole level.
QList<GeoPoint> pairApart(double pixels, int level) {
    const QPointF a = worldPixel(59.94, 30.31, level);
    const GeoPoint b = geoAtWorldPixel(a + QPointF(pixels, 0), level);
    return {{59.94, 30.31}, b};
}

TEST(MapClusters, GroupsFormUpToLevel17) {
    EXPECT_EQ(clusterLevel(16.2), 17);
    EXPECT_EQ(clusterLevel(17.0), 17);
    EXPECT_EQ(clusterLevel(17.5), 18);
    EXPECT_TRUE(clustersAtZoom(17.0));
    EXPECT_TRUE(clustersAtZoom(16.01));
    EXPECT_FALSE(clustersAtZoom(17.5));
    EXPECT_FALSE(clustersAtZoom(17.01));

    // 30 px apart at level 17 is one group; 60 px apart stays two.
    EXPECT_EQ(clusterPoints(pairApart(30, 17), 17).size(), 1);
    EXPECT_EQ(clusterPoints(pairApart(60, 17), 17).size(), 2);
    // At 16.4 the groups of level 17 are shown, not those of 16.
    EXPECT_EQ(clusterPoints(pairApart(60, 17), clusterLevel(16.4)).size(), 2);
}

TEST(MapClusters, MembersCentreAndPointsKeptAlone) {
    QList<GeoPoint> points = pairApart(10, 12);
    points.append(pairApart(200, 12).last());  // far away
    points.append(pairApart(20, 12).last());   // joins the first group
    const QList<MarkerCluster> groups = clusterPoints(points, 12);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].members, (QList<int>{0, 1, 3}));
    EXPECT_EQ(groups[1].members, (QList<int>{2}));
    const QPointF first = worldPixel(points[0].lat, points[0].lon, 12);
    EXPECT_NEAR(groups[0].worldCentre.x(), first.x() + 10.0, 1e-6);

    // A point kept alone (the highlighted node) is never hidden in a group.
    const QList<MarkerCluster> apart = clusterPoints(points, 12, markerClusterRadius, {false, true, false, false});
    ASSERT_EQ(apart.size(), 3);
    EXPECT_EQ(apart[0].members, (QList<int>{0, 3}));
    EXPECT_EQ(apart[1].members, (QList<int>{1}));
}

TEST(MapClusters, OverlapOfTappedMarkers) {
    // 15 px apart the tap finds both; 25 px apart only the tapped one.
    const MapCamera c = camera(59.94, 30.31, 14.0, 0.0);
    for (const auto& [pixels, expected] : {std::pair{15.0, 2}, std::pair{25.0, 1}}) {
        const QPointF a = projectToScreen(c, 59.94, 30.31);
        const GeoPoint b = unprojectFromScreen(c, a + QPointF(0, pixels));
        MapPoint p1;
        p1.num = 1;
        p1.lat = 59.94;
        p1.lon = 30.31;
        MapPoint p2 = p1;
        p2.num = 2;
        p2.lat = b.lat;
        p2.lon = b.lon;
        const auto found = overlappingPoints(
            {p1, p2}, p2, [&](const MapPoint& p) { return projectToScreen(c, p.lat, p.lon); }, 20.0);
        EXPECT_EQ(found.size(), expected) << pixels;
    }
}

}  // namespace
