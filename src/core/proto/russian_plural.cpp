/*
 * Picks a Russian word form from the last one and two digits of a count, and builds the hop text
 * with it.
 */
#include "core/proto/russian_plural.h"

QString russianPlural(qint64 count, const QString& one, const QString& few, const QString& many) {
    const qint64 n = count < 0 ? -count : count;
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    // The teens are the exception: 21 gives `one`, but 11 and 111 fall through to `many`.
    if (last == 1 && lastTwo != 11) return one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return few;
    return many;
}

QString hopCount(qint64 hops) {
    return QString::number(hops) + QLatin1Char(' ') +
           russianPlural(hops, QStringLiteral("хоп"), QStringLiteral("хопа"), QStringLiteral("хопов"));
}
