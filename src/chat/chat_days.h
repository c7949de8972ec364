// Day separators of a conversation and their Russian labels ("Сегодня", "Вчера", "5 марта",
// "5 марта 2023").
#pragma once

#include "store/tables/message.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Same year, month and day, each read in the date-time's own time zone.
bool sameDay(const QDateTime& a, const QDateTime& b);

// Whether a day separator goes above the message at `index` of a newest-first list: always for
// the oldest loaded message, otherwise when the next older message is on another day.
bool startsDay(const QList<Message>& newestFirst, qsizetype index);

// The separator text of a message time seen at `now`: "Сегодня", "Вчера", or the day of month,
// a blank and the month's short genitive name, followed by a blank and the year when the year
// differs from now's. An invalid time gives an empty text.
QString dayLabel(const QDateTime& time, const QDateTime& now);
