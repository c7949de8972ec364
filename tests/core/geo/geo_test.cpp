#include "core/geo/geo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double _nan = std::numeric_limits<double>::quiet_NaN();

struct DistanceCase {
    GeoPoint a;
    GeoPoint b;
    double km;
    double tolerance;
};

TEST(GeoDistance, KnownDistances) {
    const DistanceCase cases[] = {
        {{0, 0}, {0, 0}, 0.0, 0.0},
        {{55.75, 37.6}, {55.75, 37.6}, 0.0, 0.0},
        {{0, 0}, {0, 1}, 111.195, 0.001},
        {{0, 0}, {1, 0}, 111.195, 0.001},
        // Half the circumference: the clamp keeps the arcsine defined.
        {{0, 0}, {0, 180}, 20015.1, 0.1},
        {{90, 0}, {-90, 0}, 20015.1, 0.1},
        // Moscow to Saint Petersburg.
        {{55.7558, 37.6173}, {59.9386, 30.3141}, 634.4, 0.5},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.lat << "," << c.a.lon << " -> " << c.b.lat << "," << c.b.lon);
        const double km = distanceKm(c.a, c.b);
        EXPECT_NEAR(km, c.km, c.tolerance);
        EXPECT_DOUBLE_EQ(km, distanceKm(c.b, c.a));
    }
}

TEST(GeoDistance, NotANumberCoordinateGivesNotANumber) {
    // Callers treat a distance that is not a number as "not near"; the clamp must not
    // turn it into half the circumference.
    EXPECT_TRUE(std::isnan(distanceKm({_nan, 0}, {0, 0})));
    EXPECT_TRUE(std::isnan(distanceKm({0, 0}, {0, _nan})));
}

TEST(GeoBearing, CompassDirectionsAndRange) {
    struct Case {
        GeoPoint to;
        double bearing;
    };
    const Case cases[] = {
        {{1, 0}, 0.0}, {{0, 1}, 90.0}, {{-1, 0}, 180.0}, {{0, -1}, 270.0}, {{1, 1}, 45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.lat << "," << c.to.lon);
        EXPECT_NEAR(bearingDeg({0, 0}, c.to), c.bearing, 0.01);
    }
    // Due west is 270, never -90; a bearing just west of north stays below 360.
    const double nearlyNorth = bearingDeg({0, 0}, {1, -1e-9});
    EXPECT_GE(nearlyNorth, 0.0);
    EXPECT_LT(nearlyNorth, 360.0);
    EXPECT_NEAR(nearlyNorth, 360.0, 1e-6);
}

TEST(GeoText, FormatLatLonKeepsFiveDecimalsAndSign) {
    EXPECT_EQ(formatLatLon({55.75, -37.6}), QStringLiteral("55.75000, -37.60000"));
    EXPECT_EQ(formatLatLon({0, 0}), QStringLiteral("0.00000, 0.00000"));
    EXPECT_EQ(formatLatLon({-90, 180}), QStringLiteral("-90.00000, 180.00000"));
    EXPECT_EQ(formatLatLon({59.940004, 30.310006}), QStringLiteral("59.94000, 30.31001"));
}

TEST(GeoText, ParseLatLonAcceptsTrimmedPairs) {
    struct Case {
        const char* text;
        GeoPoint point;
    };
    const Case cases[] = {
        {"55.75000, 37.60000", {55.75, 37.6}},
        {"  55.75000 ,   37.60000  ", {55.75, 37.6}},
        {"-33.5,-70.25", {-33.5, -70.25}},
        {"+1e1, -2.5E1", {10, -25}},
        {"90, 180", {90, 180}},
        {"-90, -180", {-90, -180}},
        {".5, 7", {0.5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<GeoPoint> p = parseLatLon(QString::fromUtf8(c.text));
        ASSERT_TRUE(p.has_value());
        EXPECT_DOUBLE_EQ(p->lat, c.point.lat);
        EXPECT_DOUBLE_EQ(p->lon, c.point.lon);
    }
}

TEST(GeoText, ParseLatLonRejectsEverythingElse) {
    const char* cases[] = {
        "55.75, 37.6, 1",  // one comma too many
        "55.75",           // a single number
        "90.5, 10",        // latitude out of range
        "10, 180.0001",    // longitude out of range
        "",                // empty
        ",",               // empty pieces
        "abc, 10",         // not a number
        "10, 20x",         // trailing garbage
        "nan, 10",         // not a number
        "inf, 10",         // infinite
        "10, -inf",
        "55,75; 37,6",  // comma as decimal separator gives three pieces
        "0x10, 5",      // hexadecimal is not a decimal number
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseLatLon(QString::fromUtf8(text)).has_value());
    }
    EXPECT_FALSE(parseLatLon(std::nullopt).has_value());
}

TEST(GeoText, FormattedPointReadsBackWithinFiveDecimals) {
    const GeoPoint points[] = {
        {55.751244, 37.618423}, {-33.868820, 151.209296}, {0.000004, -0.000006}, {89.999999, -179.999999}};
    for (const GeoPoint& p : points) {
        SCOPED_TRACE(formatLatLon(p).toStdString());
        const std::optional<GeoPoint> back = parseLatLon(formatLatLon(p));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->lat, p.lat, 0.000005);
        EXPECT_NEAR(back->lon, p.lon, 0.000005);
    }
}

TEST(GeoText, DistanceText) {
    struct Case {
        double km;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0 м"},
        {0.4567, "457 м"},
        {0.0005, "1 м"},  // half a metre goes away from zero
        {0.9996, "1000 м"},
        {1.0, "1,0 км"},
        {12.345, "12,3 км"},
        {12.25, "12,3 км"},  // exact half of the last
                             // digit goes away from zero
        {99.96, "100,0 км"},
        {100.0, "100 км"},
        {250.5, "251 км"},
        {250.6, "251 км"},
        {20015.1, "20015 км"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.km);
        EXPECT_EQ(distanceText(c.km), QString::fromUtf8(c.text));
    }
}

}  // namespace
