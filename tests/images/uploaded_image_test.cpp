/*
 * Checks how an upload record goes to JSON and back: the exact text written, what is read again
 * from it, and which records are refused. Most tests build an image or a JSON object in memory,
 * pass it through toJson, listToJson or fromJson, and compare the result. Expiry times are
 * compared as instants, since the text may name any zone on the way in but is UTC on the way out.
 */
#include "images/uploaded_image.h"
#include "images/image_format_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object, which UploadedImage::fromJson refuses, so broken
// output still fails the test that reads it.
QJsonObject objectOf(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

TEST(UploadedImage, WritesKeysInOrderWithUtcExpiry) {
    // An expiry given in another zone is written as the same instant in UTC.
    const QDateTime expires = QDateTime::fromString("2024-05-01T15:30:00.250+03:00", Qt::ISODateWithMs);
    const UploadedImage image("Ab3dE9z", "https://img.test/Ab3dE9z", "tok\"en\\\n", expires);
    // Compared as exact text, since a QJsonObject would sort the keys and put delete_token first.
    // 15:30 at +03:00 becomes 12:30Z, and the quote, backslash and line feed in the token come out
    // escaped.
    EXPECT_EQ(image.toJson(), R"({"id":"Ab3dE9z","url":"https://img.test/Ab3dE9z","delete_token":"tok\"en\\\n",)"
                              R"("expires_at":"2024-05-01T12:30:00.250Z"})");
}

TEST(UploadedImage, RoundTripKeepsEveryField) {
    const UploadedImage image("x1y2z3Q", "https://img.test/x1y2z3Q?ё=1", "secret token",
                              QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
    const UploadedImage back = UploadedImage::fromJson(objectOf(image.toJson()));
    EXPECT_EQ(back, image);
    // Equal QDateTime values may still differ in zone, so UTC is checked apart from the equality
    // above.
    EXPECT_EQ(back.expiresAt().timeSpec(), Qt::UTC);
    EXPECT_TRUE(objectOf(back.toJson()).value("expires_at").toString().endsWith('Z'));
}

TEST(UploadedImage, ReadsServiceTimes) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // Digits past the millisecond are dropped (.123456 gives 123 ms), and 14:00 at +02:00 is 12:00
    // UTC.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)},
        {"2024-05-01T12:00:00.123456Z", QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 123), Qt::UTC)},
        {"2024-05-01T14:00:00+02:00", QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)},
    };
    for (const Case& c : cases) {
        QJsonObject object{{"id", "a"}, {"url", "u"}, {"delete_token", "t"}, {"expires_at", c.text}};
        const UploadedImage image = UploadedImage::fromJson(object);
        EXPECT_EQ(image.expiresAt().toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << c.text;
        EXPECT_TRUE(image.toJson().contains("Z\"")) << c.text;
    }
}

TEST(UploadedImage, RefusesIncompleteRecords) {
    const QJsonObject good{{"id", "a"}, {"url", "u"}, {"delete_token", "t"}, {"expires_at", "2024-05-01T12:00:00Z"}};
    // If the complete record were refused too, the refusals below would prove nothing.
    ASSERT_NO_THROW(UploadedImage::fromJson(good));
    struct Case {
        const char* what;
        QJsonObject object;
    };
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject object = good;
        object.insert(key, value);
        return object;
    };
    auto without = [&](const char* key) {
        QJsonObject object = good;
        object.remove(key);
        return object;
    };
    // Each case but the last spoils one field of the good record. The numeric expiry is the same
    // instant as the good one, so only its type can get it refused.
    const Case cases[] = {
        {"no id", without("id")},
        {"no url", without("url")},
        {"no delete_token", without("delete_token")},
        {"no expires_at", without("expires_at")},
        {"numeric id", with("id", 1234567)},
        {"null url", with("url", QJsonValue::Null)},
        {"token in an array", with("delete_token", QJsonArray{"t"})},
        {"expiry not a time", with("expires_at", "tomorrow")},
        {"expiry out of range", with("expires_at", "2024-13-01T00:00:00Z")},
        {"expiry as a number", with("expires_at", 1714564800)},
        {"empty object", QJsonObject()},
    };
    for (const Case& c : cases) EXPECT_THROW(UploadedImage::fromJson(c.object), ImageFormatError) << c.what;
}

TEST(UploadedImage, ListIsAJsonArrayInOrder) {
    const QDateTime t(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(UploadedImage::listToJson({}), "[]");
    // "b" comes before "a" so that a list sorted by id would fail.
    const QByteArray json =
        UploadedImage::listToJson({UploadedImage("b", "u2", "t2", t), UploadedImage("a", "u1", "t1", t)});
    EXPECT_EQ(json, R"([{"id":"b","url":"u2","delete_token":"t2","expires_at":"2024-01-01T00:00:00.000Z"},)"
                    R"({"id":"a","url":"u1","delete_token":"t1","expires_at":"2024-01-01T00:00:00.000Z"}])");
    const QJsonArray back = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(UploadedImage::fromJson(back[0].toObject()).id(), "b");
}

}  // namespace
