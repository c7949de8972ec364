#include "queries_fixture.h"
#include "store/queries/feed_scope.h"
#include "store/tables/message.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class MessageQueriesTest : public QueriesFixture {
protected:
    QList<Message> channelMessages(const QString& key, bool includeMirror, qint64 limit = 100) {
        return firstResult<QList<Message>>([&](QObject* c, std::function<void(const QList<Message>&)> f) {
            return node->watchChannelMessages(key, includeMirror, limit, c, std::move(f));
        });
    }
    QList<Message> directMessages(qint64 peer, qint64 limit = 100) {
        return firstResult<QList<Message>>([&](QObject* c, std::function<void(const QList<Message>&)> f) {
            return node->watchDirectMessages(peer, limit, c, std::move(f));
        });
    }
    QList<Message> allDirect() {
        return firstResult<QList<Message>>([&](QObject* c, std::function<void(const QList<Message>&)> f) {
            return node->watchAllDirect(c, std::move(f));
        });
    }
    qint64 unread(const QString& key, const std::optional<QDateTime>& marker, bool includeMirror) {
        return firstResult<qint64>([&](QObject* c, std::function<void(const qint64&)> f) {
            return node->watchUnreadCount(key, marker, includeMirror, c, std::move(f));
        });
    }
    qint64 directUnread(qint64 peer, const std::optional<QDateTime>& marker) {
        return firstResult<qint64>([&](QObject* c, std::function<void(const qint64&)> f) {
            return node->watchDirectUnread(peer, marker, c, std::move(f));
        });
    }
    QStringList channelKeys(bool includeMirror) {
        return firstResult<QStringList>([&](QObject* c, std::function<void(const QStringList&)> f) {
            return node->watchMessageChannelKeys(includeMirror, c, std::move(f));
        });
    }
};

}  // namespace

// ---- The include-mirror rule --------------------------------------------------------------------

// One channel message per case, each under its own channel key; every channel read must agree on
// whether the message belongs to the chat.
TEST_F(MessageQueriesTest, IncludeMirrorFlagDecidesWhichChannelMessagesCount) {
    struct Case {
        const char* key;
        bool heardOnRadio;
        bool outgoing;
        bool visibleWithoutMirror;
    };
    const Case cases[] = {
        {"radio", true, false, true},
        {"mirrorOnly", false, false, false},
        {"ownNotHeard", false, true, true},
        {"ownHeard", true, true, true},
    };
    for (const Case& k : cases)
        add({.from = k.outgoing ? me : 1, .key = k.key, .heardOnRadio = k.heardOnRadio, .outgoing = k.outgoing});

    for (bool includeMirror : {false, true}) {
        const QStringList keys = channelKeys(includeMirror);
        for (const Case& k : cases) {
            SCOPED_TRACE(QStringLiteral("%1, includeMirror %2").arg(k.key).arg(includeMirror).toStdString());
            const bool visible = includeMirror || k.visibleWithoutMirror;
            EXPECT_EQ(channelMessages(k.key, includeMirror).size(), visible ? 1 : 0);
            // The user's own messages are never unread.
            EXPECT_EQ(unread(k.key, std::nullopt, includeMirror), visible && !k.outgoing ? 1 : 0);
            EXPECT_EQ(keys.contains(k.key), visible);
            const FeedScope scope = FeedScope::channel(k.key, includeMirror);
            EXPECT_EQ(awaitResult(node->feedCountSince(at(-1), scope)), visible ? 1 : 0);
            EXPECT_EQ(awaitResult(node->feedForSearch(scope)).size(), visible ? 1 : 0);
        }
    }
}

TEST_F(MessageQueriesTest, DirectChatsIgnoreTheMirrorRule) {
    add({.from = 7, .to = me, .key = "", .time = at(1), .heardOnRadio = false, .body = "mirror only"});
    add({.from = me, .to = 7, .key = "", .time = at(2), .heardOnRadio = true, .outgoing = true, .body = "mine"});

    EXPECT_EQ(bodies(directMessages(7)), QList<QString>({"mine", "mirror only"}));
    EXPECT_EQ(bodies(allDirect()), QList<QString>({"mine", "mirror only"}));
    EXPECT_EQ(directUnread(7, std::nullopt), 1);
    // A peer scope ignores the include-mirror flag and any channel key given with it.
    const FeedScope scope{QStringLiteral("LongFast"), false, 7};
    EXPECT_EQ(awaitResult(node->feedCountSince(at(0), scope)), 2);
    EXPECT_EQ(awaitResult(node->feedForSearch(scope)).size(), 2);
}

// ---- Message lists -----------------------------------------------------------------------------

TEST_F(MessageQueriesTest, ChannelFeedIsNewestFirstLimitedAndOnlyThatChannel) {
    add({.key = "A", .time = at(1), .body = "a1"});
    add({.key = "A", .time = at(3), .body = "a3"});
    add({.key = "A", .time = at(2), .body = "a2"});
    add({.key = "B", .time = at(4), .body = "b4"});
    add({.from = 1, .to = me, .key = "A", .time = at(5), .body = "direct with key A"});

    EXPECT_EQ(bodies(channelMessages("A", false)), QList<QString>({"a3", "a2", "a1"}));
    EXPECT_EQ(bodies(channelMessages("A", false, 2)), QList<QString>({"a3", "a2"}));
    EXPECT_TRUE(channelMessages("A", false, 0).isEmpty());
    // A negative limit is no limit to SQLite; a feed never returns more than asked for.
    EXPECT_TRUE(channelMessages("A", false, -1).isEmpty());
}

