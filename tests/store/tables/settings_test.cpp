/*
 * Checks how settings text is decoded and encoded, and how settings, recent connections and hidden
 * channels are stored in the application database. The database tests use the two linked handles
 * of the fixture: a call on the node handle for one of these is carried out on the application
 * database, so they often write through one handle and read or count through the other. Watches
 * deliver asynchronously, so a test waits for a number of deliveries, or for an expected last one,
 * before it looks at the results. Messages are the exception to the sharing: they stay in the file
 * of the handle they were written through.
 */
#include "store/tables/app_settings_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/recent_connections_table.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace {

using Settings = QMap<QString, QString>;
using OptText = std::optional<QString>;

// Adds two helpers to the fixture that take the handle as a parameter, so that the same step can
// be run on the node or the application database.
class SettingsTest : public StoreFixture {
protected:
    // Reads the list through a watch: it opens one, waits for the first delivery and takes the
    // addresses in the order delivered. The watch ends with the local collector, so each call sees
    // the state at its own time.
    QStringList recentAddresses(AppDatabase& db, int limit) {
        Collector<QList<RecentConnection>> c;
        c.query = db.watchRecent(
            &c.context, [&](const QList<RecentConnection>& r) { c.results.append(r); }, limit);
        EXPECT_TRUE(c.waitForCount(1));
        QStringList out;
        for (const RecentConnection& r : c.results.last()) out.append(r.address);
        return out;
    }

    void addMessage(AppDatabase& db, qint64 packetId, const QString& channelKey, bool radio, bool outgoing) {
        // The sender is always 1, and a message is identified by packet id and sender, so calls on
        // one database need different packet ids.
        MessagesCompanion m = MessagesCompanion::insert(packetId, 1, 4294967295, "text", QDateTime::currentDateTime());
        m.channelKey = channelKey;
        m.heardOnRadio = radio;
        m.isOutgoing = outgoing;
        awaitResult(db.messages().insert(m));
    }
};

}  // namespace

// ---- values ------------------------------------------------------------------------------------

