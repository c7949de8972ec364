#include "chat/emoji_text.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype _maxCodePoints = 12;

const QRegularExpression& _emojiPattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression re(QStringLiteral("^(?:\\p{Extended_Pictographic}|\\p{Emoji_Modifier}|"
                                             "\\p{Regional_Indicator}|[0-9#*]\\x{FE0F}?\\x{20E3}|"
                                             "[\\x{200D}\\x{FE0F}])+$"),
                              QRegularExpression::UseUnicodePropertiesOption);
        re.optimize();
        return re;
    }();
    return pattern;
}

qsizetype _codePoints(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

}  // namespace

bool isEmojiOnly(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || _codePoints(trimmed) > _maxCodePoints) return false;
    return _emojiPattern().match(trimmed).hasMatch();
}
