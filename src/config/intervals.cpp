/*
 * Words a number of seconds in the largest unit that divides it evenly.
 */
#include "config/intervals.h"

#include "core/proto/russian_plural.h"

QString Intervals::label(qint64 seconds) {
    // Both special values must be tested before the divisions: never would otherwise read as a
    // count of seconds, and 0 as 0 hours.
    if (seconds == never) return QStringLiteral("Никогда");
    if (seconds == 0) return QStringLiteral("Не задан");
    // 7200 gives 2 hours, 5400 isn't a multiple of 3600 and gives 90 minutes, and 90 gives 90
    // seconds.
    if (seconds % 3600 == 0) {
        const qint64 hours = seconds / 3600;
        return QString::number(hours) + QLatin1Char(' ') +
               russianPlural(hours, QStringLiteral("час"), QStringLiteral("часа"), QStringLiteral("часов"));
    }
    if (seconds % 60 == 0) {
        const qint64 minutes = seconds / 60;
        return QString::number(minutes) + QLatin1Char(' ') +
               russianPlural(minutes, QStringLiteral("минута"), QStringLiteral("минуты"), QStringLiteral("минут"));
    }
    return QString::number(seconds) + QLatin1Char(' ') +
           russianPlural(seconds, QStringLiteral("секунда"), QStringLiteral("секунды"), QStringLiteral("секунд"));
}

ChoiceEntries Intervals::choices(const QList<qint64>& seconds) {
    ChoiceEntries entries;
    entries.reserve(seconds.size());
    for (const qint64 value : seconds) entries.append({label(value), value});
    return entries;
}
