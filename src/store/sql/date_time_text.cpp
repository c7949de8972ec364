#include "store/sql/date_time_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace {

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Writes `v` as `width` digits at `out`.
char16_t* putDigits(char16_t* out, int v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + v % 10);
        v /= 10;
    }
    return out + width;
}

// The stored form of a wall-clock time of the years 0 to 9999 and its offset (a whole number of
// minutes), or of a UTC time.
QString formatDateTime(int year, int month, int day, int hour, int minute, int second, int msec, bool utc,
                       int offsetSeconds) {
    char16_t text[32];
    char16_t* out = putDigits(text, year, 4);
    *out++ = u'-';
    out = putDigits(out, month, 2);
    *out++ = u'-';
    out = putDigits(out, day, 2);
    *out++ = u'T';
    out = putDigits(out, hour, 2);
    *out++ = u':';
    out = putDigits(out, minute, 2);
    *out++ = u':';
    out = putDigits(out, second, 2);
    *out++ = u'.';
    out = putDigits(out, msec, 3);
    if (utc) {
        *out++ = u'Z';
    } else {
        const int minutes = qAbs(offsetSeconds) / 60;
        *out++ = u' ';
        *out++ = offsetSeconds < 0 ? u'-' : u'+';
        out = putDigits(out, minutes / 60 % 100, 2);
        *out++ = u':';
        out = putDigits(out, minutes % 60, 2);
    }
    return QString(reinterpret_cast<const QChar*>(text), out - text);
}

}  // namespace

std::optional<double> DateTimeText::storedJulianDay(const char* utf8, qsizetype size) {
    // "YYYY-MM-DDTHH:MM:SS.mmm" and then " +HH:MM" or "Z"; each field in the range SQLite takes.
    if (size != 30 && size != 24) return std::nullopt;
    const auto* t = reinterpret_cast<const unsigned char*>(utf8);
    // The digit at `i` (above 9 for any other character) and the two-digit number from `i` (100 if
    // either is no digit).
    const auto at = [t](int i) { return unsigned(t[i]) - unsigned('0'); };
    const auto two = [&at](int i) { return at(i) > 9 || at(i + 1) > 9 ? 100u : at(i) * 10 + at(i + 1); };
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.') return std::nullopt;
    const unsigned century = two(0);
    const unsigned yearOfCentury = two(2);
    const unsigned month = two(5);
    const unsigned day = two(8);
    const unsigned hour = two(11);
    const unsigned minute = two(14);
    const unsigned second = two(17);
    const unsigned milli = at(20) > 9 || at(21) > 9 || at(22) > 9 ? 1000u : at(20) * 100 + at(21) * 10 + at(22);
    // Years 1 to 9998: far from the ends of SQLite's range, whatever the offset.
    const unsigned year = century * 100 + yearOfCentury;
    if (century > 99 || yearOfCentury > 99 || year < 1 || year > 9998 || month < 1 || month > 12 || day < 1 ||
        day > 31 || hour > 23 || minute > 59 || second > 59 || milli > 999)
        return std::nullopt;
    int offsetMinutes = 0;
    if (size == 24) {
        if (t[23] != 'Z') return std::nullopt;
    } else {
        if (t[23] != ' ' || (t[24] != '+' && t[24] != '-') || t[27] != ':') return std::nullopt;
        const unsigned offsetHours = two(25);
        const unsigned offsetRest = two(28);
        if (offsetHours > 14 || offsetRest > 59) return std::nullopt;
        offsetMinutes = (t[24] == '-' ? -1 : 1) * int(offsetHours * 60 + offsetRest);
    }
    int y = int(year);
    int m = int(month);
    const int d = int(day);
    // SQLite's own arithmetic (its computeJD()), step by step, so that every bit agrees.
    if (m <= 2) {
        --y;
        m += 12;
    }
    const int a = y / 100;
    const int b = 2 - a + (a / 4);
    const int x1 = 36525 * (y + 4716) / 100;
    const int x2 = 306001 * (m + 1) / 10000;
    qint64 ms = qint64((x1 + x2 + d + b - 1524.5) * 86400000);
    const double seconds = second + double(milli) / 1000.0;
    ms += qint64(hour) * 3600000 + qint64(minute) * 60000 + qint64(seconds * 1000 + 0.5);
    ms -= qint64(offsetMinutes) * 60000;
    return double(ms) / 86400000.0;
}

