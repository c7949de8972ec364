#include "chat/bubble_groups.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

TEST(BubbleGroups, GroupingRules) {
    const QDateTime t = at(2024, 5, 1, 12, 0);
    struct Case {
        const char* name;
        Message a, b;
        bool grouped;
    } const cases[] = {
        {"same sender 1 s", incoming(1, 7, t), incoming(2, 7, t.addSecs(1)), true},
        {"other sender 1 s", incoming(1, 7, t), incoming(2, 8, t.addSecs(1)), false},
        {"own 300 s", outgoing(1, t), outgoing(2, t.addSecs(300)), true},
        {"own 301 s", outgoing(1, t), outgoing(2, t.addSecs(301)), false},
        {"incoming 300 s", incoming(1, 7, t), incoming(2, 7, t.addSecs(-300)), true},
        {"own and incoming", outgoing(1, t), incoming(2, 1, t), false},
        {"23:59 and 00:01", incoming(1, 7, at(2024, 5, 1, 23, 59)), incoming(2, 7, at(2024, 5, 2, 0, 1)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameBubbleGroup(c.a, c.b), c.grouped) << c.name;
        EXPECT_EQ(sameBubbleGroup(c.b, c.a), c.grouped) << c.name;
    }
}

TEST(BubbleGroups, PositionsOfANewestFirstFeed) {
    const QDateTime t = at(2024, 5, 1, 12, 0);
    // Oldest to newest: A1 A2 A3 (one group), B1 (alone), own1 own2 (a group), A4 on the next day.
    const QList<Message> newestFirst = {
        incoming(8, 7, at(2024, 5, 2, 0, 1)),
        outgoing(7, at(2024, 5, 1, 23, 59)),
        outgoing(6, at(2024, 5, 1, 23, 58)),
        incoming(5, 9, t.addSecs(400)),
        incoming(4, 7, t.addSecs(200)),
        incoming(3, 7, t.addSecs(100)),
        incoming(2, 7, t),
    };
    const QList<BubblePos> expected = {BubblePos::single, BubblePos::last,   BubblePos::first, BubblePos::single,
                                       BubblePos::last,   BubblePos::middle, BubblePos::first};
    EXPECT_EQ(bubblePositions(newestFirst), expected);
    EXPECT_EQ(bubblePositions({incoming(1, 7, t)}), QList<BubblePos>{BubblePos::single});
    EXPECT_TRUE(bubblePositions({}).isEmpty());
}

TEST(BubbleGroups, PositionText) {
    EXPECT_EQ(bubblePosText(BubblePos::single), "BubblePos.single");
    EXPECT_EQ(bubblePosText(BubblePos::first), "BubblePos.first");
    EXPECT_EQ(bubblePosText(BubblePos::middle), "BubblePos.middle");
    EXPECT_EQ(bubblePosText(BubblePos::last), "BubblePos.last");
}

}  // namespace
