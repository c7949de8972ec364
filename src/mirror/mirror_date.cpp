/*
 * Brings a date text to one form with an explicit zone, splits it with a single pattern, checks
 * the ranges, and goes through UTC to local time.
 */
#include "mirror/mirror_date.h"

#include <QRegularExpression>

std::optional<QDateTime> parseMirrorDate(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    QString s = text->trimmed();
    static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
    // The pattern below requires a zone. A bare "+03" is not recognised here, so it becomes "+03Z"
    // and gives none.
    if (!zoned.match(s).hasMatch()) s += QLatin1Char('Z');
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-?(\\d\\d)-?(\\d\\d)[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       " ?(?:(Z)|([+-])(\\d\\d):?(\\d\\d))$"));
    const QRegularExpressionMatch m = form.match(s);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Cut, not rounded, to three digits, then padded on the right: ".5" is 500 ms, ".1239" is 123
    // ms.
    const int millis = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(hour, minute, second, millis);
    // The pattern checks digits only; February 30 or hour 24 is refused here.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    qint64 offsetSeconds = 0;
    if (m.captured(8).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime utc(day, time, Qt::UTC);
    // Local time minus its offset is UTC: 12:00+03:00 has offset 10800 and becomes 09:00.
    utc = utc.addSecs(-offsetSeconds);
    if (!utc.isValid()) return std::nullopt;
    return utc.toLocalTime();
}
