// The mirror's client and feed as shared values: built, rebuilt and disposed with the settings and
// the node database, against the fake mirror on 127.0.0.1 and real database files.
#include "mirror/mirror_providers.h"
#include "core/radio/journal.h"
#include "fake/fake_mirror.h"
#include "mirror/mirror_ingest.h"
#include "mirror_test_support.h"
#include "nodes/jammer_zones.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/setting_keys.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Two nodes, the second without a name. Tests that wait for a node count of 2 are waiting for this
// list to be stored.
const QByteArray nodesBody = R"({"nodes": [{"node_id": "!00000001", "long_name": "One"}, {"node_id": "!00000002"}]})";
// One box, latitude 54 to 55 and longitude 19 to 23. The point 54.5, 20.0 that the tests look up
// lies inside it.
const QByteArray zonesBody = R"({"zones": [{"lat_min": 54, "lat_max": 55, "lon_min": 19, "lon_max": 23}]})";

// Sets up a listening fake mirror, an application database, one node database and the providers
// wired to them, but applies no configuration: a test starts the traffic itself with setConfig.
// The last entry of nodeDbs is the current node database.
class MirrorProvidersTest : public TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mirror.listen());
        mirror.setJson(QStringLiteral("/api/nodes"), nodesBody);
        mirror.setJson(QStringLiteral("/api/jammer-zones"), zonesBody);
        appDb =
            std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path("app.sqlite"))));
        // Comes after appDb is made, because open() hands its pointer to the node database.
        nodeDbs.push_back(open(QStringLiteral("node_1.sqlite")));
        MirrorProviders::Wiring wiring;
        // Looks up the last database at the time of the call, so a test switches databases by
        // pushing another one and then calling databaseChanged().
        wiring.database = [this]() -> AppDatabase& { return *nodeDbs.back(); };
        wiring.storeJammerZones = [this](const QString& zones) {
            return appDb->setSetting(QString(SettingKeys::mirrorJammerZones), zones);
        };
        wiring.journal = &journal;
        wiring.reportError = [this](const QString& text) { errors.append(text); };
        MirrorProviders::Options options;
        // The feed's `second` is set to 5 ms here, so that waits counted in it take a fraction of
        // their real length.
        options.realtime.second = std::chrono::milliseconds(5);
        providers = std::make_unique<MirrorProviders>(std::move(wiring), options);
    }
    void TearDown() override {
        // The providers go first, because their callbacks reach into both kinds of database. The
        // event loop then runs for a moment so that work already queued can finish before the
        // databases close, the node databases ahead of the application database they were opened
        // with.
        providers.reset();
        spin(20);
        for (auto& db : nodeDbs) db->close().waitForFinished();
        appDb->close().waitForFinished();
    }

    std::unique_ptr<AppDatabase> open(const QString& name) {
        return std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path(name))),
                                             appDb.get());
    }

    // Returns the first value of the query as a number and blocks until it is there, so it can be
    // polled inside waitFor.
    qint64 count(AppDatabase& db, const QString& sql) {
        return db.runSync([&](SqlConnection& c) { return c.queryValue(sql).toLongLong(); });
    }

    // There is no feed object while the mirror is off, so the pointer is tested before its state.
    bool feedConnected() const {
        return providers->mirrorRealtime() && providers->mirrorRealtime()->state() == MirrorState::connected;
    }

    MirrorConfig enabled() const { return MirrorConfig{true, mirror.address()}; }

    // Finds the first journal line with this beginning, which lets a test wait for a message
    // without knowing the reason that follows it. The line is returned as a copy and stays valid
    // while the journal grows.
    std::optional<JournalLine> line(const QString& start) const {
        for (const JournalLine& l : journal.lines()) {
            if (l.text().startsWith(start)) return l;
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the providers go before everything their wiring
    // refers to, and the node databases before appDb.
    FakeMirror mirror;
    Journal journal;
    QStringList errors;
    std::unique_ptr<AppDatabase> appDb;
    std::vector<std::unique_ptr<AppDatabase>> nodeDbs;
    std::unique_ptr<MirrorProviders> providers;
};

}  // namespace

