#include "nodes/displayed_position.h"
#include "node_rows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

// The setting "mirror.jammerZones" as the mirror service publishes it: one box over the eastern
// Baltic and the null-island limits.
const QString _zonesJson = QStringLiteral(R"({"zones":[{"lat_min":54.0,"lat_max":60.5,"lon_min":19.0,"lon_max":28.5}],)"
                                          R"("null_island":{"abs_lat_lt":0.5,"abs_lon_lt":0.5},"exclude_zero":true})");

// A box far from the nodes below.
const QString _elsewhereJson =
    QStringLiteral(R"({"zones":[{"lat_min":30,"lat_max":31,"lon_min":30,"lon_max":31}],"exclude_zero":false})");

JammerZones _zones() {
    const JammerZones zones = JammerZones::decode(_zonesJson);
    EXPECT_FALSE(zones.isEmpty());
    return zones;
}

// A node whose radio position lies in the box (Kaliningrad area).
Node _jammed() {
    Node node = testNode(1);
    node.latitude = 54.71;
    node.longitude = 20.51;
    return node;
}

void _expectPosition(const std::optional<DisplayedPosition>& actual, const DisplayedPosition& expected) {
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->lat, expected.lat);
    EXPECT_EQ(actual->lon, expected.lon);
    EXPECT_EQ(actual->at, expected.at);
    EXPECT_EQ(actual->corrected, expected.corrected);
    EXPECT_EQ(actual->mirror, expected.mirror);
    EXPECT_EQ(actual->spoofed, expected.spoofed);
}

TEST(DisplayedPosition, PresentPairs) {
    const JammerZones none;
    Node node = testNode(1);
    EXPECT_FALSE(nodePosition(node, true, none, testInstant()));

    // (0, 0) is no position: the mirror position is shown.
    node.latitude = 0.0;
    node.longitude = 0.0;
    node.mirrorLat = 55.75;
    node.mirrorLon = 37.62;
    _expectPosition(nodePosition(node, false, none, testInstant()), {std::nullopt, false, 55.75, 37.62, true, false});

    // One coordinate alone is no position either.
    node.latitude = 55.0;
    node.longitude.reset();
    _expectPosition(nodePosition(node, false, none, testInstant()), {std::nullopt, false, 55.75, 37.62, true, false});

    // A radio position wins over an uncorrected mirror position.
    node.longitude = 0.0;
    _expectPosition(nodePosition(node, true, none, testInstant()), {std::nullopt, false, 55.0, 0.0, false, false});

    node.mirrorLat = 0.0;
    node.mirrorLon = 0.0;
    node.latitude.reset();
    EXPECT_FALSE(nodePosition(node, true, none, testInstant()));
}

TEST(DisplayedPosition, CorrectedMirrorWithAndWithoutZones) {
    Node node = testNode(1);
    node.latitude = 55.0;
    node.longitude = 37.0;
    node.mirrorLat = 55.1;
    node.mirrorLon = 37.1;
    node.mirrorCorrected = true;

    // Correction on, no zones: the corrected mirror position replaces the radio position.
    _expectPosition(nodePosition(node, true, {}, testInstant()), {std::nullopt, true, 55.1, 37.1, true, false});
    EXPECT_EQ(positionNote(*nodePosition(node, true, {}, testInstant()), testInstant()),
              QStringLiteral("скорректировано по соседям"));
    // Correction off: the radio position.
    _expectPosition(nodePosition(node, false, {}, testInstant()), {std::nullopt, false, 55.0, 37.0, false, false});
    // A zone configured elsewhere: the radio position is outside it and shown.
    const JammerZones elsewhere = JammerZones::decode(_elsewhereJson);
    ASSERT_FALSE(elsewhere.isEmpty());
    _expectPosition(nodePosition(node, true, elsewhere, testInstant()),
                    {std::nullopt, false, 55.0, 37.0, false, false});

    // Without a radio position the corrected mirror position is the base and is kept even inside a zone.
    node.latitude.reset();
    node.mirrorLat = 54.9;
    node.mirrorLon = 20.5;
    _expectPosition(nodePosition(node, false, _zones(), testInstant()), {std::nullopt, true, 54.9, 20.5, true, false});
}

