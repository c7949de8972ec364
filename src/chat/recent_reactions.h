// The user's recently used reaction emoji ("chat.recentReactions": a JSON array of texts, most
// recent first) and the quick-reaction row built from them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The eleven default quick reactions, in their fixed order.
const QStringList& defaultQuickReactions();

// The stored list: every non-empty text of a JSON array, in order. Absent, empty, malformed or
// non-array text gives an empty list.
QStringList parseRecentReactions(const std::optional<QString>& text);

// The stored text of a list: a JSON array, non-ASCII characters written as they are.
QString recentReactionsText(const QStringList& recent);

// The list after using `emoji`: the emoji first, then the other entries in their order, at most 11.
QStringList useReaction(const QStringList& recent, const QString& emoji);

// The quick row: the recent list followed by the defaults not in it, at most 11 entries.
QStringList quickReactions(const QStringList& recent);
