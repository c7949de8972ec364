/*
 * Checks how the caching headers of a tile answer become a lifetime in seconds plus the validators
 * for asking again, and how the HTTP dates behind this are read. tileFreshness builds a record
 * from the headers and the time of receipt; renewedFreshness merges the headers of a later answer
 * into a stored record. From both, an empty optional means that the tile is not to be kept. The
 * receipt time is fixed, so the expected seconds are exact.
 */
#include "map/tile_freshness.h"

#include <gtest/gtest.h>

namespace {

// Sat, 01 Jun 2024 12:00:00 GMT
const QDateTime _receivedAt = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Describes a record for failure messages. Both byte strings go in with a single arg() call, so a
// percent sign inside the ETag is not taken for a place to fill.
std::string _text(const std::optional<TileFreshness>& freshness) {
    if (!freshness) return "not stored";
    return QStringLiteral("fresh %1 s, etag [%2], last modified [%3]")
        .arg(freshness->freshSeconds)
        .arg(QString::fromLatin1(freshness->etag), QString::fromLatin1(freshness->lastModified))
        .toStdString();
}

TEST(TileFreshness, FromTheHeadersOfTheAnswer) {
    struct Case {
        const char* name;
        TileHeaders headers;
        // Zero and none differ: zero is stored but stale at once, none is not stored at all.
        std::optional<qint64> freshSeconds;  // none: not to be stored
    };
    // no-store outranks everything, then no-cache, max-age, Expires, a tenth of the time since
    // Last-Modified, and last a flat day. Expires at 14:00 gives 3600 s against a Date of 13:00,
    // but 7200 s against the receipt at 12:00. From 22 May to 1 June are ten days, so the tenth is
    // 86400 s; from January 2023 it would be over 51 days and is cut to 604800 s. Age is
    // subtracted down to zero at most: 60 - 600 gives 0.
    const Case cases[] = {
        {"max-age", {.cacheControl = "max-age=3600"}, 3600},
        {"max-age among other directives, in capitals", {.cacheControl = "public, MAX-AGE=600, immutable"}, 600},
        {"quoted max-age", {.cacheControl = "max-age=\"90\""}, 90},
        {"max-age=0: stale at once", {.cacheControl = "max-age=0"}, 0},
        {"no-cache: stale at once, whatever max-age says", {.cacheControl = "max-age=600, no-cache"}, 0},
        {"max-age that is no number: stale at once", {.cacheControl = "max-age=soon"}, 0},
        {"max-age beyond 68 years", {.cacheControl = "max-age=99999999999999999999"}, 2147483648},
        {"no-store: not stored", {.cacheControl = "no-store, max-age=600"}, std::nullopt},
        {"max-age before Expires",
         {.cacheControl = "max-age=60",
          .expires = "Sat, 01 Jun 2024 14:00:00 GMT",
          .date = "Sat, 01 Jun 2024 12:00:00 GMT"},
         60},
        {"Expires counted from the server's Date",
         {.expires = "Sat, 01 Jun 2024 14:00:00 GMT", .date = "Sat, 01 Jun 2024 13:00:00 GMT"},
         3600},
        {"Expires without Date: counted from the receipt", {.expires = "Sat, 01 Jun 2024 14:00:00 GMT"}, 7200},
        {"Expires in the past", {.expires = "Fri, 31 May 2024 12:00:00 GMT"}, 0},
        {"Expires that is no date: already expired", {.expires = "0"}, 0},
        {"less the Age of caches on the way", {.cacheControl = "max-age=3600", .age = "600"}, 3000},
        {"older than its max-age", {.cacheControl = "max-age=60", .age = "600"}, 0},
        {"Age that is no number", {.cacheControl = "max-age=60", .age = "-5"}, 60},
        {"without max-age or Expires: a tenth of the time since Last-Modified",
         {.date = "Sat, 01 Jun 2024 12:00:00 GMT", .lastModified = "Wed, 22 May 2024 12:00:00 GMT"},
         86400},
        {"that tenth at most a week", {.lastModified = "Sun, 01 Jan 2023 00:00:00 GMT"}, 604800},
        {"Last-Modified after Date",
         {.date = "Fri, 31 May 2024 12:00:00 GMT", .lastModified = "Sat, 01 Jun 2024 12:00:00 GMT"},
         0},
        {"no caching headers at all: a day", {}, 86400},
        {"a Last-Modified that is no date: a day", {.lastModified = "yesterday"}, 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TileFreshness> freshness = tileFreshness(c.headers, _receivedAt);
        // Must stop the test on a mismatch, because the next line reads both optionals once the
        // first holds a value.
        ASSERT_EQ(freshness.has_value(), c.freshSeconds.has_value()) << _text(freshness);
        if (freshness) EXPECT_EQ(freshness->freshSeconds, *c.freshSeconds);
    }
}

TEST(TileFreshness, ValidatorsKeptAsTheServerWroteThem) {
    struct Case {
        const char* name;
        TileHeaders headers;
        QByteArray etag;
        QByteArray lastModified;
    };
    // Blanks around an ETag are trimmed, but its quotes and the W/ prefix belong to the value and
    // stay. An unusable validator becomes empty without spoiling the record; 257 bytes is the
    // first length refused.
    const Case cases[] = {
        {"both",
         {.etag = " \"33a64df5\" ", .lastModified = "Wed, 22 May 2024 12:00:00 GMT"},
         "\"33a64df5\"",
         "Wed, 22 May 2024 12:00:00 GMT"},
        {"weak ETag", {.etag = "W/\"0815\""}, "W/\"0815\"", ""},
        {"Last-Modified that is no date", {.lastModified = "yesterday"}, "", ""},
        {"ETag with a control character", {.etag = "\"a\x01\""}, "", ""},
        {"ETag longer than 256 bytes", {.etag = QByteArray(257, 'a')}, "", ""},
        {"none", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TileFreshness> freshness = tileFreshness(c.headers, _receivedAt);
        ASSERT_TRUE(freshness);
        EXPECT_EQ(freshness->etag, c.etag);
        EXPECT_EQ(freshness->lastModified, c.lastModified);
    }
}

TEST(TileFreshness, RenewedByNotModified) {
    // The lifetime of 600 s differs from the default day, so a row shows whether it was kept or
    // worked out anew.
    const TileFreshness stored{600, "\"v1\"", "Wed, 22 May 2024 12:00:00 GMT"};
    struct Case {
        const char* name;
        TileHeaders headers;
        std::optional<TileFreshness> renewed;
    };
    // Each field is replaced only when the answer supplies it. Silence keeps the stored 600 s
    // instead of falling back to a day, and a new Last-Modified alone does not change the
    // lifetime: a tenth of the day since 31 May would be 8640 s, yet 600 is expected.
    const Case cases[] = {
        {"nothing said: as stored", {}, stored},
        {"new max-age", {.cacheControl = "max-age=3600"}, TileFreshness{3600, stored.etag, stored.lastModified}},
        {"new Expires",
         {.expires = "Sat, 01 Jun 2024 13:00:00 GMT", .date = "Sat, 01 Jun 2024 12:00:00 GMT"},
         TileFreshness{3600, stored.etag, stored.lastModified}},
        {"no-cache", {.cacheControl = "no-cache"}, TileFreshness{0, stored.etag, stored.lastModified}},
        {"new validators",
         {.etag = "\"v2\"", .lastModified = "Fri, 31 May 2024 12:00:00 GMT"},
         TileFreshness{600, "\"v2\"", "Fri, 31 May 2024 12:00:00 GMT"}},
        {"no-store: not kept", {.cacheControl = "no-store"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TileFreshness> renewed = renewedFreshness(stored, c.headers, _receivedAt);
        EXPECT_EQ(renewed, c.renewed) << _text(renewed);
    }
}

TEST(TileFreshness, HttpDates) {
    const QDateTime nov6 = QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    struct Case {
        const char* text;
        QDateTime date;  // invalid: not a date
    };
    // The first three rows are the three HTTP date forms of one instant; the third names no zone
    // and is read as UTC. Two-digit years 94 and 24 become 1994 and 2024. Case is ignored in day
    // and month names, but a zone other than GMT, a day the month lacks, a signed year or a
    // one-digit hour makes the text no date.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", nov6},
        {"Sunday, 06-Nov-94 08:49:37 GMT", nov6},
        {"Sun Nov  6 08:49:37 1994", nov6},
        {"Thursday, 30-May-24 12:00:00 GMT", QDateTime(QDate(2024, 5, 30), QTime(12, 0), Qt::UTC)},
        {"sun, 06 nov 1994 08:49:37 GMT", nov6},
        {"", {}},
        {"0", {}},
        {"-1", {}},
        {"Sun, 06 Nov 1994 08:49:37 CET", {}},
        {"Sun, 31 Feb 1994 08:49:37 GMT", {}},
        {"Sun, 06 Nov 1994 25:49:37 GMT", {}},
        {"Sun, 06 Nov -994 08:49:37 GMT", {}},
        {"Sun, 06 Nov 1994 8:49:37 GMT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime parsed = parseHttpDate(c.text);
        // Validity is compared first, with the parsed value printed to show what a wrongly
        // accepted text was read as; the instant matters only for real dates.
        EXPECT_EQ(parsed.isValid(), c.date.isValid()) << parsed.toString(Qt::ISODate).toStdString();
        if (c.date.isValid()) EXPECT_EQ(parsed, c.date);
    }
}

}  // namespace
