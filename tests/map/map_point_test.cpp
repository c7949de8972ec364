/*
 * Checks how nodes become map points and what is then done with them. Nodes with chosen fields go
 * through mapPoints, which drops those without a position and works out labels and flags for a
 * given instant; the overlap and search tests feed the resulting list onward and compare the node
 * numbers found, order included. The circle test stands apart and checks pure geometry.
 */
#include "map/map_point.h"
#include "nodes/node_rows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Heard exactly at testNow, so a test sets the node's age by moving the instant it passes to
// mapPoints.
Node _placed(qint64 num, double lat, double lon) {
    Node node = testNode(num);
    node.latitude = lat;
    node.longitude = lon;
    node.lastHeard = testNow;
    return node;
}

TEST(MapPoints, LabelsAndFlags) {
    Node plain = _placed(0x1234abcd, 55.0, 37.0);
    // Without names the labels come from the number in hex: the last four digits for the short
    // one, "!" and all eight for the long one.
    plain.shortName.clear();
    plain.longName.clear();
    Node favourite = _placed(2, 56.0, 38.0);
    favourite.isFavorite = true;
    // Not on the radio, which is what makes the point mirrorOnly below.
    favourite.onRadio = false;
    Node withoutPosition = testNode(3);
    Node corrected = testNode(4);
    // Only the mirror coordinates are set, and they are enough to give this node a point.
    corrected.mirrorLat = 57.0;
    corrected.mirrorLon = 39.0;
    corrected.mirrorCorrected = true;

    const QList<MapPoint> points =
        mapPoints({plain, favourite, withoutPosition, corrected}, true, 2u, JammerZones(), testInstant());
    // Four nodes give three points, as the one without a position is left out. ASSERT stops here,
    // since the lines below index up to points[2].
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].num, 0x1234abcdu);
    EXPECT_EQ(points[0].shortName, QStringLiteral("abcd"));
    EXPECT_EQ(points[0].longName, QStringLiteral("!1234abcd"));
    EXPECT_EQ(points[0].lat, 55.0);
    EXPECT_EQ(points[0].lon, 37.0);
    EXPECT_FALSE(points[0].own);
    EXPECT_FALSE(points[0].mirrorOnly);

    EXPECT_EQ(points[1].shortName, QStringLiteral("N2"));
    EXPECT_EQ(points[1].longName, QStringLiteral("Node 2"));
    EXPECT_TRUE(points[1].own);
    EXPECT_TRUE(points[1].favorite);
    EXPECT_TRUE(points[1].mirrorOnly);

    EXPECT_EQ(points[2].num, 4u);
    EXPECT_TRUE(points[2].corrected);
    EXPECT_TRUE(points[2].stale);  // never heard
    // The zones passed in are empty, so no position can be marked.
    EXPECT_FALSE(points[2].spoofed);

    // Short ids keep their leading zeros.
    Node small = _placed(0x2a, 1, 1);
    small.shortName.clear();
    EXPECT_EQ(mapPoints({small}, false, std::nullopt, {}, testInstant())[0].shortName, QStringLiteral("002a"));

    // A spoofed position is marked.
    const JammerZones zones({{54, 56, 36, 38}}, std::nullopt, std::nullopt, false);
    // The node at 55, 37 lies inside the zone of latitudes 54 to 56 and longitudes 36 to 38.
    EXPECT_TRUE(mapPoints({plain}, false, std::nullopt, zones, testInstant())[0].spoofed);
}

