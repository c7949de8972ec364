#include "store/sql/date_time_text.h"
#include "store/sql/sql_connection.h"
#include "support/local_zone.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include <ctime>
#include <stdexcept>

TEST(DateTimeText, WritesWallClockTimeWithMillisecondsAndOffset) {
    const QDateTime moscow(QDate(2024, 5, 1), QTime(14, 3, 7, 250), Qt::OffsetFromUTC, 3 * 3600);
    EXPECT_EQ(DateTimeText::write(moscow), QStringLiteral("2024-05-01T14:03:07.250 +03:00"));
    const QDateTime west(QDate(2024, 1, 2), QTime(0, 0, 0, 5), Qt::OffsetFromUTC, -(9 * 3600 + 30 * 60));
    EXPECT_EQ(DateTimeText::write(west), QStringLiteral("2024-01-02T00:00:00.005 -09:30"));
    const QDateTime utc(QDate(2024, 5, 1), QTime(11, 3, 7, 250), Qt::UTC);
    EXPECT_EQ(DateTimeText::write(utc), QStringLiteral("2024-05-01T11:03:07.250Z"));
}

TEST(DateTimeText, LocalTimeRoundTripsToTheSameInstantAsLocalTime) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = DateTimeText::write(now);
    EXPECT_TRUE(text.contains(QLatin1Char(' '))) << text.toStdString();
    const QDateTime back = DateTimeText::read(text);
    EXPECT_EQ(back, now);
    EXPECT_EQ(back.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
    EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
}

// The shortcut for whole seconds writes what the QDateTime path writes, also around the changes
// to and from summer time of a zone that has them.
TEST(DateTimeText, LocalSecondsWriteAsTheirLocalDateTime) {
    LocalZone local("UTC");
    const qint64 berlinSpring = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 berlinAutumn = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kolkata"}) {
        local.set(zone);
        for (const qint64 seconds :
             {qint64(0), qint64(1714561387), qint64(4102444799), berlinSpring - 1, berlinSpring, berlinSpring + 3600,
              berlinAutumn - 3601, berlinAutumn - 1, berlinAutumn, berlinAutumn + 3600}) {
            EXPECT_EQ(DateTimeText::writeLocal(seconds), DateTimeText::write(QDateTime::fromSecsSinceEpoch(seconds)))
                << zone << " " << seconds;
            EXPECT_EQ(DateTimeText::read(DateTimeText::writeLocal(seconds)).toSecsSinceEpoch(), seconds)
                << zone << " " << seconds;
        }
    }
}

// The Julian day of a local second's text is SQLite's own reading of it, bit for bit: the router
// compares stored times against it instead of having SQLite read the text again.
TEST(DateTimeText, JulianDayOfALocalSecondIsSqlitesReadingOfItsText) {
    LocalZone local("UTC");
    SqlConnection c(QStringLiteral(":memory:"));
    const qint64 berlinAutumn = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kolkata"}) {
        local.set(zone);
        for (const qint64 seconds : {qint64(0), qint64(1), qint64(1714561387), qint64(1765864801), qint64(4102444799),
                                     qint64(4294967295), berlinAutumn - 1, berlinAutumn}) {
            const QString text = DateTimeText::writeLocal(seconds);
            const QVariant sqlite = c.queryValue(QStringLiteral("SELECT JULIANDAY(?)"), {text});
            ASSERT_EQ(sqlite.metaType().id(), QMetaType::Double) << text.toStdString();
            EXPECT_EQ(sqlite.toDouble(), DateTimeText::julianDay(seconds)) << zone << " " << text.toStdString();
        }
    }
}

TEST(DateTimeText, RefusesOffsetsThatAreNotWholeMinutesAndInvalidValues) {
    const QDateTime odd(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600 + 30);
    EXPECT_THROW(DateTimeText::write(odd), std::invalid_argument);
    EXPECT_THROW(DateTimeText::write(QDateTime()), std::invalid_argument);
}