TEST_F(MirrorProvidersTest, NothingIsContactedWhileTheMirrorIsNotActive) {
    providers->setConfig(std::nullopt);
    providers->setConfig(MirrorConfig{false, mirror.address()});
    EXPECT_FALSE(providers->mirrorApi());
    // Enabled, but the address does not normalise: no client and no feed.
    providers->setConfig(MirrorConfig{true, QStringLiteral("ftp://127.0.0.1:1")});
    EXPECT_FALSE(providers->mirrorApi());
    EXPECT_FALSE(providers->mirrorRealtime());
    // With no client and no feed these calls must do nothing, and refreshNode must still return a
    // future that completes, or the await below would not end.
    providers->databaseChanged();
    providers->resume();
    await(providers->refreshNode(1));
    // Gives a connection started by mistake time to reach the server before the count is read.
    spin(100);
    EXPECT_EQ(mirror.connections(), 0);
}

TEST_F(MirrorProvidersTest, AnActiveMirrorLoadsNodesAndZonesThenFeedsTheNodeDatabase) {
    // Attached before setConfig, because the signal is expected during that call: the count is
    // read below without running the event loop.
    QSignalSpy apiChanged(providers.get(), &MirrorProviders::mirrorApiChanged);
    providers->setConfig(enabled());
    ASSERT_TRUE(providers->mirrorApi());
    EXPECT_EQ(providers->mirrorApi()->base().toString(), mirror.address());
    EXPECT_EQ(apiChanged.size(), 1);
    AppDatabase& db = *nodeDbs.back();
    ASSERT_TRUE(
        waitFor([&] { return feedConnected() && count(db, QStringLiteral("SELECT count(*) FROM nodes")) == 2; }));
    ASSERT_TRUE(waitFor([&] { return await(appDb->getSetting(SettingKeys::mirrorJammerZones)).has_value(); }));
    const JammerZones zones = JammerZones::decode(await(appDb->getSetting(SettingKeys::mirrorJammerZones)));
    EXPECT_TRUE(zones.isBad(54.5, 20.0));

    mirror.sendText(QStringLiteral(
        R"({"type":"new_message","message":{"id":9,"packet_id":77,"from_id":"!00000001","text":"live","channel":"LongFast"}})"));
    ASSERT_TRUE(
        waitFor([&] { return count(db, QStringLiteral("SELECT count(*) FROM messages WHERE body = 'live'")) == 1; }));
    // The relay names the message by its mirror id 9, not by its packet id 77. Node !00000002 is
    // already stored, so this event adds no node.
    mirror.sendText(QStringLiteral(R"({"type":"relay_update","message_id":9,"relay":{"node_id":"!00000002"}})"));
    // Sent last on purpose for the wait below: once the third node is stored, the relay event sent
    // before it should be stored too, and its count is read once without polling.
    mirror.sendText(QStringLiteral(R"({"type":"node_update","node":{"node_id":"!00000003"}})"));
    ASSERT_TRUE(waitFor([&] { return count(db, QStringLiteral("SELECT count(*) FROM nodes")) == 3; }));
    EXPECT_EQ(count(db, QStringLiteral("SELECT relay_count FROM messages WHERE mirror_id = 9")), 1);

    // The same settings again change nothing.
    providers->setConfig(enabled());
    // Time for a needless reconnect or reload to show up in the counters below.
    spin(50);
    EXPECT_EQ(apiChanged.size(), 1);
    EXPECT_EQ(mirror.feedsOpened(), 1);
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes")), 1);
}

TEST_F(MirrorProvidersTest, ANodeDatabaseSwitchRestartsTheFeedAgainstTheNewDatabase) {
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    // Kept only to compare addresses. The feed behind it is replaced by databaseChanged(), so it
    // must not be dereferenced afterwards.
    MirrorRealtime* first = providers->mirrorRealtime();
    std::shared_ptr<MirrorApi> api = providers->mirrorApi();
    // Must come before databaseChanged(), since the wiring hands out the last database in the
    // list.
    nodeDbs.push_back(open(QStringLiteral("node_2.sqlite")));
    providers->databaseChanged();
    EXPECT_NE(providers->mirrorRealtime(), first);
    EXPECT_EQ(providers->mirrorApi(), api);  // the client stays
    // 1001 is the WebSocket close code for "going away". The list holding exactly one such code
    // shows that the old feed was closed properly and once.
    ASSERT_TRUE(waitFor([&] { return feedConnected() && mirror.closeCodes() == QList<int>{1001}; }));
    ASSERT_TRUE(waitFor([&] { return count(*nodeDbs.back(), QStringLiteral("SELECT count(*) FROM nodes")) == 2; }));
    // The new database starts empty, so the node list has to be requested a second time, although
    // the client is the same.
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes")), 2);
}