TEST_F(MessageQueriesTest, DirectFeedHoldsBothDirectionsOfOnePeerOnly) {
    add({.from = 7, .to = me, .key = "", .time = at(1), .body = "from 7"});
    add({.from = me, .to = 7, .key = "", .time = at(2), .outgoing = true, .body = "to 7"});
    add({.from = 8, .to = me, .key = "", .time = at(3), .body = "from 8"});
    add({.from = 7, .to = everyone, .time = at(4), .body = "7 on channel"});

    EXPECT_EQ(bodies(directMessages(7)), QList<QString>({"to 7", "from 7"}));
    EXPECT_EQ(bodies(directMessages(7, 1)), QList<QString>({"to 7"}));
    EXPECT_EQ(bodies(allDirect()), QList<QString>({"from 8", "to 7", "from 7"}));
}

TEST_F(MessageQueriesTest, FeedFollowsWritesThroughItsHandle) {
    Collector<QList<Message>> feed;
    feed.query = node->watchChannelMessages("A", false, 10, &feed.context,
                                            [&](const QList<Message>& m) { feed.results.append(m); });
    ASSERT_TRUE(feed.waitForCount(1));
    EXPECT_TRUE(feed.results[0].isEmpty());

    add({.key = "A", .time = at(1), .body = "first"});
    ASSERT_TRUE(feed.waitForCount(2));
    EXPECT_EQ(bodies(feed.results[1]), QList<QString>({"first"}));

    // A message of another chat leaves the result unchanged: nothing new is delivered.
    add({.key = "B", .time = at(2), .body = "other"});
    add({.key = "A", .time = at(3), .body = "second"});
    ASSERT_TRUE(feed.waitForCount(3));
    EXPECT_EQ(bodies(feed.results[2]), QList<QString>({"second", "first"}));
}

// ---- Unread counts -----------------------------------------------------------------------------

