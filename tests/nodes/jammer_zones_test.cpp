/*
 * Tests how jammer zones judge a position, how they are written as JSON and which JSON they
 * accept. A value combines boxes, a pair of limits around (0, 0) and a flag for exactly (0, 0),
 * and isBad answers true when one of these rules matches. fromJson answers nothing for a document
 * it refuses, while decode takes stored text and turns refusal into the empty value, which marks
 * no position. The tests build values directly for the position rules and go through text or JSON
 * objects for the rest.
 */
#include "nodes/jammer_zones.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Comparisons with it are false, so a coordinate that is not a number fails both the box and the
// limit checks.
constexpr double _nan = std::numeric_limits<double>::quiet_NaN();

// A box is given as lat_min, lat_max, lon_min, lon_max; after the boxes come the latitude limit,
// the longitude limit and exclude_zero. The two limits differ, so swapping them would show in the
// encoded text.
const JammerZones _baltic({{54.0, 60.0, 19.0, 28.5}, {-1.5, 1.5, 100.0, 101.0}}, 0.5, 0.25, true);

TEST(JammerZones, EmptyValue) {
    const JammerZones none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.isBad(0, 0));
    EXPECT_FALSE(none.isBad(55, 20));
    EXPECT_FALSE(_baltic.isEmpty());
    // Each member alone makes the zones non-empty; a single limit does not.
    EXPECT_FALSE(JammerZones({}, std::nullopt, std::nullopt, true).isEmpty());
    // Box without limits or flag, then both limits without box or flag.
    EXPECT_FALSE(JammerZones({{0, 1, 0, 1}}, std::nullopt, std::nullopt, false).isEmpty());
    EXPECT_FALSE(JammerZones({}, 1.0, 1.0, false).isEmpty());
    EXPECT_TRUE(JammerZones({}, 1.0, std::nullopt, false).isEmpty());
}

