#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

// An instant with microsecond precision. Rules that compare ages at the grain of a microsecond
// ("60 minutes and 1 microsecond ago") take "now" as an Instant: QDateTime holds milliseconds
// only. Stored times stay QDateTime and are converted with instantOf.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// The current instant of the system clock, or the instant it was held at. Rules take "now" as an
// argument that defaults to this, so tests can pass any instant.
Instant currentInstant();

// Holds currentInstant at `instant` (none: the system clock again). For screen tests that replay a
// mesh recorded at another time: "heard within 24 hours" and every relative time then count from
// the recording.
void holdCurrentInstant(std::optional<Instant> instant);

// The instant of a date-time (its milliseconds, whatever its time zone). An invalid date-time
// gives the epoch.
Instant instantOf(const QDateTime& time);

// The local date-time of an instant, cut to milliseconds.
QDateTime localDateTime(Instant instant);
