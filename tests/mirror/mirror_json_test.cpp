/*
 * Feeds raw bytes to MirrorJson::parse and checks what comes back: the kind and value of numbers,
 * the members of nested values, or an empty optional with an error text when the input is refused.
 * The number and refusal tests walk tables of inputs and print the input with each failed check,
 * so the failing row can be told. The last test carries a parsed value on into Qt's own JSON type.
 */
#include "mirror/mirror_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MirrorJson, KeepsIntegersApartFromNumbersWithAFractionOrExponent) {
    struct Case {
        const char* text;
        MirrorJson::Kind kind;
    };
    // The kind follows the spelling, not the value: 12.0 and 1e2 are whole numbers, yet both must
    // read as real.
    const Case cases[] = {
        {"12", MirrorJson::Kind::integer},
        {"-5", MirrorJson::Kind::integer},
        {"0", MirrorJson::Kind::integer},
        {"12.0", MirrorJson::Kind::real},
        {"1e2", MirrorJson::Kind::real},
        {"1.5E-3", MirrorJson::Kind::real},
        // Beyond 64 bits: kept as a real number rather than wrapped.
        {"123456789012345678901234", MirrorJson::Kind::real},
    };
    for (const Case& c : cases) {
        const std::optional<MirrorJson> value = MirrorJson::parse(QByteArray(c.text));
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->kind(), c.kind) << c.text;
    }
    // This is 2^53 + 1, which a double cannot hold. An integer that passed through a double would
    // come back as 9007199254740992.
    EXPECT_EQ(MirrorJson::parse(QByteArray("9007199254740993"))->toInteger(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(MirrorJson::parse(QByteArray("12.0"))->toReal(), 12.0);
}

TEST(MirrorJson, NumbersBeyondTheRangeOfADoubleReadAsInfinityOrZero) {
    struct Case {
        const char* text;
        double value;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"1e-400", 0.0},       {"-1e-400", -0.0},  {"0.0000e-99999", 0.0}, {"1e400", infinity},
        {"-1e400", -infinity}, {"2.5e-3", 0.0025}, {"1e308", 1e308},
    };
    for (const Case& c : cases) {
        const std::optional<MirrorJson> value = MirrorJson::parse(QByteArray(c.text));
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->kind(), MirrorJson::Kind::real) << c.text;
        EXPECT_EQ(value->toReal(), c.value) << c.text;
        // -0.0 compares equal to 0.0, so the check above cannot tell -1e-400 from 1e-400; the sign
        // bit can.
        EXPECT_EQ(std::signbit(value->toReal()), std::signbit(c.value)) << c.text;
    }
    // Inside a record, an underflow is one value among others: the record reads.
    const std::optional<MirrorJson> node =
        MirrorJson::parse(QByteArray(R"({"node_id": "!00000001", "last_snr": 1e-400})"));
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isObject());
}

TEST(MirrorJson, ReadsObjectsArraysTextsAndEscapes) {
    const std::optional<MirrorJson> value = MirrorJson::parse(
        QByteArray(R"( {"a": [1, true, null, "x\"\\\/\n\u00e9\ud83d\ude00"], "b": {"c": false}, "a2": {} } )"));
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->isObject());
    const MirrorJson::Array a = value->member(QStringLiteral("a")).toArray();
    ASSERT_EQ(a.size(), 4);
    EXPECT_TRUE(a[0].isInteger());
    EXPECT_TRUE(a[1].toBool());
    EXPECT_TRUE(a[2].isNull());
    EXPECT_EQ(a[3].toText(), QStringLiteral("x\"\\/\né") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(value->member(QStringLiteral("b")).member(QStringLiteral("c")).isBool());
    // A missing member reads as null, just as a stored null does, so contains() is what tells the
    // two apart.
    EXPECT_TRUE(value->member(QStringLiteral("missing")).isNull());
    EXPECT_FALSE(value->contains(QStringLiteral("missing")));
}

TEST(MirrorJson, RefusesWhatIsNotJsonOrNotUtf8) {
    const char* bad[] = {"",  "<html>", "{",      "[1,]", "{\"a\" 1}",     "01",      "1.",
                         "-", "tru",    "\"open", "{} x", "\"tab\there\"", "\"\\x\"", "NaN"};
    for (const char* text : bad) {
        // Declared inside the loop, so a message left by one input cannot satisfy the check for
        // the next.
        QString error;
        EXPECT_FALSE(MirrorJson::parse(QByteArray(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Malformed UTF-8.
    EXPECT_FALSE(MirrorJson::parse(QByteArray("\"\xC3\x28\"")));
    // Deep nesting is refused instead of exhausting the stack.
    EXPECT_FALSE(MirrorJson::parse(QByteArray(100000, '[')));
}

TEST(MirrorJson, ConvertsToQJsonForTheZonesReader) {
    const std::optional<MirrorJson> value = MirrorJson::parse(QByteArray(R"({"zones":[{"lat_min":1}],"n":2})"));
    ASSERT_TRUE(value);
    const QJsonValue json = value->toQJson();
    // QJsonValue gives 0 for a missing or mistyped number, so the expected 2 and 1.0 cannot come
    // from a lost member.
    EXPECT_EQ(json[QStringLiteral("n")].toInt(), 2);
    EXPECT_EQ(json[QStringLiteral("zones")][0][QStringLiteral("lat_min")].toDouble(), 1.0);
}
