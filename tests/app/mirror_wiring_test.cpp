// The mirror's client and feed inside the provider container: they follow the mirror settings of
// the application database and the active node database, against the fake mirror on 127.0.0.1.
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "fake/fake_mirror.h"
#include "mirror/mirror_providers.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/setting_keys.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

namespace {

// Runs the event loop until done() holds. The condition is tested before the deadline, so one met
// during the last slice still counts; false means that guardMs ran out.
bool wiringWaitUntil(const std::function<bool()>& done, int guardMs = 15000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for the whole time, for checks that something does not happen and so gives
// no condition to wait for.
void settle(int ms) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits by running the event loop, because blocking this thread would stall work that is delivered
// through it. EXPECT is used since ASSERT can't leave a function that returns a value.
template <class T>
T finished(QFuture<T> future) {
    EXPECT_TRUE(wiringWaitUntil([&] { return future.isFinished(); }));
    // A void future has no result to take; in both branches an exception stored in the future is
    // thrown here.
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

class MirrorWiringTest : public TempDirTest {
protected:
    // The mirror answers before the container exists, but no mirror setting is stored, so each
    // test starts with the mirror off.
    void SetUp() override {
        ASSERT_TRUE(mirror.listen());
        mirror.setJson(QStringLiteral("/api/nodes"),
                       R"({"nodes": [{"node_id": "!00000001"}, {"node_id": "!00000002"}]})");
        mirror.setJson(QStringLiteral("/api/jammer-zones"), R"({"zones": []})");
        ProviderContainer::Options options;
        options.documentsFolder = path(QStringLiteral("Documents"));
        options.journalFolder = path(QStringLiteral("logs"));
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.mirror.realtime.second = std::chrono::milliseconds(5);
        providers = std::make_unique<ProviderContainer>(options);
        finished(providers->prepareNodeDb());
    }
    // Drops the container while the fake mirror is still there to be disconnected from.
    void TearDown() override { providers.reset(); }

    // Waits for the write itself, not for the container's reaction to it, which the tests wait for
    // separately.
    void setSetting(const QString& key, const QString& value) {
        finished(providers->appDatabaseProvider().setSetting(key, value));
    }

    qint64 nodesIn(AppDatabase& db) {
        return db.runSync(
            [](SqlConnection& c) { return c.queryValue(QStringLiteral("SELECT count(*) FROM nodes")).toLongLong(); });
    }

    // Asks for the feed anew on each call, because it is null while the mirror is off and replaced
    // on a database switch.
    bool connected() {
        MirrorRealtime* feed = providers->mirrorProvider().mirrorRealtime();
        return feed && feed->state() == MirrorState::connected;
    }

    FakeMirror mirror;
    std::unique_ptr<ProviderContainer> providers;
};

}  // namespace

TEST_F(MirrorWiringTest, TheFeedFollowsTheMirrorSettingsAndTheNodeDatabase) {
    MirrorProviders& wiring = providers->mirrorProvider();
    settle(100);
    EXPECT_FALSE(wiring.mirrorApi());
    EXPECT_EQ(mirror.connections(), 0);

    // The address goes in first, so that switching on finds it already stored.
    setSetting(SettingKeys::mirrorAddress, mirror.address());
    setSetting(SettingKeys::mirrorEnabled, QStringLiteral("true"));
    ASSERT_TRUE(wiringWaitUntil([&] { return connected() && nodesIn(providers->databaseProvider()) == 2; }));
    // Kept only to compare addresses; the feed may be gone after a switch, so it must not be used
    // through this pointer.
    MirrorRealtime* feed = wiring.mirrorRealtime();

    // An unrelated setting leaves the feed alone.
    setSetting(SettingKeys::appTheme, QStringLiteral("dark"));
    settle(150);
    EXPECT_EQ(wiring.mirrorRealtime(), feed);
    EXPECT_EQ(mirror.feedsOpened(), 1);

    // A node database switch restarts the feed against the new database and reloads the nodes.
    finished(providers->switchNodeDb(0x1234));
    // connected() alone could still be answered by the old feed; the second opened feed proves the
    // restart.
    ASSERT_TRUE(wiringWaitUntil([&] { return connected() && mirror.feedsOpened() == 2; }));
    EXPECT_NE(wiring.mirrorRealtime(), feed);
    ASSERT_TRUE(wiringWaitUntil([&] { return nodesIn(providers->databaseProvider()) == 2; }));
    // One request for each of the two node databases.
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes")), 2);

    // Disabled: both go, and the server hears nothing more.
    setSetting(SettingKeys::mirrorEnabled, QStringLiteral("false"));
    ASSERT_TRUE(wiringWaitUntil([&] { return !wiring.mirrorApi() && !wiring.mirrorRealtime(); }));
    // The server may notice the closed feed later than the client drops it, so the connection
    // count is taken only after this.
    ASSERT_TRUE(wiringWaitUntil([&] { return mirror.openFeeds() == 0; }));
    const int seen = mirror.connections();
    settle(200);
    EXPECT_EQ(mirror.connections(), seen);
}