TEST(DisplayedPosition, InsideZone) {
    const JammerZones zones = _zones();
    Node node = _jammed();

    // Correction off: shown, marked spoofed.
    const auto spoofed = nodePosition(node, false, zones, testInstant());
    _expectPosition(spoofed, {std::nullopt, false, 54.71, 20.51, false, true});
    EXPECT_EQ(positionNote(*spoofed, testInstant()), QStringLiteral("вероятно, подменённая точка (зона глушилки)"));

    // Correction on with a radio good point four days old outside the zones: the good point.
    node.radioGoodLat = 52.23;
    node.radioGoodLon = 21.01;
    node.radioGoodAt = heardAgo(96h);
    const auto good = nodePosition(node, true, zones, testInstant());
    _expectPosition(good, {heardAgo(96h), false, 52.23, 21.01, false, false});
    EXPECT_EQ(positionNote(*good, testInstant()), QStringLiteral("последняя точка вне зоны глушилки, 4 д назад"));
    // The same with correction off stays spoofed.
    _expectPosition(nodePosition(node, false, zones, testInstant()), {std::nullopt, false, 54.71, 20.51, false, true});

    // Exactly 120 hours still counts; a microsecond more does not.
    node.radioGoodAt = testNow;
    _expectPosition(nodePosition(node, true, zones, testInstant() + 120h),
                    {testNow, false, 52.23, 21.01, false, false});
    _expectPosition(nodePosition(node, true, zones, testInstant() + 120h + 1us),
                    {std::nullopt, false, 54.71, 20.51, false, true});

    // Six days old and no mirror data: the spoofed radio position.
    node.radioGoodAt = heardAgo(144h);
    _expectPosition(nodePosition(node, true, zones, testInstant()), {std::nullopt, false, 54.71, 20.51, false, true});
}

TEST(DisplayedPosition, FallbacksInOrder) {
    const JammerZones zones = _zones();
    Node node = _jammed();
    node.radioGoodLat = 56.0;  // inside the box: never usable
    node.radioGoodLon = 24.0;
    node.radioGoodAt = heardAgo(1h);
    node.mirrorGoodLat = 59.33;
    node.mirrorGoodLon = 18.06;
    node.mirrorGoodAt = heardAgo(2h);

    // No corrected mirror position: the mirror good point.
    _expectPosition(nodePosition(node, true, zones, testInstant()), {heardAgo(2h), false, 59.33, 18.06, true, false});

    // A corrected mirror position comes before the mirror good point.
    node.mirrorLat = 54.8;
    node.mirrorLon = 20.6;
    node.mirrorCorrected = true;
    _expectPosition(nodePosition(node, true, zones, testInstant()), {std::nullopt, true, 54.8, 20.6, true, false});

    // A usable radio good point comes first of all.
    node.radioGoodLat = 52.23;
    node.radioGoodLon = 21.01;
    _expectPosition(nodePosition(node, true, zones, testInstant()), {heardAgo(1h), false, 52.23, 21.01, false, false});

    // Good points need a time and a position that is not (0, 0).
    node.radioGoodAt.reset();
    node.mirrorCorrected = false;
    node.mirrorGoodLat = 0.0;
    node.mirrorGoodLon = 0.0;
    _expectPosition(nodePosition(node, true, zones, testInstant()), {std::nullopt, false, 54.71, 20.51, false, true});
}

TEST(DisplayedPosition, UncorrectedMirrorInZone) {
    Node node = testNode(1);
    node.mirrorLat = 57.0;
    node.mirrorLon = 24.1;
    node.mirrorGoodLat = 52.23;
    node.mirrorGoodLon = 21.01;
    node.mirrorGoodAt = heardAgo(1h);
    _expectPosition(nodePosition(node, false, _zones(), testInstant()), {std::nullopt, false, 57.0, 24.1, true, true});
    _expectPosition(nodePosition(node, true, _zones(), testInstant()),
                    {heardAgo(1h), false, 52.23, 21.01, true, false});
}

TEST(DisplayedPosition, NullIslandLimits) {
    // Near (0, 0), inside the limits but not exactly zero.
    Node node = testNode(1);
    node.latitude = 0.2;
    node.longitude = -0.3;
    EXPECT_TRUE(nodePosition(node, false, _zones(), testInstant())->spoofed);
    EXPECT_FALSE(nodePosition(node, false, {}, testInstant())->spoofed);
    // A coordinate that is not a number counts as present and lies in no zone.
    node.latitude = std::numeric_limits<double>::quiet_NaN();
    const auto odd = nodePosition(node, false, _zones(), testInstant());
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->spoofed);
}

TEST(DisplayedPosition, RulesAndNotes) {
    const PositionRules rules{true, _zones()};
    Node node = _jammed();
    node.radioGoodLat = 52.23;
    node.radioGoodLon = 21.01;
    node.radioGoodAt = heardAgo(30min);
    EXPECT_EQ(nodePositionBy(node, rules, testInstant()), nodePosition(node, true, _zones(), testInstant()));
    EXPECT_EQ(nodePositionBy(node, PositionRules{}, testInstant()), nodePosition(node, false, {}, testInstant()));
    EXPECT_EQ(positionNote(*nodePositionBy(node, rules, testInstant()), testInstant()),
              QStringLiteral("последняя точка вне зоны глушилки, 30 мин назад"));
    EXPECT_FALSE(positionNote(DisplayedPosition{std::nullopt, false, 1, 2, true, false}, testInstant()));
    // Spoofed comes before everything else.
    EXPECT_EQ(positionNote(DisplayedPosition{testNow, true, 1, 2, false, true}, testInstant()),
              QStringLiteral("вероятно, подменённая точка (зона глушилки)"));
}

}  // namespace
