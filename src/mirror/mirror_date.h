#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A date-time text of the mirror service as local time. None for a missing or empty text.
// Blanks around are dropped; a text that ends neither in "Z" nor in an offset of the form
// +HH:MM or +HHMM (or with "-") counts as UTC. ISO-8601 with "T" or a blank between date and
// time, fractions of a second allowed (kept to the millisecond). Anything unreadable gives none.
std::optional<QDateTime> parseMirrorDate(const std::optional<QString>& text);