TEST(DateTimeText, ReadsTheOffsetFormsAndTakesOtherTextAsUtc) {
    const qint64 instant = QDateTime(QDate(2024, 5, 1), QTime(11, 3, 7, 250), Qt::UTC).toMSecsSinceEpoch();
    struct Case {
        const char* text;
        bool local;
    };
    const Case cases[] = {
        {"2024-05-01T14:03:07.250 +03:00", true}, {"2024-05-01T14:03:07.250+03:00", true},
        {"2024-05-01T14:03:07.250 +0300", true},  {"2024-05-01T14:03:07.250+03", true},
        {"2024-05-01T08:33:07.250 -02:30", true}, {"2024-05-01T14:03:07.250123 +03:00", true},  // microseconds dropped
        {"2024-05-01T11:03:07.250Z", false},      {"2024-05-01T11:03:07.250", false},           // no offset: UTC
        {"2024-05-01 11:03:07.250", false},
    };
    for (const Case& c : cases) {
        const QDateTime value = DateTimeText::read(QString::fromLatin1(c.text));
        ASSERT_TRUE(value.isValid()) << c.text;
        EXPECT_EQ(value.toMSecsSinceEpoch(), instant) << c.text;
        EXPECT_EQ(value.timeSpec(), c.local ? Qt::LocalTime : Qt::UTC) << c.text;
    }
}

TEST(DateTimeText, TextThatIsNoDateTimeReadsInvalid) {
    for (const char* text : {"", "yesterday", "2024-13-01T00:00:00", "2024-05-01T25:00:00Z", "2024-05-01T10:00:00ZZ"})
        EXPECT_FALSE(DateTimeText::read(QString::fromLatin1(text)).isValid()) << text;
}

// Stored values of different offsets compare as instants through JULIANDAY(), as the queries do.
TEST(DateTimeText, SqlComparisonThroughJulianDayComparesInstants) {
    SqlConnection db(QStringLiteral(":memory:"));
    const QDateTime earlierInMoscow(QDate(2024, 5, 1), QTime(14, 0), Qt::OffsetFromUTC, 3 * 3600);  // 11:00Z
    const QDateTime laterInLondon(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 1 * 3600);    // 11:00Z too
    const QDateTime laterStill(QDate(2024, 5, 1), QTime(11, 30), Qt::UTC);
    EXPECT_EQ(
        db.queryValue(QStringLiteral("SELECT JULIANDAY(?) = JULIANDAY(?)"), {earlierInMoscow, laterInLondon}).toInt(),
        1);
    EXPECT_EQ(
        db.queryValue(QStringLiteral("SELECT JULIANDAY(?) < JULIANDAY(?)"), {earlierInMoscow, laterStill}).toInt(), 1);
    // The texts alone would order the other way round.
    EXPECT_GT(DateTimeText::write(earlierInMoscow), DateTimeText::write(laterStill));
}

