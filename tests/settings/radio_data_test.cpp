// Configuration providers, the node-database actions and the update badge on real databases.
#include "core/proto/node_id.h"
#include "settings/node_db_actions.h"
#include "settings/radio_config.h"
#include "settings/release_source.h"
#include "settings/setting_values.h"
#include "settings/update_badge.h"
#include "store/live_fixture.h"
#include "store/node_dbs/node_db_store.h"
#include "store/tables/my_node_table.h"

#include <gtest/gtest.h>

#include <QPromise>

namespace {

// Adds a raw write to the live fixture, so a test can store bytes that no encoder would produce.
class RadioDataTest : public LiveFixture {
protected:
    void storeBlob(AppDatabase& db, const QString& key, const QByteArray& data) {
        ConfigBlobsCompanion row;
        row.key = key;
        row.data = data;
        row.updated = at(0);
        awaitResult(db.configBlobs().upsert(row));
    }
};

// A release repository whose answers the test gives.
class FakeReleases : public ReleaseSource {
public:
    // Grows with each request and is never cleared, so its size is the total number of checks
    // started.
    QStringList asked;
    // Requests still waiting for a reply, oldest first; answer and fail each take one from the
    // front, so a request must have been made before either is called.
    QList<std::shared_ptr<QPromise<std::optional<AppRelease>>>> pending;
    QFuture<std::optional<AppRelease>> fetchLatestRelease() override {
        asked.append(QStringLiteral("latest"));
        auto promise = std::make_shared<QPromise<std::optional<AppRelease>>>();
        // Started but left unfinished, which holds the caller in its checking state until the test
        // replies.
        promise->start();
        pending.append(promise);
        return promise->future();
    }
    void answer(std::optional<AppRelease> release) {
        auto promise = pending.takeFirst();
        promise->addResult(release);
        promise->finish();
    }
    void fail() {
        auto promise = pending.takeFirst();
        // The exception travels inside the future and is rethrown to whoever reads the result;
        // finish is still needed to complete it.
        promise->setException(std::make_exception_ptr(std::runtime_error("GitHub ответил 500")));
        promise->finish();
    }
};

}  // namespace

