#include "store/sql/date_time_text.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

QString DateTimeText::write(const QDateTime& value) {
    if (!value.isValid()) throw std::invalid_argument("invalid date-time cannot be stored");
    const QDate date = value.date();
    const QTime time = value.time();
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

QDateTime DateTimeText::read(QStringView text) {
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
    if (hasOffset) {
        const QDateTime instant(date, time, Qt::OffsetFromUTC, offsetSeconds);
        return instant.isValid() ? instant.toLocalTime() : QDateTime();
    }
    return QDateTime(date, time, Qt::UTC);
}