TEST_F(MirrorProvidersTest, AnAddressChangeReplacesBothAndDisablingStopsEverything) {
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    // Local to the test, so it is gone before TearDown resets the providers. By then the mirror
    // has been switched off and its feed to this server closed.
    FakeMirror second;
    ASSERT_TRUE(second.listen());
    second.setJson(QStringLiteral("/api/nodes"), R"({"nodes": []})");
    providers->setConfig(MirrorConfig{true, second.address()});
    ASSERT_TRUE(waitFor([&] {
        return feedConnected() && second.feedsOpened() == 1 && second.requestsFor(QStringLiteral("/api/nodes")) == 1 &&
               second.requestsFor(QStringLiteral("/api/jammer-zones")) == 1;
    }));
    EXPECT_EQ(providers->mirrorApi()->base().toString(), second.address());
    ASSERT_TRUE(waitFor([&] { return mirror.closeCodes() == QList<int>{1001}; }));

    providers->setConfig(MirrorConfig{false, second.address()});
    EXPECT_FALSE(providers->mirrorApi());
    EXPECT_FALSE(providers->mirrorRealtime());
    ASSERT_TRUE(waitFor([&] { return second.closeCodes() == QList<int>{1001}; }));
    // Read after the close code has arrived, so the connections of the old feed are already
    // counted and an increase would mean a new attempt.
    const int seen = second.connections();
    spin(150);
    EXPECT_EQ(second.connections(), seen);
}

TEST_F(MirrorProvidersTest, LoadFailuresAreJournalledAndTheFeedRunsRegardless) {
    // Two different failures: an error status for the nodes, and for the zones a successful status
    // with a body that is not JSON. Each must be journalled with its own reason, and neither may
    // hold back the feed.
    mirror.setJson(QStringLiteral("/api/nodes"), "{}", 500);
    mirror.setJson(QStringLiteral("/api/jammer-zones"), "<html>", 200);
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] {
        return feedConnected() && line(QStringLiteral("Зеркало: ноды не загружены")).has_value() &&
               line(QStringLiteral("Зеркало: зоны глушилок не загружены")).has_value();
    }));
    const std::optional<JournalLine> nodes = line(QStringLiteral("Зеркало: ноды не загружены"));
    EXPECT_EQ(nodes->kind(), JournalKind::app);
    EXPECT_EQ(nodes->text(), QStringLiteral("Зеркало: ноды не загружены: сервер ответил 500 на /api/nodes"));
    // The file copy names only the kind of failure.
    EXPECT_EQ(nodes->fileText(), QStringLiteral("Зеркало: ноды не загружены (MirrorApiException)"));
    EXPECT_EQ(line(QStringLiteral("Зеркало: зоны глушилок не загружены"))->text(),
              QStringLiteral("Зеркало: зоны глушилок не загружены: ответ не похож на API зеркала (не JSON)"));
    EXPECT_TRUE(line(QStringLiteral("Зеркало: подключено")).has_value());
    // No zones answer: the stored zones stay as they were.
    EXPECT_FALSE(await(appDb->getSetting(SettingKeys::mirrorJammerZones)).has_value());
}

TEST_F(MirrorProvidersTest, NodeRefreshStoresOneNodeAndIgnoresFailures) {
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    // The path carries the node number as "!" and eight hex digits: 0xabcd becomes !0000abcd.
    mirror.setJson(QStringLiteral("/api/nodes/!0000abcd"), R"({"node_id": "!0000abcd", "long_name": "Fresh"})");
    await(providers->refreshNode(0xabcd));
    // Checked once, without waitFor: the future of refreshNode must complete only after the node
    // is stored.
    EXPECT_EQ(count(*nodeDbs.back(), QStringLiteral("SELECT count(*) FROM nodes WHERE long_name = 'Fresh'")), 1);
    await(providers->refreshNode(0xabce));  // 404: completes normally
    // Valid JSON with a number where a text belongs, so the failure comes from reading the record,
    // not from parsing or the network.
    mirror.setJson(QStringLiteral("/api/nodes/!0000abcf"), R"({"node_id": "!0000abcf", "long_name": 3})");
    await(providers->refreshNode(0xabcf));  // a format error: ignored too
}

