// The word filter and the ignored-node rule that hide messages from the chat feed.
//
// A filter entry is a word or phrase, matched as a whole word regardless of case, or "regex:"
// followed by a regular expression matched regardless of case in Unicode mode. Settings:
// "messages.filter.on", "messages.filter.words" (JSON array of entries),
// "messages.filter.offChats" (JSON array of chat ids where the filter is off) and
// "messages.showIgnored".
#pragma once

#include "store/tables/message.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The pattern of one entry: a trimmed plain entry is escaped and must stand between characters
// that are not letters, digits or "_"; "regex:" + pattern is taken as written. None for an empty
// entry, an empty pattern or a pattern that does not compile.
std::optional<QRegularExpression> compileFilterWord(const QString& entry);

// The filter as the settings describe it, with its entries compiled once.
class MessageFilter {
public:
    explicit MessageFilter(bool enabled = false, QStringList words = {});

    bool enabled() const { return _enabled; }
    const QStringList& words() const { return _words; }
    // One pattern per entry that compiles, in entry order.
    const QList<QRegularExpression>& patterns() const { return _patterns; }

    // Whether the filter hides a message text: only when enabled, not switched off for the chat
    // and some pattern matches within the first 10000 UTF-16 code units of the text.
    bool hides(const QString& text, bool disabledHere = false) const;

private:
    bool _enabled;
    QStringList _words;
    QList<QRegularExpression> _patterns;
    // What hides() runs: the plain entries joined in alternations (one pass over the text for
    // many entries instead of one each), then each "regex:" entry on its own. Same answers as
    // _patterns.
    QList<QRegularExpression> _matchers;
};

// A feed after a hiding rule: the messages to display and the ids of those among them that are
// shown collapsed as hidden.
struct FilteredFeed {
    QSet<qint64> hidden;
    QList<Message> messages;

    bool operator==(const FilteredFeed& other) const = default;
};

// Drops the incoming messages of ignored nodes; with `showIgnored` their texts stay, marked as
// hidden, and only their reactions are dropped. Own messages always stay.
FilteredFeed hideIgnored(const QList<Message>& feed, const QSet<qint64>& ignoredNodes, bool showIgnored);

// Applies the word filter to the incoming messages of a feed (none when `filter` is null, off or
// `disabledHere`). With `showHidden` the feed stays whole and `hidden` marks the matches;
// otherwise the matches are left out.
FilteredFeed filterFeed(const QList<Message>& feed, const MessageFilter* filter, bool disabledHere, bool showHidden);

// Every string of a stored JSON array, in order (empty ones included); absent, empty, malformed
// or non-array text gives an empty list.
QStringList decodeStringList(const std::optional<QString>& text);

// The entries after adding `text`: unchanged for a blank text or one equal to an entry without
// regard to case; otherwise the trimmed text is appended.
QStringList addFilterWord(const QStringList& entries, const QString& text);
