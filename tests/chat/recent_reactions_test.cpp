/*
 * Checks the emoji offered for quick reactions, from stored text to the row shown. The recent list
 * is kept as a JSON array; useReaction puts the emoji just used at its front, and quickReactions
 * fills the row with the recent ones first and defaults after them. Both results are held to 11
 * entries.
 */
#include "chat/recent_reactions.h"

#include <gtest/gtest.h>

namespace {

// Text that is not a JSON array gives an empty list, and entries that are empty or not strings are
// skipped one by one. Repeats survive parsing.
TEST(RecentReactions, ParseStoredList) {
    struct Case {
        std::optional<QString> text;
        QStringList expected;
    } const cases[] = {
        {std::nullopt, {}},
        {QString(), {}},
        {QStringLiteral("{}"), {}},
        {QStringLiteral("not json"), {}},
        {QStringLiteral("\"👍\""), {}},
        {QStringLiteral("[1,\"👍\",\"\"]"), {QStringLiteral("👍")}},
        {QStringLiteral("[\"🔥\",null,\"👍\",\"🔥\"]"), {QStringLiteral("🔥"), QStringLiteral("👍"), QStringLiteral("🔥")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRecentReactions(c.text), c.expected) << c.text.value_or("<none>").toStdString();
}

TEST(RecentReactions, StoredTextKeepsEmojiAsTheyAre) {
    const QStringList list = {QStringLiteral("🔥"), QStringLiteral("❤️")};
    EXPECT_EQ(recentReactionsText(list), QStringLiteral("[\"🔥\",\"❤️\"]"));
    EXPECT_EQ(parseRecentReactions(recentReactionsText(list)), list);
}

TEST(RecentReactions, UseMovesTheEmojiToTheFront) {
    const QString thumbs = QStringLiteral("👍"), fire = QStringLiteral("🔥");
    EXPECT_EQ(useReaction({thumbs, fire}, fire), (QStringList{fire, thumbs}));
    EXPECT_EQ(useReaction({}, fire), QStringList{fire});

    QStringList full;
    for (int i = 0; i < 11; ++i) full.append(QString::number(i));
    // The list is already full with "0" to "10", so a new emoji costs the oldest entry.
    const QStringList used = useReaction(full, fire);
    ASSERT_EQ(used.size(), 11);
    EXPECT_EQ(used.first(), fire);
    EXPECT_EQ(used.last(), "9");  // "10" pushed out
}

TEST(RecentReactions, QuickRow) {
    const QStringList& defaults = defaultQuickReactions();
    ASSERT_EQ(defaults.size(), 11);
    EXPECT_EQ(defaults.at(1), QString::fromUtf8("\u2764\uFE0F"));
    EXPECT_EQ(quickReactions({}), defaults);

    const QString fire = QStringLiteral("🔥");
    QStringList expected{fire};
    for (const QString& emoji : defaults)
        if (emoji != fire) expected.append(emoji);
    EXPECT_EQ(quickReactions({fire}), expected);
    // Holds only if the defaults include this emoji: it is moved to the front, not added as a
    // twelfth.
    EXPECT_EQ(quickReactions({fire}).size(), 11);

    QStringList many;
    for (int i = 0; i < 13; ++i) many.append(QString::number(i));
    EXPECT_EQ(quickReactions(many), many.mid(0, 11));
}

}  // namespace
