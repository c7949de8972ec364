#include "core/radio/journal_redaction.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

const QString _hidden = QStringLiteral("\u2026");

// Key, then "=" or ":" with optional blanks around it; a quote may close a quoted key first.
#define TM_KEY_SEPARATOR "([\"']?\\s*[=:]\\s*)"

// A coordinate key not preceded by a letter (group 1), so that keys running into a number
// ("lat=55lat=55.75") still count, its separator (group 2) and the whole value after it, up to a
// blank, a comma, a semicolon or a closing bracket.
const QRegularExpression& _coords() {
    static const QRegularExpression pattern(
        QStringLiteral(
            "(?<![A-Za-z])(latitude_i|longitude_i|latitude|longitude|latI|lonI|lat|lon|lng|long)" TM_KEY_SEPARATOR
            "[^\\s,;)\\]}]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A message text key (group 1) with its separator, or blanks before a quoted text (group 2); the
// text runs to the end, line breaks included.
const QRegularExpression& _texts() {
    static const QRegularExpression pattern(
        QStringLiteral("\\b(msg|text|message|payload)(" TM_KEY_SEPARATOR "|\\s+(?=[\"'\u00AB])).+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// A channel key not preceded by a letter (group 1) and its separator (group 2); the value is found
// by _channelValueEnd.
const QRegularExpression& _channelKeys() {
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z])(channel[ _]?name|chan[ _]?name|ch_?name|channel|chan|ch)" TM_KEY_SEPARATOR),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The start of the next "key=" or "key:" after a value, with the comma or semicolon before it.
const QRegularExpression& _nextKey() {
    static const QRegularExpression pattern(
        QStringLiteral("[,;]?\\s+[A-Za-z_][\\w.-]*\\s*[=:]|[,;]\\s*[A-Za-z_][\\w.-]*\\s*[=:]"));
    return pattern;
}

#undef TM_KEY_SEPARATOR

// A channel number or hash, which says nothing about the channel's name.
const QRegularExpression& _number() {
    static const QRegularExpression pattern(QStringLiteral("^[-+]?(0x[0-9a-f]+|\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Replaces every match of `pattern` by its key (group 1), its separator (group 2) and "…", except
// the matches that `keep` accepts.
template <typename Keep>
QString _hideValues(const QString& text, const QRegularExpression& pattern, Keep keep) {
    QString result;
    qsizetype from = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (keep(match)) {
            continue;
        }
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += match.captured(1) + match.captured(2) + _hidden;
        from = match.capturedEnd();
    }
    if (from == 0) {
        return text;
    }
    result += QStringView(text).mid(from);
    return result;
}

}  // namespace

namespace {

// Where the channel value starting at `from` ends: after a quoted value, or before the next key, a
// line break or the end of the text (trailing blanks, commas and semicolons are left outside).
const QString _openingQuotes = QStringLiteral("\"'\u00AB");
const QString _closingQuotes = QStringLiteral("\"'\u00BB");

qsizetype _channelValueEnd(const QString& text, qsizetype from) {
    const qsizetype quote = _openingQuotes.indexOf(from < text.size() ? text.at(from) : QChar());
    if (quote >= 0) {
        const qsizetype end = text.indexOf(_closingQuotes.at(quote), from + 1);
        return end < 0 ? text.size() : end + 1;
    }
    qsizetype end = text.size();
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    const qsizetype lineBreak = text.indexOf(lineBreaks, from);
    if (lineBreak >= 0) end = lineBreak;
    const QRegularExpressionMatch next = _nextKey().match(text, from);
    if (next.hasMatch() && next.capturedStart() < end) end = next.capturedStart();
    while (end > from && (text.at(end - 1).isSpace() || text.at(end - 1) == u',' || text.at(end - 1) == u';')) --end;
    return end;
}

QString _hideChannelNames(const QString& text) {
    QString result;
    qsizetype from = 0;
    qsizetype searchFrom = 0;
    for (;;) {
        const QRegularExpressionMatch key = _channelKeys().match(text, searchFrom);
        if (!key.hasMatch()) break;
        const qsizetype valueStart = key.capturedEnd();
        const qsizetype valueEnd = _channelValueEnd(text, valueStart);
        searchFrom = std::max(valueEnd, valueStart + 1);
        const QString value = text.mid(valueStart, valueEnd - valueStart);
        if (value.isEmpty() || _number().match(value).hasMatch()) continue;
        result += QStringView(text).mid(from, key.capturedStart() - from);
        result += key.captured(1) + key.captured(2);
        // A quoted value keeps its quotes, so that the text after it stays outside the value when
        // the result is read again.
        const qsizetype quote = _openingQuotes.indexOf(value.at(0));
        if (quote >= 0 && value.size() >= 2 && value.endsWith(_closingQuotes.at(quote)))
            result += value.at(0) + _hidden + value.back();
        else
            result += _hidden;
        from = valueEnd;
    }
    if (from == 0) return text;
    result += QStringView(text).mid(from);
    return result;
}

}  // namespace

namespace {

QString _hideOnce(const QString& text) {
    const auto hideAll = [](const QRegularExpressionMatch&) { return false; };
    QString result = _hideValues(text, _coords(), hideAll);
    result = _hideChannelNames(result);
    return _hideValues(result, _texts(), hideAll);
}

// Passes over a text before it counts as unreadable and is hidden whole.
constexpr int _mostPasses = 16;

}  // namespace

QString redactNodeLog(const QString& text) {
    // One pass can leave a text that a second pass reads differently: hiding a quoted message text
    // takes its quote away, and a channel value before it then runs on to the end. The passes go on
    // until nothing changes, so that what is written is hidden again as it is; every pass only
    // replaces values by "…", so this ends. A text that still changes after many passes is hidden
    // whole rather than written half hidden.
    QString result = text;
    for (int pass = 0; pass < _mostPasses; ++pass) {
        QString next = _hideOnce(result);
        if (next == result) return result;
        result = std::move(next);
    }
    return _hidden;
}

QString redactMqttTopic(const QString& topic) {
    QStringList segments = topic.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        if (segments[i] != QLatin1String("2")) {
            continue;
        }
        const QString& kind = segments[i + 1];
        if (kind == QLatin1String("e") || kind == QLatin1String("c") || kind == QLatin1String("json")) {
            if (i + 2 < segments.size()) {
                segments[i + 2] = _hidden;
            }
        }
        return segments.join(QLatin1Char('/'));
    }
    if (segments.size() <= 1) {
        return topic;
    }
    return segments.first() + QLatin1Char('/') + _hidden;
}
