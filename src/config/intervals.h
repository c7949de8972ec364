#pragma once

#include "config/choice_entry.h"

#include <QList>
#include <QString>

// Numbers of seconds as Russian durations, for the interval drop-downs.
class Intervals {
public:
    Intervals() = delete;

    // The value meaning "never".
    static constexpr qint64 never = 2147483647;

    // "Никогда" for never, "Не задан" for 0; otherwise whole hours, else whole minutes, else
    // seconds: the number, a blank and the word in its Russian plural form ("1 час", "2 минуты",
    // "11 секунд").
    static QString label(qint64 seconds);
    // One entry per number, in the given order, labelled by label().
    static ChoiceEntries choices(const QList<qint64>& seconds);
};