TEST_F(RadioDataTest, SectionsAreNoneBeforeTheRadioSentThemAndFollowTheActiveDatabase) {
    RadioConfig config(*sources);
    StoredSection* lora = config.config(QStringLiteral("lora"));
    StoredSection* mqtt = config.moduleConfig(QStringLiteral("mqtt"));
    StoredSection* ringtone = config.nodeText(QStringLiteral("ringtone"));
    // Asking again for a key returns the same object, so callers share a section and must not
    // delete it.
    EXPECT_EQ(lora, config.config(QStringLiteral("lora")));
    // A key that belongs to a config section is not served as text: the result is null, not an
    // empty section.
    EXPECT_EQ(config.nodeText(QStringLiteral("config.lora")), nullptr);
    // Ready means that the first read has ended, not that a value exists; all three are ready and
    // empty here.
    ASSERT_TRUE(waitFor([&] { return lora->ready() && mqtt->ready() && ringtone->ready(); }));
    EXPECT_FALSE(lora->config());
    EXPECT_FALSE(mqtt->moduleConfig());
    EXPECT_FALSE(ringtone->text());

    storeLora(*node, durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    // Five characters and the byte 0xFF, which never occurs in valid UTF-8, hence the length of 6.
    storeBlob(*node, QStringLiteral("ringtone"), QByteArray("d=4:c\xff", 6));
    // Every byte has its continuation bit set, so the protobuf tag never ends and parsing fails.
    // The stored key carries the "module." prefix that moduleConfig leaves out.
    storeBlob(*node, QStringLiteral("module.mqtt"), QByteArray("\xff\xff\xff", 3));
    ASSERT_TRUE(waitFor([&] { return lora->config() && ringtone->text() && !mqtt->error().isEmpty(); }));
    EXPECT_TRUE(lora->config()->has_lora());
    // Malformed UTF-8 becomes a replacement character; unreadable bytes are an error, not a value.
    EXPECT_EQ(ringtone->textOrEmpty(), QStringLiteral("d=4:c\uFFFD"));
    EXPECT_FALSE(mqtt->moduleConfig());
    EXPECT_FALSE(mqtt->present());

    switchToOther();
    // The section pointer obtained earlier stays in use and now shows the other database, which
    // has no lora row.
    ASSERT_TRUE(waitFor([&] { return !lora->config(); }));
}

// A read of the stored row that fails is the section's error, as undecodable bytes are: a page
// waiting on it shows the failure instead of waiting for ever.
TEST_F(RadioDataTest, ASectionWhoseRowCannotBeReadIsInItsErrorState) {
    // Dropped before RadioConfig exists, so even the first read of each section fails.
    awaitResult(node->run([](SqlConnection& c) {
        c.exec(QStringLiteral("DROP TABLE config_blobs"));
        return 0;
    }));
    RadioConfig config(*sources);
    for (StoredSection* section : {config.config(QStringLiteral("lora")), config.moduleConfig(QStringLiteral("mqtt")),
                                   config.nodeText(QStringLiteral("ringtone"))}) {
        // A failed read also makes a section ready; otherwise a page waiting for ready would never
        // reach the error.
        ASSERT_TRUE(waitFor([&] { return section->ready(); })) << section->key().toStdString();
        // The user reads the database failure as a sentence; the missing table stays in the journal.
        EXPECT_EQ(section->error(), QStringLiteral("Ошибка базы данных.")) << section->key().toStdString();
        EXPECT_FALSE(section->present());
    }

    // Readable again after a switch: the error goes.
    StoredSection* lora = config.config(QStringLiteral("lora"));
    switchToOther();
    ASSERT_TRUE(waitFor([&] { return lora->error().isEmpty(); })) << lora->error().toStdString();
    // Ready, no error and not present together mean that the read worked and found no row.
    EXPECT_TRUE(lora->ready());
    EXPECT_FALSE(lora->present());
}

TEST_F(RadioDataTest, OwnDeviceAndOwnNode) {
    RadioConfig config(*sources);
    OwnDevice* device = config.ownDevice();
    OwnNode* own = config.ownNode();
    ASSERT_TRUE(waitFor([&] { return device->ready(); }));
    // With no my_node row the device is ready with an empty version.
    EXPECT_EQ(device->firmware(), QString());
    EXPECT_FALSE(device->metadata());

    // A version without metadata gives that version and no metadata.
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num, firmware_version) VALUES (0, 5, '2.5.1')"));
    // The insert above is raw SQL, so the change to my_node is announced by hand for those
    // watching the table.
    node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("my_node")}); });
    ASSERT_TRUE(waitFor([&] { return device->firmware() == QStringLiteral("2.5.1"); }));
    EXPECT_FALSE(device->metadata());

    // The own row exists, but no radio has reported itself: none.
    addNode({.num = 5, .longName = QStringLiteral("Моя")});
    // Lets queued updates run first, so the check below does not pass merely by being early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(own->present());
    // The own node needs both the number set here and a node row with that number; number 5 in
    // my_node was not enough.
    sources->setOwnNodeNum(5);
    ASSERT_TRUE(waitFor([&] { return own->present(); }));
    EXPECT_EQ(own->longName(), QStringLiteral("Моя"));
    // A new connection begins: the number is cleared and the row is no longer the own node.
    sources->setOwnNodeNum(std::nullopt);
    // No wait is needed: clearing the number takes effect at once.
    EXPECT_FALSE(own->present());

    switchToOther();
    ASSERT_TRUE(waitFor([&] { return device->firmware().isEmpty(); }));
}

TEST(NodeDbExportName, AppMirrorOrTheNodeIdWithTheLocalDate) {
    // No node number at all selects the app database's name.
    EXPECT_EQ(nodeDbExportName(std::nullopt, QDateTime(QDate(2025, 3, 7), QTime(10, 0))),
              QStringLiteral("tarvolt-mesh-app-2025-03-07.sqlite"));
    // The id is padded to eight hex digits, so 0xabcd becomes !0000abcd.
    EXPECT_EQ(nodeDbExportName(0xabcdu, QDateTime(QDate(2025, 12, 1), QTime(23, 59))),
              QStringLiteral("tarvolt-mesh-!0000abcd-2025-12-01.sqlite"));
    // Number 0 is the mirror, distinct from no number. Month and day are padded to two digits, but
    // the year 987 is not padded to four.
    EXPECT_EQ(nodeDbExportName(0u, QDateTime(QDate(987, 1, 2), QTime(0, 0))),
              QStringLiteral("tarvolt-mesh-mirror-987-01-02.sqlite"));
}

