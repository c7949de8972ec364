#pragma once

#include <QDateTime>

#include <chrono>

// An instant with microsecond precision. Rules that compare ages at the grain of a microsecond
// ("60 minutes and 1 microsecond ago") take "now" as an Instant: QDateTime holds milliseconds
// only. Stored times stay QDateTime and are converted with instantOf. "Now" itself comes from a
// Clock.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// The instant of a date-time (its milliseconds, whatever its time zone). An invalid date-time
// gives the epoch.
Instant instantOf(const QDateTime& time);

// The local date-time of an instant, cut to milliseconds.
QDateTime localDateTime(Instant instant);
