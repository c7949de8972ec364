/*
 * Runs GlyphZip::apply on fixed strings to pin down which Cyrillic letters turn into Latin
 * letters, digits or ASCII signs that look alike, and from which level on. The first two tests fix
 * the substitutions level by level. The others check that text outside the tables passes through
 * whole and that the result takes fewer UTF-8 bytes.
 */
#include "chat/glyph_zip.h"

#include <gtest/gtest.h>

namespace {

TEST(GlyphZip, LevelsOfOneWord) {
    const QString word = QStringLiteral("Сегодня");
    struct Case {
        int level;
        QString expected;
    } const cases[] = {
        {-1, word},
        {0, word},
        {1, QStringLiteral("Ceгoдня")},  // С, е, о
        {2, QStringLiteral("Ceгogня")},  // and д
        {3, QStringLiteral("Cerogня")},  // and г
        {7, QStringLiteral("Cerogня")},  // above 3 as 3
    };
    for (const Case& c : cases) EXPECT_EQ(GlyphZip::apply(word, c.level), c.expected) << c.level;
}

// Case matters in the tables: capital "Т" becomes "T" at level 1, while small "т" waits for level
// 2 and becomes "m".
TEST(GlyphZip, TablesAndPrecedence) {
    struct Case {
        QString text;
        int level;
        QString expected;
    } const cases[] = {
        {QStringLiteral("АВЕКМНОРСТХаеёорсух—"), 1, QStringLiteral("ABEKMHOPCTXaeeopcyx-")},
        {QStringLiteral("тпид"), 1, QStringLiteral("тпид")},
        {QStringLiteral("тпид"), 2, QStringLiteral("mnug")},
        {QStringLiteral("бЗУДкгшШчь"), 2, QStringLiteral("бЗУДкгшШчь")},
        {QStringLiteral("бЗУДкгшШчь"), 3, QStringLiteral("63YDkrwW4b")},
        // т is m from level 2 on, never T; у stays y; У is Y only at level 3.
        {QStringLiteral("тУу"), 3, QStringLiteral("mYy")},
        {QStringLiteral("жыяЖЫЯ"), 3, QStringLiteral("жыяЖЫЯ")},
        {QStringLiteral("Latin 123 – -"), 3, QStringLiteral("Latin 123 – -")},  // the en dash is not the em dash
    };
    for (const Case& c : cases) EXPECT_EQ(GlyphZip::apply(c.text, c.level), c.expected) << c.text.toStdString();
}

// "и" between the emoji becomes "u" from level 2 on, so the expected text changes there while the
// surrogate pairs and joiners around it stay.
TEST(GlyphZip, EmojiAndLoneSurrogatesPassAtEveryLevel) {
    const QString emoji = QStringLiteral("👍🏽 и 👨\u200D👩\u200D👧");
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("а") + QChar(0xDC4D);
    for (int level = 0; level <= 3; ++level) {
        EXPECT_EQ(GlyphZip::apply(emoji, level),
                  level >= 2 ? QStringLiteral("👍🏽 u 👨\u200D👩\u200D👧") : emoji);
        // The "а" between the two halves may change with the level, so the test fixes just the
        // length and both ends.
        EXPECT_EQ(GlyphZip::apply(lone, level).size(), 3);
        EXPECT_EQ(GlyphZip::apply(lone, level).front(), QChar(0xD83D));
        EXPECT_EQ(GlyphZip::apply(lone, level).back(), QChar(0xDC4D));
    }
}

// A Cyrillic letter takes two bytes in UTF-8 and the em dash three, while their ASCII replacements
// take one each.
TEST(GlyphZip, ShrinksTheUtf8Length) {
    const QString text = QStringLiteral("Привет — как дела?");
    EXPECT_LT(GlyphZip::apply(text, 3).toUtf8().size(), text.toUtf8().size());
}

}  // namespace
