#include "config/intervals.h"

#include <array>

namespace {

// The word for a count: [one, few, many].
QString _word(qint64 count, const std::array<const char*, 3>& forms) {
    const qint64 n = count < 0 ? -count : count;
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    if (last == 1 && lastTwo != 11) return QString::fromUtf8(forms[0]);
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return QString::fromUtf8(forms[1]);
    return QString::fromUtf8(forms[2]);
}

}  // namespace

QString Intervals::label(qint64 seconds) {
    if (seconds == never) return QStringLiteral("Никогда");
    if (seconds == 0) return QStringLiteral("Не задан");
    if (seconds % 3600 == 0) {
        const qint64 hours = seconds / 3600;
        return QString::number(hours) + QLatin1Char(' ') + _word(hours, {"час", "часа", "часов"});
    }
    if (seconds % 60 == 0) {
        const qint64 minutes = seconds / 60;
        return QString::number(minutes) + QLatin1Char(' ') + _word(minutes, {"минута", "минуты", "минут"});
    }
    return QString::number(seconds) + QLatin1Char(' ') + _word(seconds, {"секунда", "секунды", "секунд"});
}

ChoiceEntries Intervals::choices(const QList<qint64>& seconds) {
    ChoiceEntries entries;
    entries.reserve(seconds.size());
    for (const qint64 value : seconds) entries.append({label(value), int(value)});
    return entries;
}