QString DateTimeText::writeLocal(qint64 secsSinceEpoch) {
    const std::time_t seconds = std::time_t(secsSinceEpoch);
    std::tm local{};
    if (qint64(seconds) == secsSinceEpoch && localtime_r(&seconds, &local) && local.tm_year >= -1900 &&
        local.tm_year <= 9999 - 1900 && local.tm_sec <= 59 && local.tm_gmtoff % 60 == 0 &&
        qAbs(local.tm_gmtoff) < 100 * 3600) {
        return formatDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec, 0, false, int(local.tm_gmtoff));
    }
    return write(QDateTime::fromSecsSinceEpoch(secsSinceEpoch));
}

double DateTimeText::julianDay(qint64 secsSinceEpoch) {
    constexpr qint64 epochMs = 210866760000000;  // 1970-01-01T00:00Z on SQLite's day count
    constexpr double dayMs = 86400000.0;
    return double(secsSinceEpoch * 1000 + epochMs) / dayMs;
}

QString DateTimeText::write(const QDateTime& value) {
    if (!value.isValid()) throw std::invalid_argument("invalid date-time cannot be stored");
    const QDate date = value.date();
    const QTime time = value.time();
    if (date.year() >= 0 && date.year() <= 9999) {
        const bool utc = value.timeSpec() == Qt::UTC;
        const int offset = utc ? 0 : value.offsetFromUtc();
        if (offset % 60 == 0 && qAbs(offset) < 100 * 3600)
            return formatDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                                  time.msec(), utc, offset);
    }
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(time.hour()),
                            twoDigits(time.minute()), twoDigits(time.second()))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    if (value.timeSpec() == Qt::UTC) return text + QLatin1Char('Z');
    const int offset = value.offsetFromUtc();
    if (offset % 60 != 0)
        throw std::invalid_argument("a UTC offset that is not a whole number of minutes cannot be stored");
    const int minutes = qAbs(offset) / 60;
    text += offset < 0 ? QStringLiteral(" -") : QStringLiteral(" +");
    text += twoDigits(minutes / 60) + QLatin1Char(':') + twoDigits(minutes % 60);
    return text;
}