TEST_F(RadioDataTest, NodeDatabaseActionsRefuseTheActiveDatabaseAndKeepTheList) {
    // Written before the store is built; it gives the list its single row, node 5, which is also
    // the active one.
    setSetting(SettingKeys::dbNodes, QStringLiteral("[5]"));
    NodeDbStore store(tempDir.path(), *app);
    NodeDbActions actions(*sources, store);
    NodeDbListModel* list = actions.list();
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitFor([&] { return list->ready(); }));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_TRUE(list->index(0).data(NodeDbListModel::ActiveRole).toBool());
    EXPECT_EQ(list->index(0).data(NodeDbListModel::NameRole).toString(), nodeIdString(5));

    QFuture<void> removed = actions.deleteDb(5);
    // Waits with waitFor first, so waitForFinished below has nothing left to block on and only
    // rethrows the stored exception.
    ASSERT_TRUE(waitFor([&] { return removed.isFinished(); }));
    try {
        removed.waitForFinished();
        FAIL() << "the active database was deleted";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Открытую базу удалить нельзя"));
    }
    // The refusal leaves the row in place.
    EXPECT_EQ(list->rowCount(), 1);

    // The file of the active node cannot replace it.
    const QByteArray exported = awaitResult(actions.exportDb(5));
    EXPECT_TRUE(exported.startsWith("SQLite format 3"));
    // Puts node number 5 inside the database before the second export, so ownFile says whose it
    // is.
    exec(*node, QStringLiteral("INSERT INTO my_node (id, my_node_num) VALUES (0, 5)"));
    const QByteArray ownFile = awaitResult(actions.exportDb(5));
    // The callback agrees to whatever it is asked, so the refusal cannot come from a declined
    // confirmation.
    QFuture<std::optional<quint32>> imported =
        actions.importDb(ownFile, [](quint32) { return QtFuture::makeReadyFuture(true); });
    ASSERT_TRUE(waitFor([&] { return imported.isFinished(); }));
    try {
        imported.waitForFinished();
        FAIL() << "the active database was replaced";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Это база открытой сейчас ноды — её заменить нельзя"));
    }
}

TEST_F(RadioDataTest, TheUpdateBadgeFollowsTheCheckAndTheDismissedVersion) {
    LiveSettings live(*sources);
    const std::unique_ptr<AppSettings> settings = typedSettings(live);
    SettingValues values(*settings);
    FakeReleases releases;
    // The badge compares against 1.4.0 and reads its switches from values, which rests on settings
    // and live; the declaration order destroys the badge first.
    UpdateBadge badge(values, &releases, QStringLiteral("1.4.0"));
    // The test has not written the auto-check setting, so this request shows that checking is on
    // by default.
    ASSERT_TRUE(waitFor([&] { return releases.asked.size() == 1; }));
    EXPECT_TRUE(badge.checking());
    releases.answer(AppRelease{QStringLiteral("1.5.0"), QUrl(QStringLiteral("https://github.com/x")), {}});
    ASSERT_TRUE(waitFor([&] { return badge.visible(); }));
    EXPECT_EQ(badge.version(), QStringLiteral("1.5.0"));

    badge.dismiss();
    ASSERT_TRUE(waitFor([&] { return !badge.visible(); }));
    // The dismissed version is stored as a setting, and only that version is hidden: 1.6.0 shows
    // again further down.
    EXPECT_EQ(awaitResult(app->getSetting(SettingKeys::updateDismissed)), QStringLiteral("1.5.0"));

    // Turning the check off asks nothing and shows nothing; on again asks again.
    setSetting(SettingKeys::updateAutoCheck, QStringLiteral("false"));
    ASSERT_TRUE(waitFor([&] { return !values.updateAutoCheck(); }));
    EXPECT_EQ(releases.asked.size(), 1);
    // Turning the check off also drops the release already found, not just its display.
    EXPECT_FALSE(badge.latest());
    setSetting(SettingKeys::updateAutoCheck, QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&] { return releases.asked.size() == 2; }));
    releases.answer(AppRelease{QStringLiteral("1.6.0"), QUrl(QStringLiteral("https://github.com/y")), {}});
    ASSERT_TRUE(waitFor([&] { return badge.visible(); }));
    EXPECT_EQ(badge.version(), QStringLiteral("1.6.0"));
    // Writing an unrelated setting starts no new check.
    setSetting(SettingKeys::appTheme, QStringLiteral("dark"));
    ASSERT_TRUE(waitFor([&] { return values.appTheme() == AppTheme::dark; }));
    EXPECT_EQ(releases.asked.size(), 2);
}

TEST_F(RadioDataTest, NoCheckWhenTurnedOffAndAFailedCheckShowsNothing) {
    // Written before the badge exists, so a check started too early would be recorded in asked.
    setSetting(SettingKeys::updateAutoCheck, QStringLiteral("false"));
    LiveSettings live(*sources);
    const std::unique_ptr<AppSettings> settings = typedSettings(live);
    SettingValues values(*settings);
    FakeReleases releases;
    UpdateBadge badge(values, &releases, QStringLiteral("1.4.0"));
    // Until the stored settings are read, an empty asked list would prove nothing; the event pass
    // after it lets a queued check show itself.
    ASSERT_TRUE(waitFor([&] { return values.ready(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(releases.asked.isEmpty());
    setSetting(SettingKeys::updateAutoCheck, QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&] { return releases.asked.size() == 1; }));
    releases.fail();
    // A failure ends the checking state just as an answer does, so the badge does not stay busy.
    ASSERT_TRUE(waitFor([&] { return !badge.checking(); }));
    EXPECT_FALSE(badge.visible());
}
