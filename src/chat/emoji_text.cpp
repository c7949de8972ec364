/*
 * Decides whether a text is emoji only by trimming it, limiting its length and matching the rest
 * against one pattern.
 */
#include "chat/emoji_text.h"

#include "core/proto/code_points.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype _maxCodePoints = 12;

const QRegularExpression& _emojiPattern() {
    static const QRegularExpression pattern = [] {
        // Digits, "#" and "*" count only as part of a keycap, so a plain "5" fails.
        QRegularExpression re(QStringLiteral("^(?:\\p{Extended_Pictographic}|\\p{Emoji_Modifier}|"
                                             "\\p{Regional_Indicator}|[0-9#*]\\x{FE0F}?\\x{20E3}|"
                                             "[\\x{200D}\\x{FE0F}])+$"),
                              QRegularExpression::UseUnicodePropertiesOption);
        re.optimize();
        return re;
    }();
    return pattern;
}

}  // namespace

bool isEmojiOnly(const QString& text) {
    const QString trimmed = text.trimmed();
    // Counts code points, not UTF-16 units: three pictographs linked by two joiners make 5.
    if (trimmed.isEmpty() || codePointCount(trimmed) > _maxCodePoints) return false;
    return _emojiPattern().match(trimmed).hasMatch();
}
