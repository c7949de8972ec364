#include "chat/emoji_text.h"

#include <gtest/gtest.h>

namespace {

TEST(EmojiText, EmojiOnlyTexts) {
    const QString thumbs = QStringLiteral("👍");
    struct Case {
        QString text;
        bool emojiOnly;
    } const cases[] = {
        {thumbs, true},
        {QStringLiteral("  👍 \n"), true},
        {QStringLiteral("👍🏽"), true},  // skin tone
        {QStringLiteral("🇷🇺"), true},        // two regional indicators
        {QStringLiteral("1️⃣"), true},   // keycap with U+FE0F
        {QStringLiteral("#⃣"), true},         // keycap without it
        {QStringLiteral("❤️"), true},
        {QStringLiteral("👍 🔥"), false},  // a blank inside is no emoji
        {QStringLiteral("ok"), false},
        {QStringLiteral("👍ok"), false},
        {QStringLiteral("1"), false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {thumbs.repeated(12), true},
        {thumbs.repeated(13), false},
        {QStringLiteral(" ") + thumbs.repeated(12) + QStringLiteral(" "), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isEmojiOnly(c.text), c.emojiOnly) << c.text.toStdString();
}

TEST(EmojiText, JoinedEmojiCountEveryCodePoint) {
    // Man, ZWJ, woman, ZWJ, girl: 5 code points. Two of them make 10, three make 15.
    const QString family = QStringLiteral("👨\u200D👩\u200D👧");
    EXPECT_TRUE(isEmojiOnly(family));
    EXPECT_TRUE(isEmojiOnly(family + family));
    EXPECT_FALSE(isEmojiOnly(family + family + family));
    EXPECT_TRUE(isEmojiOnly(family + family + QStringLiteral("👍👍")));
    EXPECT_FALSE(isEmojiOnly(family + family + QStringLiteral("👍👍👍")));
}

}  // namespace