namespace {

// The instant of a wall-clock time at an offset from UTC: as local time, or in Qt::UTC (without
// the local zone's rules, which cost a look-up on every conversion).
QDateTime instantOf(const QDate& date, const QTime& time, int offsetSeconds, bool local) {
    const QDateTime instant(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!instant.isValid()) return QDateTime();
    return local ? instant.toLocalTime() : instant.toUTC();
}

// The reading of any text, characters beyond ASCII included (their digits and blanks count as
// the Unicode classes say).
QDateTime readGeneral(QStringView text, bool local) {
    // The date and time part, then what follows it (offset, "Z" or nothing).
    static const QRegularExpression dateTime(
        QStringLiteral("^([+-]?\\d{4,6})-(\\d\\d)-(\\d\\d)"
                       "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?)?"));
    static const QRegularExpression offsetAtEnd(QStringLiteral("\\s?([+-])(\\d\\d)(?::?(\\d\\d))?$"));

    QStringView body = text.trimmed();
    int offsetSeconds = 0;
    bool hasOffset = false;
    const QRegularExpressionMatch offsetMatch = offsetAtEnd.match(body);
    if (offsetMatch.hasMatch()) {
        hasOffset = true;
        const int hours = offsetMatch.capturedView(2).toInt();
        const int minutes = offsetMatch.capturedView(3).isEmpty() ? 0 : offsetMatch.capturedView(3).toInt();
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (offsetMatch.capturedView(1) == QLatin1String("-")) offsetSeconds = -offsetSeconds;
        body = body.first(offsetMatch.capturedStart(0));
    } else if (body.endsWith(QLatin1Char('Z')) || body.endsWith(QLatin1Char('z'))) {
        body.chop(1);
    }

    const QRegularExpressionMatch m = dateTime.match(body);
    if (!m.hasMatch() || m.capturedLength(0) != body.size()) return QDateTime();
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    int msec = 0;
    if (m.capturedLength(7) > 0) {
        QString fraction = m.captured(7).left(3);
        while (fraction.size() < 3) fraction += QLatin1Char('0');
        msec = fraction.toInt();
    }
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt(), msec);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    if (hasOffset) return instantOf(date, time, offsetSeconds, local);
    return QDateTime(date, time, Qt::UTC);
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The value of `count` ASCII digits at `at`.
int digitsAt(QStringView text, qsizetype at, qsizetype count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

// Whether `count` ASCII digits stand at `at`.
bool hasDigits(QStringView text, qsizetype at, qsizetype count) {
    if (at + count > text.size()) return false;
    for (qsizetype i = at; i < at + count; ++i)
        if (!isDigit(text[i].unicode())) return false;
    return true;
}

// The reading of a text of ASCII characters alone, as readGeneral reads it, without a regular
// expression: the stored texts are read thousands at a time.
QDateTime readAscii(QStringView text, bool local) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode())) ++begin;
    while (end > begin && isBlank(text[end - 1].unicode())) --end;
    QStringView body = text.sliced(begin, end - begin);

    // The offset at the end: an optional blank, the sign, two digits, then optionally an
    // optional ':' and two digits. The earliest start that reaches the end is the one taken.
    int offsetSeconds = 0;
    bool hasOffset = false;
    const qsizetype n = body.size();
    for (qsizetype start = std::max<qsizetype>(0, n - 7); start + 3 <= n && !hasOffset; ++start) {
        const qsizetype sign = isBlank(body[start].unicode()) ? start + 1 : start;
        if (sign >= n || (body[sign] != u'+' && body[sign] != u'-') || !hasDigits(body, sign + 1, 2)) continue;
        const qsizetype rest = n - (sign + 3);
        int minutes = 0;
        if (rest == 2 && hasDigits(body, sign + 3, 2))
            minutes = digitsAt(body, sign + 3, 2);
        else if (rest == 3 && body[sign + 3] == u':' && hasDigits(body, sign + 4, 2))
            minutes = digitsAt(body, sign + 4, 2);
        else if (rest != 0)
            continue;
        hasOffset = true;
        offsetSeconds = (digitsAt(body, sign + 1, 2) * 60 + minutes) * 60;
        if (body[sign] == u'-') offsetSeconds = -offsetSeconds;
        body = body.first(start);
    }
    if (!hasOffset && (body.endsWith(QLatin1Char('Z')) || body.endsWith(QLatin1Char('z')))) body.chop(1);

    // The date: a year of four to six digits (with an optional sign), the month and the day.
    qsizetype at = 0;
    bool negative = false;
    if (at < body.size() && (body[at] == u'+' || body[at] == u'-')) negative = body[at++] == u'-';
    qsizetype yearDigits = 0;
    while (at + yearDigits < body.size() && isDigit(body[at + yearDigits].unicode())) ++yearDigits;
    if (yearDigits < 4 || yearDigits > 6) return QDateTime();
    const int year = (negative ? -1 : 1) * digitsAt(body, at, yearDigits);
    at += yearDigits;
    if (at + 6 > body.size() || body[at] != u'-' || !hasDigits(body, at + 1, 2) || body[at + 3] != u'-' ||
        !hasDigits(body, at + 4, 2))
        return QDateTime();
    const int month = digitsAt(body, at + 1, 2);
    const int day = digitsAt(body, at + 4, 2);
    at += 6;

    // The time: 'T' or a blank, the hour, then optionally the minute, the second (each after an
    // optional ':') and a fraction of the second (after '.' or ',').
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (at < body.size() && (body[at] == u'T' || body[at] == u' ') && hasDigits(body, at + 1, 2)) {
        hour = digitsAt(body, at + 1, 2);
        at += 3;
        // The minute or the second at `at`, after an optional ':'; false when there is none.
        const auto part = [&](int& out) {
            const qsizetype colon = at < body.size() && body[at] == u':' ? 1 : 0;
            if (!hasDigits(body, at + colon, 2)) return false;
            out = digitsAt(body, at + colon, 2);
            at += colon + 2;
            return true;
        };
        if (part(minute) && part(second) && at + 1 < body.size() && (body[at] == u'.' || body[at] == u',') &&
            isDigit(body[at + 1].unicode())) {
            qsizetype fractionEnd = at + 1;
            while (fractionEnd < body.size() && isDigit(body[fractionEnd].unicode())) ++fractionEnd;
            // Milliseconds: the first three digits, missing ones as zeros.
            for (qsizetype i = 0; i < 3; ++i)
                msec = msec * 10 + (at + 1 + i < fractionEnd ? body[at + 1 + i].unicode() - u'0' : 0);
            at = fractionEnd;
        }
    }
    if (at != body.size()) return QDateTime();

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    if (hasOffset) return instantOf(date, time, offsetSeconds, local);
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

namespace {

// The instant a text names, as local time or in Qt::UTC: ASCII texts (all the stored ones) without
// the regular expression.
QDateTime readAs(QStringView text, bool local) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return readGeneral(text, local);
    return readAscii(text, local);
}

}  // namespace

QDateTime DateTimeText::read(QStringView text) { return readAs(text, true); }

QDateTime DateTimeText::readUtc(QStringView text) { return readAs(text, false); }