// Three incoming messages at t1, t2, t3 in a channel and in a direct chat; the read marker
// decides which count. Times are compared as instants, whatever offset the marker is written in.
TEST_F(MessageQueriesTest, UnreadCountsStartStrictlyAfterTheReadMarker) {
    for (int i = 1; i <= 3; ++i) {
        add({.from = 7, .key = "A", .time = at(i)});
        add({.from = 7, .to = me, .key = "", .time = at(i)});
    }
    // Never unread: the user's own messages, in the channel and to the peer, and the peer's
    // channel messages in the direct count.
    add({.from = me, .key = "A", .time = at(9), .outgoing = true});
    add({.from = me, .to = 7, .key = "", .time = at(9), .outgoing = true});

    struct Case {
        const char* name;
        std::optional<QDateTime> marker;
        qint64 expected;
    };
    const Case cases[] = {
        {"no marker", std::nullopt, 3},
        {"before all", at(0), 3},
        {"equal to t2", at(2), 1},
        {"t2 written at UTC", inOffset(at(2), 0), 1},
        {"t2 written at UTC-05:00", inOffset(at(2), -5 * 3600), 1},
        {"one millisecond before t2", at(2).addMSecs(-1), 2},
        {"equal to t3", at(3), 0},
        {"after all", at(10), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(unread("A", k.marker, false), k.expected);
        EXPECT_EQ(directUnread(7, k.marker), k.expected);
    }
    EXPECT_EQ(directUnread(8, std::nullopt), 0);
    EXPECT_EQ(unread("B", std::nullopt, true), 0);
}

TEST_F(MessageQueriesTest, UnreadCountFollowsNewMessages) {
    Collector<qint64> count;
    count.query =
        node->watchUnreadCount("A", at(0), false, &count.context, [&](const qint64& n) { count.results.append(n); });
    ASSERT_TRUE(count.waitForCount(1));
    EXPECT_EQ(count.results[0], 0);
    add({.key = "A", .time = at(1)});
    ASSERT_TRUE(count.waitForCount(2));
    EXPECT_EQ(count.results[1], 1);
}

// ---- Jumping to a message and the search list --------------------------------------------------

TEST_F(MessageQueriesTest, CountSinceIncludesTheGivenInstant) {
    for (int i = 1; i <= 4; ++i) add({.key = "A", .time = at(i)});
    struct Case {
        const char* name;
        QDateTime since;
        qint64 expected;
    };
    const Case cases[] = {
        {"equal to t2", at(2), 3},
        {"t2 written at UTC+10:00", inOffset(at(2), 10 * 3600), 3},
        {"just after t2", at(2).addMSecs(1), 2},
        {"after all", at(5), 0},
        {"before all", at(-100), 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(awaitResult(node->feedCountSince(k.since, FeedScope::channel("A"))), k.expected);
    }
    EXPECT_EQ(awaitResult(node->feedCountSince(at(0), FeedScope::channel("nothing"))), 0);
}

TEST_F(MessageQueriesTest, FeedOperationsWithoutAChatFailAtOnce) {
    const FeedScope none{std::nullopt, true, std::nullopt};
    QFuture<qint64> count = node->feedCountSince(at(0), none);
    QFuture<QList<Message>> search = node->feedForSearch(none);
    // Refused before anything was queued on the database's thread.
    EXPECT_TRUE(count.isFinished());
    EXPECT_TRUE(search.isFinished());
    EXPECT_THROW(count.waitForFinished(), std::invalid_argument);
    EXPECT_THROW(search.waitForFinished(), std::invalid_argument);
}

TEST_F(MessageQueriesTest, SearchListHoldsTheNewest5000MessagesWithoutReactions) {
    QList<Msg> messages;
    for (int i = 0; i < 6000; ++i) messages.append({.key = "A", .time = at(i), .body = QString::number(i)});
    // Reactions among the newest messages must not take places in the list.
    for (int i = 0; i < 300; ++i)
        messages.append({.key = "A", .time = at(5700 + i).addMSecs(500), .emoji = 1, .body = "👍"});
    messages.append({.key = "B", .time = at(9000), .body = "other chat"});
    addAll(messages);

    const QList<Message> list = awaitResult(node->feedForSearch(FeedScope::channel("A")));
    ASSERT_EQ(list.size(), 5000);
    EXPECT_EQ(list.first().body, QStringLiteral("5999"));
    EXPECT_EQ(list.last().body, QStringLiteral("1000"));
    for (const Message& m : list) ASSERT_EQ(m.emoji, 0);
}

// ---- Channel keys, mirror cursor, deleting a direct chat ---------------------------------------

TEST_F(MessageQueriesTest, ChannelKeysAreDistinctNonEmptyAndFromChannelMessagesOnly) {
    add({.key = "A"});
    add({.key = "A", .time = at(1)});
    add({.key = "B"});
    add({.key = ""});
    add({.from = 7, .to = me, .key = "DirectOnly"});
    QStringList keys = channelKeys(false);
    keys.sort();
    EXPECT_EQ(keys, QStringList({"A", "B"}));
}

// The keys are read from key to next key: a key whose messages are hidden, or direct messages,
// between two channels leave no gap and no stray key, and the list comes in key order.
TEST_F(MessageQueriesTest, ChannelKeysStepOverHiddenKeysInKeyOrder) {
    add({.key = "d"});
    add({.key = "b", .heardOnRadio = false, .mirrorId = 1});
    add({.key = "b", .time = at(1), .heardOnRadio = false, .mirrorId = 2});
    add({.key = "a"});
    add({.key = "a", .time = at(1)});
    add({.from = 7, .to = me, .key = "c"});
    add({.key = "e", .heardOnRadio = false, .mirrorId = 3});
    add({.from = me, .key = "f", .heardOnRadio = false, .outgoing = true});
    EXPECT_EQ(channelKeys(false), QStringList({"a", "d", "f"}));
    EXPECT_EQ(channelKeys(true), QStringList({"a", "b", "d", "e", "f"}));
}

TEST_F(MessageQueriesTest, OldestMirrorIdIsTheSmallestOrNone) {
    EXPECT_EQ(awaitResult(node->oldestMirrorId()), std::nullopt);
    add({.key = "A"});
    EXPECT_EQ(awaitResult(node->oldestMirrorId()), std::nullopt);
    add({.key = "A", .heardOnRadio = false, .mirrorId = 420});
    add({.from = 7, .to = me, .key = "", .heardOnRadio = false, .mirrorId = 17});
    add({.key = "B", .heardOnRadio = false, .mirrorId = 9000});
    EXPECT_EQ(awaitResult(node->oldestMirrorId()), std::optional<qint64>(17));
}

TEST_F(MessageQueriesTest, DeletingADirectChatRemovesBothDirectionsAndNothingElse) {
    add({.from = 7, .to = me, .key = "", .body = "from 7"});
    add({.from = me, .to = 7, .key = "", .outgoing = true, .body = "to 7"});
    add({.from = 7, .to = me, .key = "", .heardOnRadio = false, .mirrorId = 1, .body = "from 7 via mirror"});
    add({.from = 7, .to = everyone, .body = "7 on channel"});
    add({.from = 8, .to = me, .key = "", .body = "from 8"});

    Collector<QList<Message>> all;
    all.query = node->watchAllDirect(&all.context, [&](const QList<Message>& m) { all.results.append(m); });
    ASSERT_TRUE(all.waitForCount(1));
    EXPECT_EQ(all.results[0].size(), 4);

    EXPECT_EQ(awaitResult(node->deleteDirectChat(7)), 3);
    ASSERT_TRUE(all.waitForCount(2));
    EXPECT_EQ(bodies(all.results[1]), QList<QString>({"from 8"}));
    EXPECT_EQ(bodies(channelMessages("LongFast", false)), QList<QString>({"7 on channel"}));
    EXPECT_EQ(awaitResult(node->deleteDirectChat(7)), 0);
}
