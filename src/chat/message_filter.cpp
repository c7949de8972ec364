/*
 * Decides which messages of a feed are dropped or shown collapsed, by word entries and by ignored
 * senders. MessageFilter compiles its entries once in the constructor, and hides() then runs the
 * merged matchers over the start of a text. filterFeed() and hideIgnored() apply the two rules to
 * a whole feed and keep its order. The list functions at the end read and extend stored string
 * lists.
 */
#include "chat/message_filter.h"

#include "chat/reactions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString _regexPrefix = QStringLiteral("regex:");
constexpr qsizetype _maxScannedUnits = 10000;
constexpr qsizetype _entriesPerMatcher = 200;

// The part of a text that the filter looks at; a surrogate pair is never cut in two.
QStringView _scanned(const QString& text) {
    if (text.size() <= _maxScannedUnits) return text;
    qsizetype length = _maxScannedUnits;
    // When unit 9999 is the first half of a pair, its partner at 10000 lies outside the cut, so
    // only 9999 units are kept.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return QStringView(text).left(length);
}

// A plain entry stands between characters that are not letters, digits or "_".
QString _wholeWords(const QString& escapedWords) {
    // Lookarounds consume nothing and, unlike \b, also work for entries that begin or end in
    // punctuation: "c++" is found in "c++ code", while "cat" is not found in "cats" or "cat_1".
    return QStringLiteral("(?<![\\p{L}\\p{N}_])") + escapedWords + QStringLiteral("(?![\\p{L}\\p{N}_])");
}

std::optional<QRegularExpression> _compile(const QString& pattern) {
    QRegularExpression re(pattern,
                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid()) return std::nullopt;
    re.optimize();
    return re;
}

// The prefix test is case-sensitive and expects trimmed text, so "Regex:a" counts as a plain
// phrase.
bool _isRegexEntry(const QString& trimmed) { return trimmed.startsWith(_regexPrefix); }

}  // namespace

std::optional<QRegularExpression> compileFilterWord(const QString& entry) {
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (!_isRegexEntry(trimmed)) return _compile(_wholeWords(QRegularExpression::escape(trimmed)));
    const QString pattern = trimmed.mid(_regexPrefix.size());
    if (pattern.isEmpty()) return std::nullopt;
    return _compile(pattern);
}

// The loop must read _words, because the parameter has been moved from by then.
MessageFilter::MessageFilter(bool enabled, QStringList words) : _enabled(enabled), _words(std::move(words)) {
    QStringList plain;
    QList<QRegularExpression> plainPatterns;
    QList<QRegularExpression> regexPatterns;
    for (const QString& word : _words) {
        const std::optional<QRegularExpression> pattern = compileFilterWord(word);
        if (!pattern) continue;
        _patterns.append(*pattern);
        const QString trimmed = word.trimmed();
        if (_isRegexEntry(trimmed)) {
            regexPatterns.append(*pattern);
        } else {
            // Stored without word boundaries, which are put once around the whole group; plain and
            // plainPatterns grow in step, so the same index range means the same entries in both.
            plain.append(QRegularExpression::escape(trimmed));
            plainPatterns.append(*pattern);
        }
    }
    // Plain entries run in alternations of up to _entriesPerMatcher; a group that does not fit in
    // one compiled pattern runs entry by entry.
    for (qsizetype first = 0; first < plain.size(); first += _entriesPerMatcher) {
        // mid() clips at the end: 450 plain entries give groups of 200, 200 and 50.
        const QStringList group = plain.mid(first, _entriesPerMatcher);
        // The (?:...) makes the boundaries hold for each alternative, not just the first and the
        // last. A group of one needs no joining and falls through to its own compiled pattern.
        const std::optional<QRegularExpression> combined =
            group.size() > 1
                ? _compile(_wholeWords(QStringLiteral("(?:") + group.join(QLatin1Char('|')) + QLatin1Char(')')))
                : std::nullopt;
        if (combined)
            _matchers.append(*combined);
        else
            _matchers += plainPatterns.mid(first, _entriesPerMatcher);
    }
    // Regex entries stay separate because joining would renumber their capture groups and break
    // back-references.
    _matchers += regexPatterns;
}

bool MessageFilter::hides(const QString& text, bool disabledHere) const {
    if (!_enabled || disabledHere || _matchers.isEmpty()) return false;
    const QStringView scanned = _scanned(text);
    for (const QRegularExpression& matcher : _matchers) {
        if (matcher.match(scanned).hasMatch()) return true;
    }
    return false;
}

FilteredFeed hideIgnored(const QList<Message>& feed, const QSet<qint64>& ignoredNodes, bool showIgnored) {
    if (ignoredNodes.isEmpty()) return {{}, feed};
    FilteredFeed result;
    for (const Message& message : feed) {
        if (message.isOutgoing || !ignoredNodes.contains(message.fromNum)) {
            result.messages.append(message);
        } else if (showIgnored && !isReaction(message)) {
            // A reaction has no bubble of its own to collapse, so even with showIgnored it is left
            // out.
            result.messages.append(message);
            result.hidden.insert(message.id);
        }
    }
    return result;
}

FilteredFeed filterFeed(const QList<Message>& feed, const MessageFilter* filter, bool disabledHere, bool showHidden) {
    if (!filter || !filter->enabled() || disabledHere) return {{}, feed};
    FilteredFeed result;
    for (const Message& message : feed) {
        // Own messages are never tested; the per-chat switch was already handled above, so hides()
        // gets only the text.
        const bool hidden = !message.isOutgoing && filter->hides(message.body);
        if (hidden) result.hidden.insert(message.id);
        if (!hidden || showHidden) result.messages.append(message);
    }
    return result;
}

QStringList decodeStringList(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON such as {"a":1} parses without error, hence the separate array test.
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    QStringList list;
    for (const QJsonValue& value : document.array()) {
        if (value.isString()) list.append(value.toString());
    }
    return list;
}

QStringList addFilterWord(const QStringList& entries, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return entries;
    const QString lower = trimmed.toLower();
    for (const QString& entry : entries) {
        if (entry.toLower() == lower) return entries;
    }
    return entries + QStringList{trimmed};
}
