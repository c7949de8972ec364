/*
 * Checks how reactions are told from ordinary replies, gathered into groups by emoji, and labelled
 * with the way they arrived. groupReactions takes a flat list and returns one group for each
 * emoji, and allReactions turns the groups back into a flat list. reactionSource works on a single
 * row and needs no groups.
 */
#include "chat/reactions.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

const QString thumbs = QStringLiteral("👍");
const QString heart = QStringLiteral("❤️");
// This heart lacks the variation selector U+FE0F of the one above. The two look alike but are
// different strings, and grouping keeps them apart.
const QString bareHeart = QStringLiteral("❤");

TEST(Reactions, WhichRepliesAreReactions) {
    const QDateTime t = at(2024, 5, 1);
    Message reply = incoming(1, 7, t, QStringLiteral("ok"));
    reply.replyId = 99;
    EXPECT_FALSE(isReaction(reply));
    reply.emoji = 1;
    EXPECT_TRUE(isReaction(reply));  // the flag decides whatever the text

    Message fire = incoming(2, 7, t, QStringLiteral("🔥"));
    EXPECT_FALSE(isReaction(fire));  // not a reply
    fire.replyId = 99;
    EXPECT_TRUE(isReaction(fire));  // emoji-only reply without the flag
    fire.emoji = 0;
    fire.body = QStringLiteral("🔥 ok");
    EXPECT_FALSE(isReaction(fire));
}

// In order of time, 7 sends a thumb at 0 s (row 2) and 8 at 10 s (row 7). The thumbs of 8 at 60 s
// and of 7 at 120 s are repeats and go. Blanks around an emoji are trimmed before comparing, or
// rows 3 and 7 would form groups of their own. Sender 7 still counts again under the heart, since
// the limit is per emoji.
TEST(Reactions, GroupsCountEachSenderOncePerEmoji) {
    const QDateTime t = at(2024, 5, 1, 9, 0);
    const QList<Message> reactions = {
        reaction(1, 7, t.addSecs(120), thumbs),  // repeat by 7: dropped
        reaction(2, 7, t, thumbs),
        reaction(3, 8, t.addSecs(60), QStringLiteral(" ") + thumbs),
        reaction(4, 7, t.addSecs(30), heart),
        reaction(5, 9, t.addSecs(90), bareHeart),
        reaction(6, 9, t.addSecs(100), QStringLiteral("  ")),  // blank: skipped
        reaction(7, 8, t.addSecs(10), thumbs + QStringLiteral(" ")),
    };
    const QList<ReactionGroup> groups = groupReactions(reactions);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].emoji, thumbs);
    EXPECT_EQ(idsOf(groups[0].reactions), (QList<qint64>{2, 7}));  // 8's earliest one
    EXPECT_EQ(groups[1].emoji, heart);
    EXPECT_EQ(idsOf(groups[1].reactions), QList<qint64>{4});
    EXPECT_EQ(groups[2].emoji, bareHeart);
    EXPECT_EQ(idsOf(groups[2].reactions), QList<qint64>{5});

    EXPECT_EQ(idsOf(allReactions(groups)), (QList<qint64>{2, 7, 4, 5}));
    EXPECT_TRUE(groupReactions({}).isEmpty());
}

// The rows are listed against their times, so the result shows that the time of the first reaction
// sets the order and not the place in the list.
TEST(Reactions, GroupsOrderedByTheirFirstReaction) {
    const QList<ReactionGroup> groups = groupReactions({
        reaction(1, 7, at(2024, 5, 1, 10, 0), heart),
        reaction(2, 8, at(2024, 5, 1, 9, 0), thumbs),
    });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].emoji, thumbs);
    EXPECT_EQ(groups[1].emoji, heart);
}

// The hop fields come first because most cases vary them; the signal defaults to absent.
Message heard(std::optional<qint64> hopStart, std::optional<qint64> hopLimit, std::optional<double> snr = {},
              std::optional<qint64> rssi = {}) {
    Message m = reaction(1, 7, at(2024, 5, 1), thumbs);
    m.hopStart = hopStart;
    m.hopLimit = hopLimit;
    m.rxSnr = snr;
    m.rxRssi = rssi;
    return m;
}

TEST(Reactions, Source) {
    // The row has hops and a signal as well, which shows that being outgoing is decided first.
    Message own = heard(3, 3, 6.5, -90);
    own.isOutgoing = true;
    EXPECT_EQ(reactionSource(own), "TX");

    Message viaMirror = heard(3, 3);
    viaMirror.heardOnRadio = false;
    viaMirror.heardOnMirror = true;
    EXPECT_EQ(reactionSource(viaMirror), "NET");
    // Heard neither by radio nor through the mirror, the row has no source to name.
    viaMirror.heardOnMirror = false;
    EXPECT_EQ(reactionSource(viaMirror), std::nullopt);

    // With no hops used, the signal replaces the hop count if there is one. A relayed row shows
    // its hops even with a signal, as 7 and 6 give "1 хоп", and a limit above the start gives no
    // count. The Russian word form follows the last digit, except that 11 to 14 take "хопов", also
    // at the end of a larger number: 101 is "хоп" but 111 is "хопов".
    struct Case {
        Message reaction;
        const char* source;
    } const cases[] = {
        {heard(3, 3, 6.5, -90), "RX · S 6.5 · R -90"},
        {heard(3, 3), "RX · 0 хопов"},
        {heard(std::nullopt, std::nullopt), "RX"},
        {heard(3, 4), "RX"},
        {heard(7, 6, 6.5), "RX · 1 хоп"},
        {heard(7, 5), "RX · 2 хопа"},
        {heard(7, 3), "RX · 4 хопа"},
        {heard(7, 2), "RX · 5 хопов"},
        {heard(20, 9), "RX · 11 хопов"},
        {heard(20, 8), "RX · 12 хопов"},
        {heard(20, 6), "RX · 14 хопов"},
        {heard(30, 9), "RX · 21 хоп"},
        {heard(30, 8), "RX · 22 хопа"},
        {heard(110, 6), "RX · 104 хопа"},
        {heard(110, 9), "RX · 101 хоп"},
        {heard(120, 9), "RX · 111 хопов"},
    };
    for (const Case& c : cases) EXPECT_EQ(reactionSource(c.reaction), QString::fromUtf8(c.source)) << c.source;
}

}  // namespace
