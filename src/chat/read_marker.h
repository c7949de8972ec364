// Read marks of a conversation: where the unread divider goes, how far the stored mark moves and
// how many messages must be loaded so that every unread one is in the feed.
//
// A chat's read mark is a point in time (none before the chat was first read). A message is
// unread when it is incoming and received strictly after the mark; with no mark every incoming
// message is unread. The lists taken here are one conversation's messages without reactions,
// newest first (index 0 is the newest).
#pragma once

#include "store/tables/message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The feed limit that makes room for `unread` unread messages: unread + 50, kept within
// 0..500, or the current limit when that is larger. The limit never shrinks here.
int feedLimitForUnread(int limit, int unread);

// Index of the oldest unread incoming message: walks from the newest while messages are later
// than the mark and keeps the last incoming one met. None without a mark, or when no incoming
// message is later than the mark.
std::optional<qsizetype> firstUnreadIndex(const QList<Message>& newestFirst, const std::optional<QDateTime>& mark);

// The time of the newest incoming message at or after `index` (clamped to 0..size) towards
// older messages: the mark the user has read up to. None when no incoming message lies there.
std::optional<QDateTime> readUpTo(const QList<Message>& newestFirst, qsizetype index);

// The mark to keep: the candidate when there is no stored mark or the candidate is strictly
// later; the stored mark otherwise. A mark only moves forward.
std::optional<QDateTime> advanceMark(const std::optional<QDateTime>& stored, const std::optional<QDateTime>& candidate);

// The stored text of a mark: local date-time "yyyy-MM-ddTHH:mm:ss.zzz" without a zone.
QString readMarkText(const QDateTime& mark);
// Reads a stored mark as local time; none for a missing or malformed text. Fractions of a
// second may carry up to six digits (digits beyond milliseconds are dropped).
std::optional<QDateTime> parseReadMark(const std::optional<QString>& text);