TEST_F(MirrorProvidersTest, ResumeReconnectsTheFeedAtOnce) {
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    providers->resume();
    // A second feed opens without any change of settings, and the single close code below shows
    // that the first was closed, not left running beside it.
    ASSERT_TRUE(waitFor([&] { return feedConnected() && mirror.feedsOpened() == 2; }));
    EXPECT_EQ(mirror.closeCodes(), QList<int>{1001});
}

TEST_F(MirrorProvidersTest, AFeedEventWithARecordOfTheWrongKindGoesToTheErrorHandler) {
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    // The JSON is well formed, but short_name is an array. The error belongs to this one event, so
    // it is reported and the feed stays connected.
    mirror.sendText(QStringLiteral(R"({"type":"node_update","node":{"node_id":"!00000005","short_name":[]}})"));
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Зеркало: ")));
    EXPECT_TRUE(feedConnected());
}

TEST_F(MirrorProvidersTest, SwitchingTheMirrorOffKeepsTheStoredJammingZones) {
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return await(appDb->getSetting(SettingKeys::mirrorJammerZones)).has_value(); }));
    // Taken from the database before the switch, so the later comparison is with what was really
    // stored, not with a text written out here.
    const QString stored = await(appDb->getSetting(SettingKeys::mirrorJammerZones)).value_or(QString());
    EXPECT_TRUE(JammerZones::decode(stored).isBad(54.5, 20.0));
    providers->setConfig(MirrorConfig{false, mirror.address()});
    EXPECT_FALSE(providers->mirrorRealtime());
    // The settings are written in order: a read queued now sees any write the switch made.
    const QString kept = await(appDb->getSetting(SettingKeys::mirrorJammerZones)).value_or(QString());
    // Compared as std::string, which GoogleTest prints as readable text when the two differ.
    EXPECT_EQ(kept.toStdString(), stored.toStdString());
    EXPECT_TRUE(JammerZones::decode(kept).isBad(54.5, 20.0));
}

TEST_F(MirrorProvidersTest, EventsDroppedByAFullQueueBringTheNodesAgainOverRest) {
    MirrorProviders::Wiring wiring;
    wiring.database = [this]() -> AppDatabase& { return *nodeDbs.back(); };
    wiring.storeJammerZones = [this](const QString& zones) {
        return appDb->setSetting(QString(SettingKeys::mirrorJammerZones), zones);
    };
    wiring.journal = &journal;
    MirrorProviders::Options options;
    options.realtime.second = std::chrono::milliseconds(5);
    // No room at all: every event overflows.
    options.realtimeLimits.queuedEvents = 0;
    // Replaces the providers made in SetUp. Those had no configuration yet, so the request and
    // feed counters still start from zero.
    providers = std::make_unique<MirrorProviders>(std::move(wiring), options);
    providers->setConfig(enabled());
    // The first load must have reached the server before the event is sent; otherwise the second
    // request could not be told from it.
    ASSERT_TRUE(waitFor([&] { return feedConnected() && mirror.requestsFor(QStringLiteral("/api/nodes")) == 1; }));
    mirror.sendText(QStringLiteral(R"({"type":"node_update","node":{"node_id":"!00000003"}})"));
    ASSERT_TRUE(waitFor([&] { return mirror.requestsFor(QStringLiteral("/api/nodes")) == 2; }));
    ASSERT_TRUE(waitFor([&] { return mirror.feedsOpened() == 2; }));
    // The dropped event was the only source of node 3, as the reloaded list holds just nodes 1 and
    // 2. A row here would mean that the event had been stored after all.
    EXPECT_EQ(count(*nodeDbs.back(), QStringLiteral("SELECT count(*) FROM nodes WHERE num = 3")), 0);
}