// Box edges belong to the box, the limits around (0, 0) are strict, and exclude_zero matches exact
// zeros alone.
TEST(JammerZones, PointInZone) {
    struct Case {
        JammerZones zones;
        double lat;
        double lon;
        bool bad;
        const char* what;
    };
    // These four values carry one rule each, so an expected true can come from that rule alone.
    const JammerZones box({{54.0, 60.0, 19.0, 28.5}}, std::nullopt, std::nullopt, false);
    const JammerZones zero({}, std::nullopt, std::nullopt, true);
    const JammerZones island({}, 0.5, 0.25, false);
    // A latitude limit without a longitude limit is kept in the value but marks nothing.
    const JammerZones halfIsland({}, 0.5, std::nullopt, false);
    // For the limits 0.5 and 0.25, (0.49, -0.24) is bad because both absolute values are smaller,
    // while (0, -0.25) is not, as 0.25 is not below 0.25. In _baltic the point (0, 100.5) is
    // caught by the second box: its latitude is within the limit but its longitude is not.
    const Case cases[] = {
        {box, 57.0, 24.0, true, "inside"},
        {box, 54.0, 19.0, true, "corner"},
        {box, 60.0, 28.5, true, "opposite corner"},
        {box, 60.0000001, 24.0, false, "just north"},
        {box, 57.0, 18.9999999, false, "just west"},
        {box, _nan, 24.0, false, "latitude not a number"},
        {box, 57.0, _nan, false, "longitude not a number"},
        {box, 0.0, 0.0, false, "zero without exclude_zero"},
        {zero, 0.0, 0.0, true, "zero"},
        {zero, -0.0, 0.0, true, "negative zero"},
        {zero, 0.0001, 0.0, false, "near zero"},
        {zero, 0.0, 0.0001, false, "near zero east"},
        {island, 0.0, 0.0, true, "zero inside the limits"},
        {island, 0.49, -0.24, true, "inside the limits"},
        {island, 0.5, 0.0, false, "latitude limit is strict"},
        {island, 0.0, -0.25, false, "longitude limit is strict"},
        {island, _nan, 0.0, false, "not a number never inside the limits"},
        {halfIsland, 0.0, 0.0, false, "one limit has no effect"},
        {_baltic, 0.0, 100.5, true, "second box"},
        {_baltic, 0.0, 0.0, true, "all rules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.zones.isBad(c.lat, c.lon), c.bad);
    }
}

TEST(JammerZones, EncodeWritesKeysInOrder) {
    // Compared as text, so key order and number format count: 54.0 is written as 54. A QJsonObject
    // sorts its keys and would put "exclude_zero" first.
    EXPECT_EQ(_baltic.encode(),
              QStringLiteral(R"({"zones":[{"lat_min":54,"lat_max":60,"lon_min":19,"lon_max":28.5},)"
                             R"({"lat_min":-1.5,"lat_max":1.5,"lon_min":100,"lon_max":101}],)"
                             R"("null_island":{"abs_lat_lt":0.5,"abs_lon_lt":0.25},"exclude_zero":true})"));
    EXPECT_EQ(JammerZones().encode(), QStringLiteral(R"({"zones":[],"exclude_zero":false})"));
    // With one limit only, no "null_island" is written.
    EXPECT_EQ(JammerZones({}, 0.5, std::nullopt, false).encode(),
              QStringLiteral(R"({"zones":[],"exclude_zero":false})"));
}

TEST(JammerZones, EncodeThenDecodeGivesTheSameZones) {
    // Decoding refuses boxes that cover more than a quarter of the globe together. The large box
    // here covers about 24.7 % and its neighbour less than 0.1 %, so both come back. The long
    // fractions and 1e-9 would change if numbers were written with too few digits.
    const JammerZones values[] = {
        JammerZones(),
        _baltic,
        JammerZones({{-89.999999, -0.000001, -179.123456789, -0.987654321}, {0.000001, 89.999999, 0.5, 0.987654321}},
                    std::nullopt, std::nullopt, false),
        JammerZones({}, 1e-9, 3.0, false),
    };
    for (const JammerZones& zones : values) {
        SCOPED_TRACE(zones.encode().toStdString());
        // Holds for values with both limits or none; encode leaves out a lone limit, so it could
        // not come back.
        EXPECT_EQ(JammerZones::decode(zones.encode()), zones);
    }
}

TEST(JammerZones, DecodeReadsTheStoredForm) {
    // Keys may come in any order and unknown ones are ignored. The box uses four different
    // numbers, so a mix-up of two edges would show.
    const JammerZones zones = JammerZones::decode(QStringLiteral(
        R"({"exclude_zero":true,"null_island":{"abs_lon_lt":2,"abs_lat_lt":1},"zones":[{"lon_max":4,"lat_min":1,"lon_min":3,"lat_max":2}],"extra":5})"));
    EXPECT_EQ(zones, JammerZones({{1, 2, 3, 4}}, 1.0, 2.0, true));

    // An empty zone list with exclude_zero is not empty.
    const JammerZones onlyZero = JammerZones::decode(QStringLiteral(R"({"zones":[],"exclude_zero":true})"));
    EXPECT_FALSE(onlyZero.isEmpty());
    EXPECT_TRUE(onlyZero.isBad(0, 0));

    // exclude_zero counts only as JSON true; null_island limits that are not numbers are none.
    const JammerZones loose = JammerZones::decode(
        QStringLiteral(R"({"zones":[],"exclude_zero":"true","null_island":{"abs_lat_lt":"1","abs_lon_lt":2}})"));
    // The string "true" does not switch the flag on.
    EXPECT_FALSE(loose.excludeZero());
    EXPECT_FALSE(loose.absLatLt().has_value());
    // The longitude limit is kept although its partner was dropped. Alone it has no effect, so the
    // value counts as empty and encode does not write it.
    EXPECT_EQ(loose.absLonLt(), 2.0);
    EXPECT_TRUE(loose.isEmpty());
    EXPECT_EQ(loose.encode(), QStringLiteral(R"({"zones":[],"exclude_zero":false})"));

    const JammerZones notObject = JammerZones::decode(QStringLiteral(R"({"zones":[],"null_island":[1,2]})"));
    EXPECT_TRUE(notObject.isEmpty());
}

// One bad box refuses the whole document instead of being skipped. The texts with
// "exclude_zero":true show this: had the rest been kept, the flag would make the result differ
// from the empty value.
TEST(JammerZones, BadTextGivesTheEmptyValue) {
    const char* texts[] = {
        "",
        "not json",
        "{\"zones\":[",
        "[]",
        "42",
        "null",
        "{}",
        R"({"zones":{}})",
        R"({"zones":null,"exclude_zero":true})",
        R"({"zones":[{"lat_min":1,"lat_max":2,"lon_min":3}],"exclude_zero":true})",  // lacks lon_max
        R"({"zones":[{"lat_min":1,"lat_max":2,"lon_min":3,"lon_max":4},5],"exclude_zero":true})",
        R"({"zones":[{"lat_min":"1","lat_max":2,"lon_min":3,"lon_max":4}],"exclude_zero":true})",
        R"({"zones":[{"lat_min":null,"lat_max":2,"lon_min":3,"lon_max":4}],"exclude_zero":true})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(JammerZones::decode(QString::fromUtf8(text)), JammerZones());
    }
    // No stored text at all gives the same result as bad text.
    EXPECT_EQ(JammerZones::decode(std::nullopt), JammerZones());
}

// The empty optional lets a caller tell a refused document from an accepted one without zones,
// which decode does not.
TEST(JammerZones, FromJsonAnswersNoneForUnacceptedShapes) {
    EXPECT_FALSE(JammerZones::fromJson(QJsonValue(3)).has_value());
    EXPECT_FALSE(JammerZones::fromJson(QJsonArray()).has_value());
    // "zones" is required, even when another rule is given.
    EXPECT_FALSE(JammerZones::fromJson(QJsonObject{{"exclude_zero", true}}).has_value());
    const QJsonObject lacking{{"zones", QJsonArray{QJsonObject{{"lat_min", 1}, {"lat_max", 2}, {"lon_min", 3}}}}};
    EXPECT_FALSE(JammerZones::fromJson(lacking).has_value());

    // Integers are taken as doubles.
    const QJsonObject good{
        {"zones", QJsonArray{QJsonObject{{"lat_min", 1}, {"lat_max", 2}, {"lon_min", 3}, {"lon_max", 4}}}}};
    const std::optional<JammerZones> zones = JammerZones::fromJson(good);
    // Has to hold before zones is dereferenced.
    ASSERT_TRUE(zones.has_value());
    EXPECT_EQ(zones->boxes(), QList<JammerZones::Box>({{1.0, 2.0, 3.0, 4.0}}));
    EXPECT_FALSE(zones->excludeZero());
}

// Edges must lie within -90 to 90 and -180 to 180 with the minimum not above the maximum, and the
// boxes together may cover a quarter of the globe. A box from the equator to the pole covers half
// its share of longitude: 180 of 360 degrees gives exactly 25 % and is taken, 180.5 gives 25.07 %
// and is refused. The accepted document also has a null island of 10 by 10 degrees, so that area
// is not added to the boxes.
TEST(JammerZones, ImpossibleAreasAndTooManyBoxesAreRefused) {
    const char* const refused[] = {
        R"({"zones":[{"lat_min":-91,"lat_max":2,"lon_min":3,"lon_max":4}]})",
        R"({"zones":[{"lat_min":1,"lat_max":2,"lon_min":3,"lon_max":181}]})",
        R"({"zones":[{"lat_min":2,"lat_max":1,"lon_min":3,"lon_max":4}]})",
        R"({"zones":[{"lat_min":1,"lat_max":2,"lon_min":4,"lon_max":3}]})",
        R"({"zones":[{"lat_min":1,"lat_max":2,"lon_min":3,"lon_max":1e999}]})",
        // The whole globe, whole or in pieces, or stopping just short of it.
        R"({"zones":[{"lat_min":-90,"lat_max":90,"lon_min":-180,"lon_max":180}]})",
        R"({"zones":[{"lat_min":-90,"lat_max":90,"lon_min":-180,"lon_max":179.999}]})",
        R"({"zones":[{"lat_min":-90,"lat_max":90,"lon_min":-180,"lon_max":0},)"
        R"({"lat_min":-90,"lat_max":90,"lon_min":0,"lon_max":180}]})",
        R"({"zones":[{"lat_min":-90,"lat_max":0,"lon_min":-180,"lon_max":180},)"
        R"({"lat_min":0,"lat_max":90,"lon_min":-180,"lon_max":180}]})",
        // A quarter of the globe and a little more, in one box or in many small ones.
        R"({"zones":[{"lat_min":0,"lat_max":90,"lon_min":-180,"lon_max":0.5}]})",
        // A null island that covers every position, or is no area at all.
        R"({"zones":[],"null_island":{"abs_lat_lt":91,"abs_lon_lt":181}})",
        R"({"zones":[],"null_island":{"abs_lat_lt":45,"abs_lon_lt":0.5}})",
        R"({"zones":[],"null_island":{"abs_lat_lt":-1,"abs_lon_lt":0.5}})",
        R"({"zones":[],"null_island":{"abs_lat_lt":0,"abs_lon_lt":0.5}})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // If a text does not parse, object() is empty, has no "zones" and is refused for that
        // reason.
        EXPECT_FALSE(JammerZones::fromJson(document.object()).has_value());
        // A stored document of that kind marks nothing: positions are recorded again.
        const JammerZones decoded = JammerZones::decode(QString::fromUtf8(text));
        // Both points lie inside the boxes that span the globe, and (1.0, 3.5) also inside some of
        // the small ones, so a refused box that was kept after all would show here.
        EXPECT_FALSE(decoded.isBad(55.75, 37.62));
        EXPECT_FALSE(decoded.isBad(1.0, 3.5));
    }
    // The largest area, a quarter of the globe, and the largest null island are taken.
    EXPECT_TRUE(JammerZones::fromJson(
                    QJsonDocument::fromJson(R"({"zones":[{"lat_min":0,"lat_max":90,"lon_min":-180,"lon_max":0}],)"
                                            R"("null_island":{"abs_lat_lt":10,"abs_lon_lt":10}})")
                        .object())
                    .has_value());
    // Many boxes of twenty degrees by ten along the equator, each a small area: 51 of them
    // (0.482 % of the globe each, 24.6 % in all) are taken, 52 (25.1 %) are not.
    const auto band = [](int count) {
        // The boxes are 10 degrees wide and start 6 degrees apart, so neighbours overlap by 4. The
        // 52 boxes cover only about 15 % of the globe between them, yet are refused: areas are
        // summed box by box and overlaps count twice. The last one ends at longitude 136, within
        // range.
        QJsonArray pieces;
        for (int i = 0; i < count; ++i)
            pieces.append(
                QJsonObject{{"lat_min", -10}, {"lat_max", 10}, {"lon_min", -180 + 6 * i}, {"lon_max", -170 + 6 * i}});
        return QJsonObject{{"zones", pieces}};
    };
    EXPECT_TRUE(JammerZones::fromJson(band(51)).has_value());
    EXPECT_FALSE(JammerZones::fromJson(band(52)).has_value());

    // A million boxes, scaled: one more than the limit is refused, the limit is taken.
    QJsonArray boxes;
    // Boxes of one degree by one are too small for the area rule to matter, which leaves their
    // number as the reason for refusal.
    for (int i = 0; i < 11; ++i)
        boxes.append(QJsonObject{{"lat_min", 1}, {"lat_max", 2}, {"lon_min", i}, {"lon_max", i + 1}});
    // The second argument is the largest number of boxes taken; 11 is one too many.
    EXPECT_FALSE(JammerZones::fromJson(QJsonObject{{"zones", boxes}}, 10).has_value());
    // Leaves exactly 10 boxes, the limit itself.
    boxes.removeLast();
    EXPECT_EQ(JammerZones::fromJson(QJsonObject{{"zones", boxes}}, 10)->boxes().size(), 10);
    EXPECT_EQ(JammerZones::maxBoxes, 1000);
}

// Other input is decoded in between, so a result carried over from an earlier call would show up
// as a wrong value.
TEST(JammerZones, DecodingTheSameTextAgainGivesTheSameValue) {
    const QString text = _baltic.encode();
    const JammerZones first = JammerZones::decode(text);
    EXPECT_EQ(first, _baltic);
    EXPECT_EQ(JammerZones::decode(text), first);
    EXPECT_EQ(JammerZones::decode(QStringLiteral("{}")), JammerZones());
    EXPECT_EQ(JammerZones::decode(text), _baltic);
    EXPECT_EQ(JammerZones::decode(std::nullopt), JammerZones());
}

// The outer toJson() gives UTF-8 text, which has to match encode character for character, key
// order included.
TEST(JammerZones, ToJsonMatchesEncode) { EXPECT_EQ(QString::fromUtf8(_baltic.toJson().toJson()), _baltic.encode()); }

}  // namespace
