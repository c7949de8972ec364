#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// The stored text form of date-times, used by every date-time column:
//   local time:  "2024-05-01T14:03:07.250 +03:00"  (wall-clock time, milliseconds, a blank and
//                the offset from UTC as ±HH:MM)
//   UTC time:    "2024-05-01T11:03:07.250Z"        (a QDateTime in Qt::UTC; the program itself
//                stores local times)
// Values are compared in SQL through JULIANDAY() of both sides, which compares instants
// whatever their offsets; ORDER BY on the column orders the texts.
class DateTimeText {
public:
    // The stored form of `value`: a Qt::UTC value ends in "Z", any other is written as its own
    // wall-clock time with its offset. Throws std::invalid_argument for an invalid value or an
    // offset that is not a whole number of minutes.
    static QString write(const QDateTime& value);
    // The stored form of the local time at `secsSinceEpoch`: the text write() gives for
    // QDateTime::fromSecsSinceEpoch(secsSinceEpoch), without a QDateTime in between (the paths
    // that store a received packet's times write many of these).
    static QString writeLocal(qint64 secsSinceEpoch);
    // What SQLite's JULIANDAY() gives for writeLocal(secsSinceEpoch), to the last bit (SQLite
    // counts whole milliseconds and divides them by a day's), without reading the text.
    static double julianDay(qint64 secsSinceEpoch);

    // What SQLite's JULIANDAY() gives for a stored text of the two forms above (UTF-8 bytes),
    // to the last bit, read without SQLite's general date parser; nullopt for any other text
    // (there JULIANDAY() itself has to be asked). Its SQL face is the function stored_julianday()
    // of every connection (see SqlConnection): the hot paths compare a stored time with it.
    static std::optional<double> storedJulianDay(const char* utf8, qsizetype size);

    // Reads a stored text. A text ending in an offset (an optional blank, '+' or '-', two
    // digits, then optionally an optional ':' and two digits) is that instant, returned as local
    // time; any other text is taken as UTC (a trailing "Z" is optional) and returned in Qt::UTC.
    // Fractions beyond milliseconds are dropped. Text that is no date-time gives an invalid
    // QDateTime.
    static QDateTime read(QStringView text);
    // The same instant as read(), always in Qt::UTC (invalid where read() gives invalid): for
    // readers that compare and sort many times, without a conversion to local time and back.
    static QDateTime readUtc(QStringView text);
};
