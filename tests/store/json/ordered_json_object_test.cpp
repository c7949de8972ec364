/*
 * Checks the text an ordered JSON object writes. Where key order or number form matters, the
 * output is compared byte for byte; where only the value matters, it is parsed again by Qt's
 * reader and compared with what was put in.
 */
#include "store/json/ordered_json_object.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(OrderedJsonObject, KeepsInsertionOrder) {
    OrderedJsonObject object;
    // The keys are not in alphabetical order, which QJsonObject would turn into alpha, mid, zeta.
    // A default QJsonValue is null, so "mid" is written with null, not left out.
    object.insert(QStringLiteral("zeta"), 1)
        .insert(QStringLiteral("alpha"), true)
        .insert(QStringLiteral("mid"), QJsonValue());
    EXPECT_EQ(object.toJson(), QByteArray(R"({"zeta":1,"alpha":true,"mid":null})"));
}

TEST(OrderedJsonObject, ReplacingAKeyKeepsItsPlace) {
    OrderedJsonObject object;
    // The third insert meets the key "b" again: 3 replaces the value 1 in first place, and no
    // second "b" is added at the end.
    object.insert(QStringLiteral("b"), 1).insert(QStringLiteral("a"), 2).insert(QStringLiteral("b"), 3);
    EXPECT_EQ(object.toJson(), QByteArray(R"({"b":3,"a":2})"));
    EXPECT_TRUE(object.contains(QStringLiteral("a")));
    EXPECT_FALSE(object.contains(QStringLiteral("c")));
}

TEST(OrderedJsonObject, NestedObjectsAndArrays) {
    OrderedJsonObject inner;
    inner.insert(QStringLiteral("y"), 2).insert(QStringLiteral("x"), 1);
    OrderedJsonObject object;
    // An empty object in a list is still written as {}, and an empty list as [].
    object.insert(QStringLiteral("list"), QList<OrderedJsonObject>{inner, OrderedJsonObject()})
        .insert(QStringLiteral("empty"), QList<OrderedJsonObject>{})
        .insert(QStringLiteral("one"), inner)
        .insert(QStringLiteral("plain"), QJsonArray{1, QStringLiteral("a")});
    EXPECT_EQ(object.toJson(),
              QByteArray(R"({"list":[{"y":2,"x":1},{}],"empty":[],"one":{"y":2,"x":1},"plain":[1,"a"]})"));
}

TEST(OrderedJsonObject, TextsAreEscapedAndReadBack) {
    const QString tricky = QStringLiteral("quote \" backslash \\ newline \n tab \t bell \x07 Ёж 😀 /");
    OrderedJsonObject object;
    // The same text serves as key and as value, so escaping is checked on both sides of the colon.
    object.insert(tricky, tricky);
    const QByteArray text = object.toJson();
    EXPECT_FALSE(text.contains('\n'));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_EQ(document.object().value(tricky).toString(), tricky);
}

TEST(OrderedJsonObject, NumbersRoundTripExactly) {
    const double values[] = {0.0, -0.5, 55.75, 37.6, 1e-7, 123456789.123456789, -179.99999999999997, 1e21};
    for (const double v : values) {
        OrderedJsonObject object;
        object.insert(QStringLiteral("v"), v);
        const QJsonDocument document = QJsonDocument::fromJson(object.toJson());
        ASSERT_TRUE(document.isObject()) << object.toJson().toStdString();
        // The comparison has no tolerance: too few written digits would turn -179.99999999999997
        // into -180.
        EXPECT_EQ(document.object().value(QLatin1String("v")).toDouble(), v) << object.toJson().toStdString();
    }
    OrderedJsonObject whole;
    whole.insert(QStringLiteral("n"), 42.0);
    EXPECT_EQ(whole.toJson(), QByteArray(R"({"n":42})"));
    // Large whole numbers (times in milliseconds, node numbers) stay integers.
    OrderedJsonObject large;
    // 4294967295 is the largest unsigned 32-bit number; narrowed to a signed int it would come out
    // as -1.
    large.insert(QStringLiteral("ms"), qint64(1700000000000)).insert(QStringLiteral("num"), qint64(4294967295));
    large.insert(QStringLiteral("neg"), -2000000000000.0);
    EXPECT_EQ(large.toJson(), QByteArray(R"({"ms":1700000000000,"num":4294967295,"neg":-2000000000000})"));
    // JSON has no form for these; null keeps the text valid.
    OrderedJsonObject odd;
    odd.insert(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN())
        .insert(QStringLiteral("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.toJson(), QByteArray(R"({"nan":null,"inf":null})"));
}

}  // namespace