TEST(MapPoints, Staleness) {
    const Node node = _placed(1, 55, 37);
    struct Case {
        // Microseconds, so that the row one step past the limit can be written: exactly 2 h is
        // still fresh, 2 h + 1 us is stale. The -1 h row is a node heard in the future, which
        // counts as fresh.
        std::chrono::microseconds age;
        bool stale;
    };
    const Case cases[] = {{0s, false}, {-1h, false}, {2h, false}, {2h + 1us, true}, {30h, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(mapPoints({node}, false, std::nullopt, {}, testInstant() + c.age)[0].stale, c.stale) << c.age.count();
        // The own node is never stale.
        EXPECT_FALSE(mapPoints({node}, false, 1u, {}, testInstant() + c.age)[0].stale);
    }
}

TEST(MapPoints, Circle) {
    const QList<GeoPoint> circle = circlePoints(55.75, 37.62, 100);
    // 128 steps of 2.8125° plus the first point again to close the ring; index 32 is therefore the
    // quarter turn, 90°.
    ASSERT_EQ(circle.size(), 129);
    EXPECT_EQ(circle.first(), circle.last());
    for (const GeoPoint& point : circle) EXPECT_NEAR(distanceKm(GeoPoint{55.75, 37.62}, point), 100.0, 0.01);
    // The first point lies due north of the centre, a quarter turn later due east.
    EXPECT_NEAR(circle[0].lon, 37.62, 1e-9);
    EXPECT_GT(circle[0].lat, 55.75);
    // The tolerance is needed: on a sphere the point 100 km due east of here lies about 0.01°
    // south of the centre's latitude.
    EXPECT_NEAR(circle[32].lat, 55.75, 0.1);
    EXPECT_GT(circle[32].lon, 37.62);

    // Longitudes are not wrapped near the antimeridian.
    const QList<GeoPoint> wide = circlePoints(0, 179.5, 200);
    // 200 km on the equator is about 1.8°, so the eastern point is near 181.3 and must not jump to
    // -178.7.
    EXPECT_GT(wide[32].lon, 180.0);
}

// Keeps the order of the points, so the comparisons below check order as well as membership.
QList<quint32> _nums(const QList<MapPoint>& points) {
    QList<quint32> nums;
    for (const MapPoint& p : points) nums.append(p.num);
    return nums;
}

TEST(MapPoints, Overlapping) {
    QList<MapPoint> points =
        mapPoints({_placed(1, 0, 0.5), _placed(2, 0, 0.4), _placed(3, 0, 25), _placed(4, 0, 20.5), _placed(5, 3, 40)},
                  false, std::nullopt, {}, testInstant());
    // Screen x is the longitude, y the latitude; the tapped point is the one at 20.5.
    const auto project = [](const MapPoint& p) { return QPointF(p.lon, p.lat); };
    // Exactly the radius away is near; 20.1 away is not; (19.5, 3) is 19.73 away.
    EXPECT_EQ(_nums(overlappingPoints(points, points[3], project, 20)), (QList<quint32>{1, 3, 4, 5}));
    EXPECT_EQ(_nums(overlappingPoints(points, points[3], project, 1)), (QList<quint32>{4}));

    // The tapped node is always among them, even when drawn elsewhere.
    MapPoint moved = points[3];
    // The list still holds the node at 20.5, 79.5 away from the tapped place, so distance alone
    // would find nothing.
    moved.lon = 100;
    EXPECT_EQ(_nums(overlappingPoints(points, moved, project, 20)), (QList<quint32>{4}));
}

TEST(MapPoints, Search) {
    Node alpha = _placed(0x00c0ffee, 1, 1);
    alpha.longName = QStringLiteral("Маяк Север");
    alpha.shortName = QStringLiteral("MAYK");
    // Its labels become "beef" and "!deadbeef", which is what the queries below can match.
    Node beta = _placed(0xdeadbeef, 2, 2);
    beta.longName.clear();
    beta.shortName.clear();
    const QList<MapPoint> points = mapPoints({alpha, beta}, false, std::nullopt, {}, testInstant());

    struct Case {
        const char* query;
        QList<quint32> found;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"север", {0x00c0ffee}},
        {" МАЯК ", {0x00c0ffee}},
        {"mayk", {0x00c0ffee}},
        {"!00c0", {0x00c0ffee}},
        {"BEEF", {0xdeadbeef}},  // the short name falls back to the id's last digits
        {"!", {0x00c0ffee, 0xdeadbeef}},
        {"юг", {}},
    };
    // Blank queries find nothing rather than everything, blanks around a query are dropped, and
    // case is ignored in Cyrillic too. The query "!" finds the first node by its id, since neither
    // of its names contains that sign.
    for (const Case& c : cases) EXPECT_EQ(_nums(searchPoints(points, QString::fromUtf8(c.query))), c.found) << c.query;
}

}  // namespace