// What the reader accepts, and how, text by text: blanks around the text, the optional parts of
// the time, the offset forms and their neighbours that are refused. A refused text reads invalid.
TEST(DateTimeText, ReadsExactlyTheseForms) {
    struct Case {
        const char* text;
        const char* utc;  // the instant read, in UTC; nullptr: refused
        bool local;       // returned as local time (the text had an offset)
    };
    const Case cases[] = {
        // The date with an hour and optionally minutes, seconds and a fraction; no offset is UTC.
        {"2024-05-01T10", "2024-05-01T10:00:00.000Z", false},
        {"2024-05-01 1030", "2024-05-01T10:30:00.000Z", false},
        {"2024-05-01T1000", "2024-05-01T10:00:00.000Z", false},
        {"2024-05-01T10:00:00,5", "2024-05-01T10:00:00.500Z", false},
        {"2024-05-01T10:00:00.1234567", "2024-05-01T10:00:00.123Z", false},
        {"2024-05-01T10:00:00z", "2024-05-01T10:00:00.000Z", false},
        {"  2024-05-01T10:00:00Z\t", "2024-05-01T10:00:00.000Z", false},
        {"2024-05-01T10:00:00Z\n", "2024-05-01T10:00:00.000Z", false},
        // Offsets: with or without ':' and minutes, after at most one blank of any kind.
        {"2024-05-01T10:00:00 +14:00", "2024-04-30T20:00:00.000Z", true},
        {"2024-05-01T10:00:00-2359", "2024-05-02T09:59:00.000Z", true},
        {"2024-05-01T10:00:00\t+03:00", "2024-05-01T07:00:00.000Z", true},
        {"2024-05-01T100000.25+0300", "2024-05-01T07:00:00.250Z", true},
        // Refused: a date alone (its day reads as an offset), a lower-case 't', parts cut short,
        // a fraction without digits, offsets of other shapes, 'Z' beside an offset, two blanks.
        {"2024-05-01", nullptr, false},
        {"2024-05-01t10:00:00", nullptr, false},
        {"2024-05-01T10:3", nullptr, false},
        {"2024-05-01T10::00", nullptr, false},
        {"2024-05-01T10:00:00.", nullptr, false},
        {"2024-05-01T10:00:00+0", nullptr, false},
        {"2024-05-01T10:00:00+3:00", nullptr, false},
        {"2024-05-01T10:00:00+03:0", nullptr, false},
        {"2024-05-01T10:00:00+03:00:00", nullptr, false},
        {"2024-05-01T10:00:00 +03:00Z", nullptr, false},
        {"2024-05-01T10:00:00Z+03:00", nullptr, false},
        {"2024-05-01T10:00:00  +03:00", nullptr, false},
        {"2024-05-01T10:00:00 Z", nullptr, false},
        // Refused: no such day or time, years of three or seven digits, a one-digit month, no
        // separators, year 0.
        {"2024-02-30T10:00:00Z", nullptr, false},
        {"2024-05-01T10:00:60Z", nullptr, false},
        {"2024-05-01T24:00:00Z", nullptr, false},
        {"123-01-01T00:00Z", nullptr, false},
        {"1234567-01-01T00:00Z", nullptr, false},
        {"2024-5-01T00:00Z", nullptr, false},
        {"20240501T100000Z", nullptr, false},
        {"0000-01-01T00:00:00Z", nullptr, false},
    };
    for (const Case& c : cases) {
        const QDateTime value = DateTimeText::read(QString::fromLatin1(c.text));
        // The reading in UTC refuses and takes the same texts, as the same instants.
        const QDateTime utc = DateTimeText::readUtc(QString::fromLatin1(c.text));
        if (!c.utc) {
            EXPECT_FALSE(value.isValid()) << c.text;
            EXPECT_FALSE(utc.isValid()) << c.text;
            continue;
        }
        ASSERT_TRUE(value.isValid()) << c.text;
        EXPECT_EQ(value.toUTC().toString(Qt::ISODateWithMs), QString::fromLatin1(c.utc)) << c.text;
        EXPECT_EQ(value.timeSpec(), c.local ? Qt::LocalTime : Qt::UTC) << c.text;
        ASSERT_TRUE(utc.isValid()) << c.text;
        EXPECT_EQ(utc.toString(Qt::ISODateWithMs), QString::fromLatin1(c.utc)) << c.text;
        EXPECT_EQ(utc.timeSpec(), Qt::UTC) << c.text;
    }
    // Text beyond ASCII takes the general reading: the UTC form follows it too.
    for (const char16_t* text : {u"\u00a02024-05-01T13:00:00 +03:00\u2003", u"2024-05-01T10:00:00\u00a0Z"}) {
        const QDateTime value = DateTimeText::read(text);
        const QDateTime utc = DateTimeText::readUtc(text);
        EXPECT_EQ(utc.isValid(), value.isValid()) << QString::fromUtf16(text).toStdString();
        if (!value.isValid()) continue;
        EXPECT_EQ(utc.timeSpec(), Qt::UTC);
        EXPECT_EQ(utc.toString(Qt::ISODateWithMs), QStringLiteral("2024-05-01T10:00:00.000Z"));
        EXPECT_EQ(utc, value);
    }
}