// A mirror holding the messages 1 to `newest`: the history answers the 200 below "before_id",
// newest first, as the service does.
QByteArray historyPage(const QString& query, qint64 newest) {
    const QUrlQuery params(query);
    const qint64 before = params.queryItemValue(QStringLiteral("before_id")).toLongLong();
    const int limit = params.queryItemValue(QStringLiteral("limit")).toInt();
    QJsonArray page;
    // Starts at the smaller of before_id - 1 and the newest id, and stops at id 1 or at the limit.
    // With 600 messages and a limit of 200, the largest 64-bit before_id gives 600 to 401, 401
    // gives 400 to 201, and 201 gives 200 to 1. A query without before_id or limit reads as 0 and
    // gives an empty page.
    for (qint64 id = std::min(before - 1, newest); id >= 1 && page.size() < limit; --id) {
        page.append(QJsonObject{{"id", id},
                                {"from_id", "!00000007"},
                                {"packet_id", 5000 + id},
                                {"text", QStringLiteral("m%1").arg(id)},
                                {"channel", "LongFast"}});
    }
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

TEST_F(MirrorProvidersTest, EventsDroppedByAFullQueueBringTheMissedMessagesOverTheHistoryRequest) {
    MirrorProviders::Wiring wiring;
    wiring.database = [this]() -> AppDatabase& { return *nodeDbs.back(); };
    wiring.journal = &journal;
    MirrorProviders::Options options;
    options.realtime.second = std::chrono::milliseconds(5);
    options.realtimeLimits.queuedEvents = 0;  // every event overflows
    providers = std::make_unique<MirrorProviders>(std::move(wiring), options);
    // The messages up to 100 were stored before; the mirror has 600 now.
    {
        // Stores message 100 directly, before the mirror is enabled, as the point where the
        // catching up has to stop. Its packet id 5100 and text m100 match what historyPage builds
        // for id 100, so the history brings the same message again.
        MirrorIngest stored(*nodeDbs.back());
        MirrorMessage m;
        m.id = 100;
        m.fromId = QStringLiteral("!00000007");
        m.packetId = 5100;
        m.text = QStringLiteral("m100");
        m.channel = QStringLiteral("LongFast");
        await(stored.messages({m}));
    }
    QStringList asked;
    mirror.setHandler(QStringLiteral("/api/chat/history"), [&asked](const QString& query) {
        asked.append(query);
        FakeMirror::Response response;
        response.body = historyPage(query, 600);
        return response;
    });
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    // Connecting alone must not ask for history, even though the mirror holds newer messages than
    // the database.
    EXPECT_TRUE(asked.isEmpty());  // nothing was missed yet

    // This event is dropped, so message 600 can reach the database only through the first history
    // page.
    mirror.sendText(QStringLiteral(R"({"type":"new_message","message":{"id":600,"from_id":"!00000007",)"
                                   R"("text":"m600","channel":"LongFast"}})"));
    // Ids 101 to 600, which makes 500 messages.
    const QString everyMissed = QStringLiteral("SELECT count(*) FROM messages WHERE mirror_id > 100");
    ASSERT_TRUE(waitFor([&] { return count(*nodeDbs.back(), everyMissed) == 500; }));
    // Pages of 200 from the newest back, until the page that reaches the newest stored message.
    ASSERT_TRUE(waitFor([&] { return asked.size() == 3; }));
    // The first request uses the largest 64-bit number, so its page starts at the newest message
    // whatever its id. Each later request passes the lowest id of the page before it: 401, then
    // 201. The third page reaches down to 1 and so passes the stored 100, which ends the search.
    const QString max = QString::number(std::numeric_limits<qint64>::max());
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("before_id=%1&limit=200").arg(max), QStringLiteral("before_id=401&limit=200"),
                           QStringLiteral("before_id=201&limit=200")}));
    // The 500 missed messages and the one stored before. The third page also carries 1 to 100, so
    // this total shows that 100 is not doubled and that the older 1 to 99 are not added.
    EXPECT_EQ(count(*nodeDbs.back(), QStringLiteral("SELECT count(*) FROM messages")), 501);
    // 350 lies in the second page, so the middle of the gap is filled as well as its ends.
    EXPECT_EQ(count(*nodeDbs.back(), QStringLiteral("SELECT count(*) FROM messages WHERE body = 'm350'")), 1);
    // Leaves time for a fourth request, which must not come.
    spin(200);
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(MirrorProvidersTest, AHistoryRequestThatFailsAfterAnOverflowIsJournalled) {
    MirrorProviders::Wiring wiring;
    wiring.database = [this]() -> AppDatabase& { return *nodeDbs.back(); };
    wiring.journal = &journal;
    MirrorProviders::Options options;
    options.realtime.second = std::chrono::milliseconds(5);
    options.realtimeLimits.queuedEvents = 0;
    providers = std::make_unique<MirrorProviders>(std::move(wiring), options);
    providers->setConfig(enabled());
    ASSERT_TRUE(waitFor([&] { return feedConnected(); }));
    // The dropped event concerns a node, yet the history is still requested. This test sets no
    // answer for that path, so the fake mirror replies 404.
    mirror.sendText(QStringLiteral(R"({"type":"node_update","node":{"node_id":"!00000003"}})"));
    ASSERT_TRUE(
        waitFor([&] { return line(QStringLiteral("Зеркало: пропущенные сообщения не загружены")).has_value(); }));
    EXPECT_EQ(line(QStringLiteral("Зеркало: пропущенные сообщения не загружены"))->text(),
              QStringLiteral("Зеркало: пропущенные сообщения не загружены: сервер ответил 404 на /api/chat/history"));
}