TEST(SettingValues, FlagsFollowTheirDefault) {
    struct Case {
        OptText value;
        bool defaultOn;
        bool on;
    };
    // Only the exact opposite word moves a flag off its default. With default on, "false" turns it
    // off, but "no" and "FALSE" leave it on; with default off, "true" turns it on, but "1", "TRUE"
    // and " true" with its leading space do not.
    const QList<Case> cases = {
        {std::nullopt, true, true},   {QString("false"), true, false}, {QString("true"), true, true},
        {QString(""), true, true},    {QString("no"), true, true},     {QString("FALSE"), true, true},
        {std::nullopt, false, false}, {QString("true"), false, true},  {QString("false"), false, false},
        {QString("1"), false, false}, {QString("TRUE"), false, false}, {QString(" true"), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingFlag(c.value, c.defaultOn), c.on)
            << c.value.value_or("<none>").toStdString() << " default " << c.defaultOn;
    EXPECT_EQ(flagText(true), QStringLiteral("true"));
    EXPECT_EQ(flagText(false), QStringLiteral("false"));
}

TEST(SettingValues, ListsNeverFailToDecode) {
    struct Case {
        OptText text;
        QStringList list;
    };
    // Text that is not a complete JSON array gives an empty list, even when its start could be
    // read, as in the unclosed last case. In a good array the items that are not strings are
    // dropped, while order and repeats stay: [1,"a",null,"b","a"] becomes a, b, a.
    const QList<Case> cases = {
        {std::nullopt, {}},
        {QString(""), {}},
        {QString("not json"), {}},
        {QString("{\"a\":1}"), {}},
        {QString("\"a\""), {}},
        {QString("[1,\"a\",null,\"b\",\"a\"]"), {"a", "b", "a"}},
        {QString("[\"ключ\",\"x\\\"y\"]"), {"ключ", "x\"y"}},
        {QString("[\"a\""), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(settingStringList(c.text), c.list) << c.text.value_or("<none>").toStdString();
    // The same decoding ends in a set here, so the number is dropped and the repeated "a" counts
    // once.
    EXPECT_EQ(parseHiddenChannels(QString("[1,\"a\",\"a\"]")), QSet<QString>({"a"}));
    EXPECT_TRUE(parseHiddenChannels(QString("{}")).isEmpty());
}

TEST(SettingValues, HiddenListIsSortedCompactJson) {
    // Sorting goes by code value and not by alphabet: "B" is 0x42 and comes before "a", which is
    // 0x61.
    EXPECT_EQ(encodeJsonStringList(sortedByCodeUnits({"b", "a", "B"})), QStringLiteral("[\"B\",\"a\",\"b\"]"));
    EXPECT_EQ(encodeJsonStringList({"q\"\\\n\x01", "ключ"}), QStringLiteral("[\"q\\\"\\\\\\n\\u0001\",\"ключ\"]"));
    EXPECT_EQ(encodeJsonStringList({}), QStringLiteral("[]"));
    // UTF-16 code units: a surrogate pair (U+1F600) sorts before U+FFFD.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString replacement = QString::fromUtf8("\xEF\xBF\xBD");
    // In UTF-16 the emoji starts with the unit 0xD83D, which is below 0xFFFD, although its code
    // point is the higher one. A sort by code point would give the opposite order.
    EXPECT_EQ(sortedByCodeUnits({replacement, emoji}), QStringList({emoji, replacement}));
    // What is written reads back the same.
    const QStringList keys = {"a b", "q\"\\\t", "ключ"};
    EXPECT_EQ(settingStringList(encodeJsonStringList(keys)), keys);
}

// ---- settings ----------------------------------------------------------------------------------

TEST_F(SettingsTest, SetAndGet) {
    // A key that was never written reads as no value, which differs from a stored empty string.
    EXPECT_EQ(awaitResult(app->getSetting("map.style")), std::nullopt);
    awaitResult(app->setSetting("map.style", "dark"));
    awaitResult(app->setSetting("map.style", "topo"));
    EXPECT_EQ(awaitResult(app->getSetting("map.style")), OptText("topo"));
    EXPECT_EQ(count(*app, "app_settings"), 1);
}

TEST_F(SettingsTest, WatchedSettingGivesNoneThenTheValue) {
    Collector<OptText> watched;
    watched.query = app->watchSetting(SettingKeys::mirrorAddress, &watched.context,
                                      [&](const OptText& v) { watched.results.append(v); });
    // The first delivery comes without any write. Waiting for it here makes sure that the state
    // without a row has been seen before the value is set.
    ASSERT_TRUE(watched.waitForCount(1));
    EXPECT_EQ(watched.results[0], std::nullopt);
    awaitResult(app->setSetting(SettingKeys::mirrorAddress, "http://127.0.0.1:9"));
    ASSERT_TRUE(watched.waitForCount(2));
    EXPECT_EQ(watched.results[1], OptText("http://127.0.0.1:9"));
    awaitResult(app->setSetting("other.key", "1"));  // the watched value did not change
    awaitResult(app->setSetting(SettingKeys::mirrorAddress, ""));
    ASSERT_TRUE(watched.waitForCount(3));
    // Comparing the whole list also shows that the write to the other key caused no delivery:
    // there are three entries, not four. The empty string arrives as a value of its own and not as
    // none.
    EXPECT_EQ(watched.results, QList<OptText>({std::nullopt, QString("http://127.0.0.1:9"), QString("")}));
}

// Live queries follow writes through their own handle only.
TEST_F(SettingsTest, WritesThroughAnotherHandleDoNotReRunTheWatch) {
    Collector<OptText> watched;
    watched.query = app->watchSetting("k", &watched.context, [&](const OptText& v) { watched.results.append(v); });
    ASSERT_TRUE(watched.waitForCount(1));
    // The name is the one the fixture uses for the application database, so this is a second
    // handle on the same file.
    auto other = open("durazodaze", nullptr);
    awaitResult(other->setSetting("k", "from elsewhere"));
    // Gives a delivery the chance to arrive, so that the count of one below means none was sent
    // and not that it was looked at too early.
    spinEventLoop();
    EXPECT_EQ(watched.results.size(), 1);
    EXPECT_EQ(awaitResult(app->getSetting("k")), OptText("from elsewhere"));
    // The write concerns another key, but it goes through the watching handle and makes the query
    // run again, which then finds the value written from elsewhere.
    awaitResult(app->setSetting("k2", "poke"));
    ASSERT_TRUE(watched.waitForCount(2));
    EXPECT_EQ(watched.results.last(), OptText("from elsewhere"));
}

TEST_F(SettingsTest, NodeDatabaseHandsSettingsToTheApplicationDatabase) {
    Collector<OptText> viaNode;
    viaNode.query =
        node->watchSetting("app.theme", &viaNode.context, [&](const OptText& v) { viaNode.results.append(v); });
    Collector<Settings> all;
    // One watch follows a single key and the other the whole map; both are opened through the node
    // handle, although the rows live in the application database.
    all.query = node->watchSettings(&all.context, [&](const Settings& s) { all.results.append(s); });
    ASSERT_TRUE(viaNode.waitForCount(1));
    ASSERT_TRUE(all.waitForCount(1));

    awaitResult(node->setSetting("app.theme", "dark"));
    EXPECT_EQ(awaitResult(node->getSetting("app.theme")), OptText("dark"));
    EXPECT_EQ(awaitResult(app->getSetting("app.theme")), OptText("dark"));
    // The node file has a table of the same name, which has to stay empty: the setting is stored
    // once, in the application database.
    EXPECT_EQ(count(*node, "app_settings"), 0);
    EXPECT_EQ(count(*app, "app_settings"), 1);
    ASSERT_TRUE(viaNode.waitForCount(2));
    EXPECT_EQ(viaNode.results[1], OptText("dark"));
    ASSERT_TRUE(all.waitForCount(2));
    EXPECT_EQ(all.results.last(), Settings({{"app.theme", "dark"}}));

    // A write through the application database reaches watches made through the node handle.
    awaitResult(app->setSetting("app.theme", "black"));
    ASSERT_TRUE(viaNode.waitForCount(3));
    EXPECT_EQ(viaNode.results[2], OptText("black"));
}

// ---- recent connections --------------------------------------------------------------------------

TEST_F(SettingsTest, TouchingAnEndpointAgainReplacesItsRow) {
    awaitResult(node->touchRecent("tcp", "127.0.0.1:4403", "Radio", 5));
    // Kind and address are the same as before, so the stored row is replaced as a whole: the name
    // changes, and the missing node number clears the stored 5 and does not leave it in place.
    awaitResult(node->touchRecent("tcp", "127.0.0.1:4403", "Renamed", std::nullopt));
    EXPECT_EQ(count(*node, "recent_connections"), 0);
    const QList<SqlRow> stored = rows(*app, "SELECT * FROM \"recent_connections\"");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(u"name").toString(), QStringLiteral("Renamed"));
    // An invalid QVariant is how a NULL column shows in a raw row.
    EXPECT_FALSE(stored[0].value(u"node_num").isValid());
    const RecentConnection row = RecentConnection::fromRow(stored[0]);
    // The call takes no time and stamps the row itself, so the test can only ask for a time near
    // now. The difference is signed, hence qAbs.
    EXPECT_LE(qAbs(row.lastUsed.secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(SettingsTest, RecentConnectionsNewestFirstUpToTheLimit) {
    const QDateTime base = QDateTime::currentDateTime();
    for (int i = 0; i < 7; ++i) {
        // The rows are written directly with times one minute apart, because touchRecent would
        // stamp them all with nearly the same moment. The newest is addr6, at base plus 360
        // seconds.
        RecentConnectionsCompanion row =
            RecentConnectionsCompanion::insert("ble", QStringLiteral("addr%1").arg(i), base.addSecs(i * 60));
        awaitResult(app->recentConnections().upsert(row));
    }
    // Of the seven rows the limit of 5 keeps addr6 down to addr2 and cuts the two oldest.
    EXPECT_EQ(recentAddresses(*node, 5), QStringList({"addr6", "addr5", "addr4", "addr3", "addr2"}));
    EXPECT_EQ(recentAddresses(*app, 2), QStringList({"addr6", "addr5"}));

    // Ordered by instant: a later connection stored with another UTC offset still comes first.
    const QDateTime later(base.date().addDays(1), QTime(1, 0), Qt::OffsetFromUTC, -10 * 3600);
    // 01:00 at ten hours behind UTC is 11:00 UTC, on the day after base's date. Its wall-clock
    // hour says little about its place in the list, which only the instant decides.
    awaitResult(app->recentConnections().upsert(RecentConnectionsCompanion::insert("tcp", "west", later)));
    EXPECT_EQ(recentAddresses(*app, 1), QStringList({"west"}));

    awaitResult(node->forgetRecent("ble", "addr6"));
    // Forgetting an endpoint that is not stored completes without an error and removes nothing.
    awaitResult(node->forgetRecent("ble", "unknown"));
    EXPECT_EQ(recentAddresses(*app, 3), QStringList({"west", "addr5", "addr4"}));
}

// ---- hidden channels -----------------------------------------------------------------------------

TEST_F(SettingsTest, HiddenChannelsAreKeptSortedOnce) {
    Collector<QSet<QString>> watched;
    watched.query =
        node->watchHiddenChannels(&watched.context, [&](const QSet<QString>& s) { watched.results.append(s); });
    ASSERT_TRUE(watched.waitForCount(1));
    EXPECT_TRUE(watched.results[0].isEmpty());

    awaitResult(node->hideChannel("b"));
    awaitResult(node->hideChannel("a"));
    // Hiding a channel a second time must not add it again: the stored text is still ["a","b"],
    // sorted although "b" was hidden first.
    awaitResult(node->hideChannel("a"));
    EXPECT_EQ(awaitResult(app->getSetting("chat.hiddenChannels")), OptText("[\"a\",\"b\"]"));
    EXPECT_EQ(awaitResult(node->hiddenChannels()), QSet<QString>({"a", "b"}));
    // Only the last delivery is compared, so the test does not depend on how many deliveries the
    // three writes cause.
    ASSERT_TRUE(waitFor([&] { return watched.results.last() == QSet<QString>({"a", "b"}); }));

    // Showing a channel that is not hidden leaves the stored text as it was.
    awaitResult(node->unhideChannel("zzz"));
    EXPECT_EQ(awaitResult(app->getSetting("chat.hiddenChannels")), OptText("[\"a\",\"b\"]"));
    awaitResult(node->unhideChannel("a"));
    EXPECT_EQ(awaitResult(app->getSetting("chat.hiddenChannels")), OptText("[\"b\"]"));
    EXPECT_EQ(count(*node, "app_settings"), 0);
}

TEST_F(SettingsTest, BadStoredHiddenListReadsEmptyAndIsOverwritten) {
    awaitResult(app->setSetting("chat.hiddenChannels", "{oops"));
    EXPECT_TRUE(awaitResult(app->hiddenChannels()).isEmpty());
    // The unreadable text counts as an empty list, so hiding starts from nothing and the new list
    // replaces the old text completely.
    awaitResult(app->hideChannel("c"));
    EXPECT_EQ(awaitResult(app->getSetting("chat.hiddenChannels")), OptText("[\"c\"]"));
}

// Hiding a channel also deletes its messages, except those heard on the radio or sent by the user.
// The messages are deleted in the node database, while the hidden list goes to the application
// database.
TEST_F(SettingsTest, HidingDeletesOnlyMirrorOnlyMessages) {
    addMessage(*node, 1, "longfast", false, false);  // mirror only: goes
    addMessage(*node, 2, "longfast", true, false);   // heard on the radio
    addMessage(*node, 3, "longfast", false, true);   // the user's own
    addMessage(*node, 4, "other", false, false);     // another chat
    awaitResult(node->hideChannel("longfast"));
    QList<qint64> left;
    for (const Message& m : awaitResult(node->messages().select({}, "\"packet_id\""))) left.append(m.packetId);
    // Message 2 is kept by the radio flag, 3 by the outgoing flag and 4 by its channel key; only
    // message 1 meets every condition for deletion.
    EXPECT_EQ(left, QList<qint64>({2, 3, 4}));
    awaitResult(node->unhideChannel("longfast"));
    // Showing the channel again changes only the list; the deleted message does not come back.
    EXPECT_EQ(count(*node, "messages"), 3);

    // On the application database itself the same happens in one transaction.
    addMessage(*app, 1, "x", false, false);
    awaitResult(app->hideChannel("x"));
    EXPECT_EQ(count(*app, "messages"), 0);
    EXPECT_EQ(awaitResult(app->hiddenChannels()), QSet<QString>({"x"}));
}
