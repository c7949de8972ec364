/*
 * Checks how a chat's read mark, a time, is found, moved and stored. firstUnreadIndex turns a mark
 * into a position in a newest-first feed, readUpTo turns a position into the time of an incoming
 * message, and advanceMark merges that time into the old mark without letting it go back. Between
 * runs of this cycle the mark can be kept as text with milliseconds. An empty optional stands for
 * no mark or nothing found.
 */
#include "chat/read_marker.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

// The expected values fit max(limit, min(unread + 50, 500)): 120 unread gives 170, and 450 just
// reaches the cap. A limit already above the cap stays, as 600 does.
TEST(ReadMarker, FeedLimitGrowsForUnreadUpTo500) {
    struct Case {
        int limit, unread, expected;
    } const cases[] = {
        {100, 0, 100},   {100, 120, 170}, {100, 700, 500}, {600, 700, 600},
        {100, 450, 500}, {100, 449, 499}, {0, 0, 50},      {100, -80, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedLimitForUnread(c.limit, c.unread), c.expected) << c.limit << " " << c.unread;
}

// Newest first: 5 incoming 12:05, 4 outgoing 12:04, 3 incoming 12:03, 2 incoming 12:02, 1 outgoing 12:01.
QList<Message> mixedFeed() {
    return {incoming(5, 7, at(2024, 5, 1, 12, 5)), outgoing(4, at(2024, 5, 1, 12, 4)),
            incoming(3, 7, at(2024, 5, 1, 12, 3)), incoming(2, 8, at(2024, 5, 1, 12, 2)),
            outgoing(1, at(2024, 5, 1, 12, 1))};
}

// The result is a list index, not a message number: after 12:02 the oldest later incoming message
// is 3, at index 2. Without a mark nothing counts as unread.
TEST(ReadMarker, FirstUnreadIsTheOldestIncomingAfterTheMark) {
    const QList<Message> feed = mixedFeed();
    struct Case {
        std::optional<QDateTime> mark;
        std::optional<qsizetype> expected;
    } const cases[] = {
        {std::nullopt, std::nullopt},
        {at(2024, 5, 1, 12, 0), 3},
        {at(2024, 5, 1, 12, 2), 2},  // a mark equal to a message's time: that message is read
        {at(2024, 5, 1, 12, 3), 0},  // outgoing 4 is passed over
        {at(2024, 5, 1, 12, 4), 0},
        {at(2024, 5, 1, 12, 5), std::nullopt},
        {at(2024, 5, 1, 13, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstUnreadIndex(feed, c.mark), c.expected)
            << (c.mark ? c.mark->toString(Qt::ISODate).toStdString() : "none");
    }
}

TEST(ReadMarker, OutgoingOnlyFeedHasNoUnread) {
    const QList<Message> feed = {outgoing(2, at(2024, 5, 1, 12, 2)), outgoing(1, at(2024, 5, 1, 12, 1))};
    EXPECT_EQ(firstUnreadIndex(feed, at(2020, 1, 1)), std::nullopt);
    EXPECT_EQ(firstUnreadIndex(feed, std::nullopt), std::nullopt);
    EXPECT_EQ(readUpTo(feed, 0), std::nullopt);
    // No incoming message means no new time, so the old mark stays.
    EXPECT_EQ(advanceMark(at(2024, 1, 1), readUpTo(feed, 0)), at(2024, 1, 1));
    EXPECT_EQ(firstUnreadIndex({}, at(2020, 1, 1)), std::nullopt);
}

// The search goes from the index towards older messages: index 1 holds outgoing 4, so message 3
// gives 12:03. Index 4 holds outgoing 1 with nothing older, hence no time.
TEST(ReadMarker, ReadUpToTakesTheFirstIncomingFromTheClampedIndex) {
    const QList<Message> feed = mixedFeed();
    struct Case {
        qsizetype index;
        std::optional<QDateTime> expected;
    } const cases[] = {
        {-3, at(2024, 5, 1, 12, 5)}, {0, at(2024, 5, 1, 12, 5)}, {1, at(2024, 5, 1, 12, 3)}, {3, at(2024, 5, 1, 12, 2)},
        {4, std::nullopt},           {5, std::nullopt},          {99, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readUpTo(feed, c.index), c.expected) << c.index;
}

TEST(ReadMarker, MarkOnlyMovesForward) {
    const QDateTime mark = at(2024, 5, 1, 12, 0);
    EXPECT_EQ(advanceMark(mark, mark), mark);
    EXPECT_EQ(advanceMark(mark, mark.addSecs(-1)), mark);
    EXPECT_EQ(advanceMark(mark, mark.addMSecs(1)), mark.addMSecs(1));
    EXPECT_EQ(advanceMark(std::nullopt, mark), mark);
    EXPECT_EQ(advanceMark(mark, std::nullopt), mark);
    EXPECT_EQ(advanceMark(std::nullopt, std::nullopt), std::nullopt);
}

TEST(ReadMarker, StoredMarkText) {
    const QDateTime mark(QDate(2024, 3, 5), QTime(7, 8, 9, 250), Qt::LocalTime);
    EXPECT_EQ(readMarkText(mark), "2024-03-05T07:08:09.250");
    EXPECT_EQ(parseReadMark(readMarkText(mark)), mark);
    // Digits past the milliseconds are dropped and a missing fraction reads as zero, while the T
    // and the seconds are required.
    EXPECT_EQ(parseReadMark(QStringLiteral("2024-03-05T07:08:09.250123")), mark);
    EXPECT_EQ(parseReadMark(QStringLiteral("2024-03-05T07:08:09")), mark.addMSecs(-250));
    for (const char* bad : {"", "yesterday", "2024-13-05T07:08:09.250", "2024-03-05 07:08:09", "2024-03-05T07:08"})
        EXPECT_EQ(parseReadMark(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(parseReadMark(std::nullopt), std::nullopt);
}

}  // namespace