// Years of up to six digits and with a sign, and text beyond ASCII: digits of other scripts do not
// make a year.
TEST(DateTimeText, ReadsSignedAndLongYearsAndRefusesOtherDigits) {
    const QDateTime far = DateTimeText::read(u"+202405-01-02T00:00:00Z");
    ASSERT_TRUE(far.isValid());
    EXPECT_EQ(far.date(), QDate(202405, 1, 2));
    const QDateTime before = DateTimeText::read(u"-0001-01-01T00:00:00Z");
    ASSERT_TRUE(before.isValid());
    EXPECT_EQ(before.date(), QDate(-1, 1, 1));
    EXPECT_FALSE(DateTimeText::read(u"\u0662\u0660\u0662\u0664-05-01T10:00:00Z").isValid());
    EXPECT_FALSE(DateTimeText::read(u"2024-05-01T10:00:00\u00a0Z").isValid());
    const QDateTime padded = DateTimeText::read(u"\u00a02024-05-01T10:00:00Z\u2003");
    ASSERT_TRUE(padded.isValid());
    EXPECT_EQ(padded.toUTC().toString(Qt::ISODateWithMs), QStringLiteral("2024-05-01T10:00:00.000Z"));
}

// stored_julianday() of a connection reads the stored forms as JULIANDAY() does, to the last bit,
// and leaves everything else (NULL) to JULIANDAY(): written local times in zones with odd offsets
// and summer time, the edges of each field, and texts of other forms or no date at all.
TEST(DateTimeText, StoredJulianDayIsJulianDayOfTheStoredForms) {
    LocalZone local("UTC");
    SqlConnection c(QStringLiteral(":memory:"));
    const auto both = [&c](const QString& text) {
        const SqlRow row = c.query(QStringLiteral("SELECT stored_julianday(?1), JULIANDAY(?1)"), {text}).value(0);
        return std::pair{row.valueAt(0), row.valueAt(1)};
    };
    QStringList stored;
    for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kolkata", "Pacific/Kiritimati"}) {
        local.set(zone);
        for (qint64 seconds = 0; seconds < 4102444800; seconds += 86400 * 97 + 3671)
            stored.append(DateTimeText::writeLocal(seconds));
    }
    stored << QStringLiteral("2024-02-29T23:59:59.999 +14:00") << QStringLiteral("2023-02-31T00:00:00.000 -14:00")
           << QStringLiteral("0001-01-01T00:00:00.000 +00:00") << QStringLiteral("9998-12-31T23:59:59.999 -14:59")
           << QStringLiteral("2024-05-01T11:03:07.250Z") << QStringLiteral("1970-01-01T00:00:00.001Z")
           << QStringLiteral("2024-12-31T12:00:00.500 -09:30");
    for (const QString& text : std::as_const(stored)) {
        const auto [fast, sqlite] = both(text);
        ASSERT_EQ(sqlite.metaType().id(), QMetaType::Double) << text.toStdString();
        ASSERT_EQ(fast.metaType().id(), QMetaType::Double) << text.toStdString();
        EXPECT_EQ(fast.toDouble(), sqlite.toDouble()) << text.toStdString();
    }
    for (const char* other :
         {"2024-05-01T14:03:07.250+03:00", "2024-05-01 14:03:07.250 +03:00", "2024-05-01T14:03:07 +03:00",
          "2024-05-01T24:00:00.000 +03:00", "2024-13-01T14:03:07.250 +03:00", "2024-05-00T14:03:07.250 +03:00",
          "2024-05-01T14:60:07.250 +03:00", "2024-05-01T14:03:07.250 +15:00", "2024-05-01T14:03:07.250 *03:00",
          "0000-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999 -14:00", "2024-05-01T11:03:07.250z", "yesterday", ""}) {
        const auto [fast, sqlite] = both(QString::fromLatin1(other));
        EXPECT_TRUE(fast.isNull()) << other;
        Q_UNUSED(sqlite);
    }
    EXPECT_TRUE(c.queryValue(QStringLiteral("SELECT stored_julianday(2460000.5)")).isNull());
    EXPECT_TRUE(c.queryValue(QStringLiteral("SELECT stored_julianday(NULL)")).isNull());
}
