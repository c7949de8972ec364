#include "core/radio/journal_redaction.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString _hidden = QStringLiteral("\u2026");

// Key, then "=" or ":" with optional blanks around it; a quote may close a quoted key first.
#define TM_KEY_SEPARATOR "([\"']?\\s*[=:]\\s*)"

// A coordinate key at a word boundary (group 1), its separator (group 2), a decimal number.
const QRegularExpression& _coords() {
    static const QRegularExpression pattern(
        QStringLiteral("\\b(lat|lon|lng|long|latitude|longitude|latI|lonI|latitude_i|longitude_i)" TM_KEY_SEPARATOR
                       "[-+]?\\d+(\\.\\d+)?"),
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

// A channel key (group 1), its separator (group 2) and its value (group 3): quoted, or a run up to
// the next blank, comma, semicolon or closing bracket.
const QRegularExpression& _channels() {
    static const QRegularExpression pattern(
        QStringLiteral("\\b(channel[ _]?name|ch_?name|channel|chan|ch)" TM_KEY_SEPARATOR
                       "(\"[^\"]*\"|'[^']*'|\u00AB[^\u00BB]*\u00BB|[^\\s,;)\\]}]+)"),
        QRegularExpression::CaseInsensitiveOption);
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

QString redactNodeLog(const QString& text) {
    const auto hideAll = [](const QRegularExpressionMatch&) { return false; };
    QString result = _hideValues(text, _coords(), hideAll);
    result = _hideValues(result, _channels(), [](const QRegularExpressionMatch& match) {
        return _number().match(match.captured(3)).hasMatch();
    });
    return _hideValues(result, _texts(), hideAll);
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