TEST_F(MirrorProvidersTest, OverflowsWhileTheNodesLoadFetchThemOnceMoreAfterwardsNotEachTime) {
    MirrorProviders::Wiring wiring;
    wiring.database = [this]() -> AppDatabase& { return *nodeDbs.back(); };
    wiring.storeJammerZones = [this](const QString& zones) {
        return appDb->setSetting(QString(SettingKeys::mirrorJammerZones), zones);
    };
    wiring.journal = &journal;
    MirrorProviders::Options options;
    // Shorter than in the other tests, so that three reconnects fit into the 1500 ms for which the
    // first node list is held back.
    options.realtime.second = std::chrono::milliseconds(2);
    options.realtimeLimits.queuedEvents = 0;
    providers = std::make_unique<MirrorProviders>(std::move(wiring), options);
    // A node list that takes its time.
    FakeMirror::Response slow;
    slow.body = nodesBody;
    slow.delayMs = 1500;
    mirror.setRoute(QStringLiteral("/api/nodes"), slow);
    providers->setConfig(enabled());
    // Three overflows while the first load is still out.
    for (int round = 1; round <= 3; ++round) {
        // Each overflow brings one new feed, so round 1 starts on the first feed and round 3 on
        // the third. Waiting for the exact number keeps an event from being sent into a feed that
        // is about to close.
        ASSERT_TRUE(waitFor([&] { return feedConnected() && mirror.feedsOpened() == round; }));
        mirror.sendText(QStringLiteral(R"({"type":"node_update","node":{"node_id":"!00000003"}})"));
        // Either sign is enough here: a new feed, or the loss of the old one. The wait at the top
        // of the next round then makes sure that the reconnect is complete.
        ASSERT_TRUE(waitFor([&] { return mirror.feedsOpened() == round + 1 || !feedConnected(); }));
    }
    // The first load may reach the server after the overflows on a busy machine: it is still out.
    ASSERT_TRUE(waitFor([&] { return mirror.requestsFor(QStringLiteral("/api/nodes")) >= 1; }));
    // Three overflows have happened, but while the first load is out they may only be remembered,
    // not turned into requests of their own.
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes")), 1);
    // When it is done, the nodes are fetched once more for all of them.
    ASSERT_TRUE(waitFor([&] { return mirror.requestsFor(QStringLiteral("/api/nodes")) == 2; }));
    ASSERT_TRUE(waitFor([&] { return count(*nodeDbs.back(), QStringLiteral("SELECT count(*) FROM nodes")) == 2; }));
    // Longer than the 1500 ms delay of the second answer, so a third request set off by the end of
    // that load would be seen.
    spin(2000);
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes")), 2);
}
