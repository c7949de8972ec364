/*
 * Hides feed messages by sender or by filter words, and reads and extends the word lists. Entries
 * are compiled once, when a MessageFilter is made, and hides() then tries the patterns in turn
 * until one matches. Both feed functions return the messages to show with a set of hidden ids, and
 * neither hides outgoing messages.
 */
#include "data/message_filter.h"

#include "data/reactions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString _regexPrefix = QStringLiteral("regex:");
constexpr qsizetype _maxScannedUnits = 10000;

// The part of a text that the filter looks at; a surrogate pair is never cut in two.
QStringView _scanned(const QString& text) {
    if (text.size() <= _maxScannedUnits)
        return text;
    qsizetype length = _maxScannedUnits;
    // When unit 9999 is a high surrogate, its partner at 10000 lies beyond the cut, so the view
    // ends after 9999 units.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return QStringView(text).left(length);
}

}  // namespace

std::optional<QRegularExpression> compileFilterWord(const QString& entry) {
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString pattern;
    // The prefix is matched case-sensitively, so "Regex:a" is taken as a plain word. Blanks after
    // the prefix stay part of the pattern.
    if (trimmed.startsWith(_regexPrefix)) {
        pattern = trimmed.mid(_regexPrefix.size());
        if (pattern.isEmpty())
            return std::nullopt;
    } else {
        // The lookarounds ask only that no letter, digit or underscore touches the word: "cat" is
        // found in "a cat!" but not in "cats" or "cat_1". Unlike \b, they also work for entries
        // that end in punctuation, such as "c++".
        pattern = QStringLiteral("(?<![\\p{L}\\p{N}_])") + QRegularExpression::escape(trimmed) +
                  QStringLiteral("(?![\\p{L}\\p{N}_])");
    }
    QRegularExpression re(pattern,
                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid())
        return std::nullopt;
    re.optimize();
    return re;
}

MessageFilter::MessageFilter(bool enabled, QStringList words) : _enabled(enabled), _words(std::move(words)) {
    for (const QString& word : _words) {
        // An entry that does not compile stays in _words but adds no pattern, so one bad
        // expression does not disable the others.
        if (std::optional<QRegularExpression> pattern = compileFilterWord(word))
            _patterns.append(*pattern);
    }
}

bool MessageFilter::hides(const QString& text, bool disabledHere) const {
    if (!_enabled || disabledHere || _patterns.isEmpty())
        return false;
    const QStringView scanned = _scanned(text);
    for (const QRegularExpression& pattern : _patterns) {
        if (pattern.match(scanned).hasMatch())
            return true;
    }
    return false;
}

FilteredFeed hideIgnored(const QList<Message>& feed, const QSet<qint64>& ignoredNodes, bool showIgnored) {
    if (ignoredNodes.isEmpty())
        return {{}, feed};
    FilteredFeed result;
    for (const Message& message : feed) {
        if (message.isOutgoing || !ignoredNodes.contains(message.fromNum)) {
            result.messages.append(message);
        } else if (showIgnored && !isReaction(message)) {
            // Only messages that stay in the feed get their id into hidden; reactions of ignored
            // nodes are dropped even when showIgnored is set.
            result.messages.append(message);
            result.hidden.insert(message.id);
        }
    }
    return result;
}

FilteredFeed filterFeed(const QList<Message>& feed, const MessageFilter* filter, bool disabledHere, bool showHidden) {
    if (!filter || !filter->enabled() || disabledHere)
        return {{}, feed};
    FilteredFeed result;
    for (const Message& message : feed) {
        const bool hidden = !message.isOutgoing && filter->hides(message.body);
        // The id is recorded even if the message is then left out, so hidden may name messages
        // that are not in the result, unlike in hideIgnored.
        if (hidden)
            result.hidden.insert(message.id);
        if (!hidden || showHidden)
            result.messages.append(message);
    }
    return result;
}

QStringList decodeStringList(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList list;
    for (const QJsonValue& value : document.array()) {
        // Elements that are not strings are skipped: ["a", 1, "b"] gives a and b.
        if (value.isString())
            list.append(value.toString());
    }
    return list;
}

QStringList addFilterWord(const QStringList& entries, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return entries;
    const QString lower = trimmed.toLower();
    for (const QString& entry : entries) {
        // Entries differing only in case count as duplicates: adding " Spam " to a list with
        // "spam" leaves it unchanged.
        if (entry.toLower() == lower)
            return entries;
    }
    return entries + QStringList{trimmed};
}
