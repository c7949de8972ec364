// The provider container end to end: a fake radio on 127.0.0.1 → RadioSession → frame pipeline
// → packet router → node database files in a test folder.
#include "app/provider_container.h"
#include "app/frame_pipeline.h"
#include "app/screen_clock.h"
#include "config/admin_settings.h"
#include "config/key_backup_store.h"
#include "config/node_text.h"
#include "config/save_error.h"
#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "core/proto/wire.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "images/image_service_settings.h"
#include "images/image_uploads.h"
#include "mesh/message_sender.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/node_dbs/active_node_db.h"
#include "store/tables/ack_state.h"
#include "store/tables/setting_keys.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using durazodaze::FromRadio;

namespace {

// Runs the event loop in slices of up to 5 ms until done() holds. A condition that already holds
// returns at once, without handling events; false means that guardMs ran out, so callers have to
// check the result.
bool waitFor(const std::function<bool()>& done, int guardMs = 15000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for a fixed time. Used before checks that nothing has changed, where
// waitFor() would succeed at once and prove nothing.
void spin(int ms = 100) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits for a future while events keep flowing, then takes its result. An exception stored in the
// future is thrown to the caller. After a timeout the test is marked failed, but the call below
// still blocks until the future ends.
template <class T>
T await(QFuture<T> future) {
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Shown as !a1b2c3d4 in the journal and as 2712847316 in file names and settings. It exceeds the
// largest signed 32-bit number, 2147483647, so the checks compare it as qint64.
constexpr quint32 ownNum = 0xA1B2C3D4;

// Holds a fake radio, its server and the container under test. SetUp() makes no container: each
// test calls make() itself, so it can put database files in the folder beforehand.
class ProviderContainerTest : public TempDirTest {
protected:
    void SetUp() override {
        documents = path("Documents");
        ASSERT_TRUE(QDir().mkpath(documents));
        ASSERT_TRUE(server.listen());
    }

    void TearDown() override {
        // The container goes first; otherwise its session would see the closed links as a drop and
        // could start reconnecting.
        providers.reset();
        server.closeAll();
    }

    // Builds a container on the test folder with short delays. The new container is constructed
    // before the assignment destroys an old one, so tests that need several in a row reset
    // providers first, or two would work on the same files.
    ProviderContainer& make(int maxFrameGroup = 200) {
        ProviderContainer::Options options;
        options.documentsFolder = documents;
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.clockPeriod = std::chrono::milliseconds(20);
        // Tests that drop the link rely on the automatic reconnection, so its delay is cut to 50
        // ms.
        options.radioTimings.reconnect = std::chrono::milliseconds(50);
        options.radioTimings.reconnectAfterGattError = std::chrono::milliseconds(50);
        options.maxFrameGroup = maxFrameGroup;
        options.secretStore = secrets;
        providers = std::make_unique<ProviderContainer>(options);
        return *providers;
    }

    // The number is written in decimal, unlike the hexadecimal id in the journal: node 7 gives
    // node_7.sqlite.
    QString nodeDbFile(quint32 nodeNum) const {
        return documents + QStringLiteral("/node_") + QString::number(nodeNum) + QStringLiteral(".sqlite");
    }

    // A query on a database file through a connection of its own (what is committed).
    QVariant fileValue(const QString& file, const QString& sql, const QVariantList& params = {}) {
        // Checked first because opening a missing SQLite file can create it, and a query must not
        // bring a database into being.
        if (!QFileInfo::exists(file)) return QVariant();
        SqlConnection reader(file);
        try {
            // A failing query, for example on a table that is not there yet, gives an invalid
            // QVariant, which reads as 0 or as empty text. Polling callers can therefore simply
            // ask again.
            return reader.queryValue(sql, params);
        } catch (const SqlError&) {
            return QVariant();
        }
    }

    // The table name is put into the text, since SQL parameters stand for values and not for
    // names. Zero can also mean that the file or the table is missing.
    qint64 count(quint32 nodeNum, const QString& table) {
        return fileValue(nodeDbFile(nodeNum), QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toLongLong();
    }

    std::optional<QString> setting(const QString& key) {
        return await(providers->appDatabaseProvider().getSetting(key));
    }

    // Returns when the value is written; whatever the container does in response may come later
    // and needs its own wait.
    void setSetting(const QString& key, const QString& value) {
        await(providers->appDatabaseProvider().setSetting(key, value));
    }

    QStringList journalTexts() const {
        QStringList texts;
        for (const JournalLine& line : providers->journalProvider().lines()) texts.append(line.text());
        return texts;
    }

    // Failures of the background work end up in the journal, so tests check that this list is
    // empty to show that nothing failed unnoticed.
    QStringList errorLines() const {
        QStringList texts;
        for (const JournalLine& line : providers->journalProvider().lines())
            if (line.kind() == JournalKind::error) texts.append(line.text());
        return texts;
    }

    // The name "fake" comes back in the journal line of an automatic connection and in the recent
    // connections table.
    Endpoint endpoint() const { return Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")); }

    // Connects the container's session to the fake radio and waits until every frame of the
    // download is stored.
    void connectAndDownload() {
        RadioSession& radio = providers->radioProvider();
        radio.connectTo(endpoint().toTarget());
        // Ready alone is not enough: received frames may still be queued for storing, hence the
        // second wait for an idle pipeline. A failed ASSERT here leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(waitFor([&] { return radio.state() == RadioState::ready; }));
        ASSERT_TRUE(waitFor([&] { return providers->framePipeline().isIdle(); }));
    }

    // Compares what the fake radio holds with the rows committed to the node's file, so it must
    // run after the pipeline is idle.
    void expectDownloadIn(quint32 nodeNum) {
        const QString file = nodeDbFile(nodeNum);
        EXPECT_EQ(fileValue(file, QStringLiteral("SELECT my_node_num FROM my_node")).toLongLong(), qint64(nodeNum));
        EXPECT_EQ(count(nodeNum, QStringLiteral("nodes")), radio.nodes.size());
        // With the total already equal, finding each number exactly once means that there are
        // neither missing, doubled nor foreign nodes.
        for (const durazodaze::NodeInfo& node : radio.nodes)
            EXPECT_EQ(fileValue(file, QStringLiteral("SELECT count(*) FROM nodes WHERE num = ?"), {qint64(node.num())})
                          .toInt(),
                      1)
                << node.num();
        EXPECT_EQ(count(nodeNum, QStringLiteral("channels")), 8);
        QStringList keys;
        for (const durazodaze::Config& config : radio.configs) {
            // Uses the router's own key function, so the lookup follows the keys that the router
            // gives its sections.
            const QString key = PacketRouter::sectionKey(config);
            keys.append(key);
            const QByteArray stored =
                fileValue(file, QStringLiteral("SELECT data FROM config_blobs WHERE key = ?"), {key}).toByteArray();
            // The security section is stored without the radio's private key.
            if (key != QStringLiteral("config.security"))
                EXPECT_EQ(stored, writeToBuffer(config)) << key.toStdString();
            else
                EXPECT_FALSE(stored.isEmpty());
        }
        for (const durazodaze::ModuleConfig& config : radio.moduleConfigs) {
            const QString key = PacketRouter::sectionKey(config);
            keys.append(key);
            EXPECT_EQ(
                fileValue(file, QStringLiteral("SELECT data FROM config_blobs WHERE key = ?"), {key}).toByteArray(),
                writeToBuffer(config))
                << key.toStdString();
        }
        // A lower bound, because the table may hold entries besides the sections counted here.
        EXPECT_GE(count(nodeNum, QStringLiteral("config_blobs")), keys.size());
    }

    QString documents;
    // Shared with the containers, so a test can look into the store directly, and its contents
    // outlast a container that is made anew.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // The order of these members matters: the server is built from the radio, and destruction runs
    // backwards, so the container goes before both.
    FakeRadio radio{12, ownNum};
    FakeRadioServer server{radio};
    std::unique_ptr<ProviderContainer> providers;
};

// Makes a node database file with the schema and, optionally, companion files beside it.
void makeNodeDbFile(const QString& file, bool companions) {
    {
        // The block closes the database before the companion files are made; SQLite may delete its
        // own -wal and -shm files on closing and would take these with them.
        auto db = AppDatabase::onFile(file);
        db->runSync(
            [](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO my_node (id, my_node_num) VALUES (0, 1)")); });
    }
    if (companions) {
        // Empty files are enough, as the test only asks whether they still exist.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            QFile extra(file + QLatin1String(suffix));
            ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
        }
    }
}

}  // namespace

TEST_F(ProviderContainerTest, AFreshInstallationDownloadsTheRadioIntoItsOwnNodeDatabase) {
    ProviderContainer& p = make();
    // With no list stored there is no known radio, so node database 0 is opened and recorded as
    // the whole list.
    await(p.prepareNodeDb());
    EXPECT_EQ(p.activeNodeDbProvider(), 0u);
    EXPECT_EQ(setting(SettingKeys::dbNodes), std::optional<QString>("[0]"));

    // Attached after the preparation, so the single signal expected below is the switch from 0 to
    // the radio's own number.
    QSignalSpy switched(&p, &ProviderContainer::databaseProviderChanged);
    connectAndDownload();

    EXPECT_EQ(p.activeNodeDbProvider(), ownNum);
    EXPECT_EQ(switched.count(), 1);
    // The list runs from the most to the least recently used, so the radio's number goes in front:
    // [0] becomes [2712847316,0].
    EXPECT_EQ(setting(SettingKeys::dbNodes), std::optional<QString>(QStringLiteral("[%1,0]").arg(ownNum)));
    EXPECT_TRUE(journalTexts().contains(QStringLiteral("База ноды !a1b2c3d4")))
        << journalTexts().join('\n').toStdString();
    expectDownloadIn(ownNum);
    // Nothing of the radio landed in node database 0.
    EXPECT_EQ(count(0, QStringLiteral("my_node")), 0);
    EXPECT_EQ(count(0, QStringLiteral("nodes")), 0);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}

TEST_F(ProviderContainerTest, ADownloadCommittedFrameByFrameStoresTheSameRows) {
    // A group limit of 1 in place of 200 commits each frame by itself; the expectations are the
    // same, so grouping must not affect what is stored.
    ProviderContainer& p = make(1);
    await(p.prepareNodeDb());
    connectAndDownload();
    expectDownloadIn(ownNum);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}

TEST_F(ProviderContainerTest, ReconnectingToTheSameRadioSwitchesNothing) {
    ProviderContainer& p = make();
    // The radio's database is already listed, but second. The first connection must move it to the
    // front without adding it again: [0,2712847316] becomes [2712847316,0].
    setSetting(SettingKeys::dbNodes, QStringLiteral("[0,%1]").arg(ownNum));
    await(p.prepareNodeDb());
    ASSERT_EQ(p.activeNodeDbProvider(), 0u);
    connectAndDownload();
    ASSERT_EQ(p.activeNodeDbProvider(), ownNum);
    EXPECT_EQ(setting(SettingKeys::dbNodes), std::optional<QString>(QStringLiteral("[%1,0]").arg(ownNum)));

    QSignalSpy switched(&p, &ProviderContainer::databaseProviderChanged);
    const int before = int(journalTexts().count(QStringLiteral("База ноды !a1b2c3d4")));
    RadioSession& session = p.radioProvider();
    server.closeAll();
    // The session has to be seen leaving ready first; without this the next wait would pass at
    // once on the old connection.
    ASSERT_TRUE(waitFor([&] { return session.state() != RadioState::ready; }));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));
    ASSERT_TRUE(waitFor([&] { return p.framePipeline().isIdle(); }));
    // The radio reports the number that is already active, so there is no switch, no new journal
    // line and no change to the list.
    EXPECT_EQ(switched.count(), 0);
    EXPECT_EQ(journalTexts().count(QStringLiteral("База ноды !a1b2c3d4")), before);
    EXPECT_EQ(setting(SettingKeys::dbNodes), std::optional<QString>(QStringLiteral("[%1,0]").arg(ownNum)));
}

TEST_F(ProviderContainerTest, ASixthRadioDropsTheLeastRecentlyUsedDatabaseWithItsFiles) {
    // Only database 5 gets companion files: it stands last in the list below and is the one to be
    // dropped.
    for (quint32 n : {1u, 2u, 3u, 4u, 5u}) makeNodeDbFile(nodeDbFile(n), n == 5);
    ProviderContainer& p = make();
    // Stored before prepareNodeDb(), which opens the first entry of the list, here 1.
    setSetting(SettingKeys::dbNodes, QStringLiteral("[1,2,3,4,5]"));
    await(p.prepareNodeDb());
    ASSERT_EQ(p.activeNodeDbProvider(), 1u);

    connectAndDownload();
    // Five entries are kept. The new number goes in front of 1, 2, 3, 4 and 5, which makes six, so
    // 5 falls off the end.
    EXPECT_EQ(setting(SettingKeys::dbNodes), std::optional<QString>(QStringLiteral("[%1,1,2,3,4]").arg(ownNum)));
    // The empty suffix stands for the database file itself.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(nodeDbFile(5) + QLatin1String(suffix))) << suffix;
    for (quint32 n : {1u, 2u, 3u, 4u}) EXPECT_TRUE(QFileInfo::exists(nodeDbFile(n))) << n;
    expectDownloadIn(ownNum);
    // The previous radio's database kept its own record.
    EXPECT_EQ(fileValue(nodeDbFile(1), QStringLiteral("SELECT my_node_num FROM my_node")).toLongLong(), 1);
}

TEST_F(ProviderContainerTest, AFailingFrameIsJournalledAndTheNextFrameStored) {
    ProviderContainer& p = make();
    await(p.prepareNodeDb());
    connectAndDownload();

    // A position packet whose payload is not a Position, then a text from the same node.
    const quint32 from = radio.nodes.at(1).num();
    FromRadio broken;
    durazodaze::MeshPacket* packet = broken.mutable_packet();
    packet->set_from(from);
    packet->set_to(FakeRadio::broadcast);
    packet->set_id(radio.nextPacketId());
    packet->mutable_decoded()->set_portnum(durazodaze::POSITION_APP);
    // In protobuf each of these bytes announces that another one follows, so the payload ends in
    // the middle of its first field tag and can't be parsed. The length is passed explicitly.
    packet->mutable_decoded()->set_payload(std::string("\xff\xff\xff", 3));
    radio.sendFrame(broken);
    // A valid text right behind the broken packet shows that one failure does not stop the frames
    // after it.
    radio.pushText(from, QStringLiteral("после сломанного"));
    ASSERT_TRUE(waitFor([&] {
        return fileValue(nodeDbFile(ownNum), QStringLiteral("SELECT count(*) FROM messages WHERE body = ?"),
                         {QStringLiteral("после сломанного")})
                   .toInt() == 1;
    }));
    // Both frames may be stored in one batch: its failures are journalled once it is done.
    ASSERT_TRUE(waitFor([&] { return !errorLines().isEmpty(); }));
    const QStringList errors = errorLines();
    // Exactly one error: the broken frame is reported once, and the text after it adds none.
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    // The error carries the frame on a line of its own and names the sending node, so the journal
    // shows which packet failed.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\nкадр: "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(nodeIdString(from))) << errors[0].toStdString();
}

TEST_F(ProviderContainerTest, StartupConnectOpensTheMostRecentEndpointOnlyWhenWanted) {
    // One row describes the stored state before the start and the outcome expected from it.
    struct Case {
        const char* name;
        std::optional<QString> autoConnect;
        QString kind;       // empty: no recent connection stored
        bool connectFirst;  // the user started a connection before
        bool fails;         // the provider's future fails
        bool connects;      // an automatic connection is made
    };
    // Only the exact text "false" turns the automatic connection off, so "FALSE" still connects. A
    // busy session is a quiet no, with neither a failure nor a connection, while an unknown kind
    // makes the future fail.
    const Case cases[] = {
        {"on by default", std::nullopt, "tcp", false, false, true},
        {"any text but false counts as on", QStringLiteral("FALSE"), "tcp", false, false, true},
        {"turned off", QStringLiteral("false"), "tcp", false, false, false},
        {"no recent connection", std::nullopt, "", false, false, false},
        {"session already connecting", std::nullopt, "tcp", true, false, false},
        {"unknown stored kind", std::nullopt, "carrier-pigeon", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an application database without the settings and recent connections of
        // the case before. The container was reset at the end of that pass, so it no longer uses
        // the file.
        QFile::remove(documents + QStringLiteral("/durazodaze.sqlite"));
        ProviderContainer& p = make();
        // Without a value the key stays missing, which tests the default and not an empty text.
        if (c.autoConnect) setSetting(SettingKeys::connectionAutoConnect, *c.autoConnect);
        if (!c.kind.isEmpty()) {
            // An older entry of another kind. If the start took the wrong one, it would go for the
            // serial port and the checks for the TCP connection would fail.
            await(p.appDatabaseProvider().touchRecent(QStringLiteral("serial"), QStringLiteral("/dev/ttyUSB9"),
                                                      QString(), std::nullopt));
            // Sets the two entries apart in time, since the later one counts as the most recent.
            spin(20);
            await(p.appDatabaseProvider().touchRecent(c.kind, server.address(), QStringLiteral("fake"), std::nullopt));
        }
        await(p.prepareNodeDb());
        RadioSession& session = p.radioProvider();
        // The user's own connection goes to a radio that takes the link and never answers, so the
        // session is still busy with it whatever the machine's speed.
        QTcpServer silentRadio;
        if (c.connectFirst) {
            ASSERT_TRUE(silentRadio.listen(QHostAddress::LocalHost));
            const QString address = QStringLiteral("127.0.0.1:%1").arg(silentRadio.serverPort());
            session.connectTo(Endpoint(EndpointKind::tcp, address, QStringLiteral("other")).toTarget());
            // The session must be visibly busy before the provider is asked, or the case would
            // depend on which of the two came first.
            ASSERT_TRUE(waitFor([&] { return session.state() != RadioState::idle; }));
        }

        // Asked once here and again below; the second call has to find the finished result and not
        // make another connection.
        QFuture<void> started = p.startupConnectProvider();
        EXPECT_TRUE(waitFor([&] { return started.isFinished(); }));
        bool failed = false;
        try {
            // The future has already finished, so this does not wait; it only brings out a stored
            // exception, which is how the unknown kind shows.
            started.waitForFinished();
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        // A failure stays in the provider's future: nothing reacts to it, and no line tells of it
        // (watched after everything that reacted to the end of the provider's future).
        bool looked = false;
        // The context object of the callback below; it stays alive until the callback has set the
        // flag.
        QObject probe;
        whenFinished(started, &probe, [&looked](const QFuture<void>&) { looked = true; });
        ASSERT_TRUE(waitFor([&] { return looked; }));
        EXPECT_TRUE(errorLines().filter(QStringLiteral("Автоподключение")).isEmpty())
            << errorLines().join('\n').toStdString();
        const bool journalled = journalTexts().contains(QStringLiteral("Автоподключение: TCP fake"));
        EXPECT_EQ(journalled, c.connects) << journalTexts().join('\n').toStdString();
        if (c.connects) {
            EXPECT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));
            // The whole endpoint is compared, so the session has taken over the kind, address and
            // name of the stored connection.
            EXPECT_EQ(session.target()->endpoint(), endpoint());
        } else if (!c.connectFirst) {
            // Not checked when the user's own connection came first, as that session is rightly
            // still busy.
            EXPECT_EQ(session.state(), RadioState::idle);
        }
        // Asking again starts nothing new.
        EXPECT_TRUE(p.startupConnectProvider().isFinished());
        spin(20);
        // Counts the lines, because a second automatic connection would add another with the same
        // text.
        EXPECT_EQ(journalTexts().count(QStringLiteral("Автоподключение: TCP fake")), c.connects ? 1 : 0);
        session.disconnectRadio(true);
        providers.reset();
    }
}

TEST_F(ProviderContainerTest, EachEntryIntoReadyRecordsTheConnectionOnce) {
    ProviderContainer& p = make();
    await(p.prepareNodeDb());
    AppDatabase& app = p.appDatabaseProvider();
    // Asks the application database itself, so it sees rows as the container's own code does.
    auto recentCount = [&] {
        return app.runSync([](SqlConnection& c) {
            return c.queryValue(QStringLiteral("SELECT count(*) FROM recent_connections")).toInt();
        });
    };
    connectAndDownload();
    // The row is written in response to the ready state and may come after it, so it is waited
    // for.
    ASSERT_TRUE(waitFor([&] { return recentCount() == 1; }));
    // The count of one has just been asserted, so there is a row to dereference.
    const SqlRow row = *app.runSync([](SqlConnection& c) {
        return c.queryOne(QStringLiteral("SELECT kind, address, name, node_num FROM recent_connections"));
    });
    EXPECT_EQ(row.value(u"kind").toString(), "tcp");
    EXPECT_EQ(row.value(u"address").toString(), server.address());
    EXPECT_EQ(row.value(u"name").toString(), "fake");
    EXPECT_EQ(row.value(u"node_num").toLongLong(), qint64(ownNum));

    // Changes while ready write nothing.
    await(app.forgetRecent(QStringLiteral("tcp"), server.address()));
    radio.pushText(radio.nodes.at(1).num(), QStringLiteral("пока готово"));
    p.radioProvider().setAutoReconnect(true);
    spin(200);
    EXPECT_EQ(recentCount(), 0);

    // A drop and the automatic reconnection: recorded again.
    RadioSession& session = p.radioProvider();
    server.closeAll();
    ASSERT_TRUE(waitFor([&] { return session.state() != RadioState::ready; }));
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));
    // The row was forgotten above, so a count of one means that the second entry into ready wrote
    // it again.
    EXPECT_TRUE(waitFor([&] { return recentCount() == 1; }));
}

TEST_F(ProviderContainerTest, CanSendFollowsOnlyTheReadyState) {
    ProviderContainer& p = make();
    await(p.prepareNodeDb());
    EXPECT_FALSE(p.canSendProvider());
    // The spy starts before the connection, so it also sees the states on the way to ready, which
    // must not signal.
    QSignalSpy changes(&p, &ProviderContainer::canSendProviderChanged);
    connectAndDownload();
    EXPECT_TRUE(p.canSendProvider());
    // Connecting, configuring and loading nodes changed nothing for senders; ready did.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    radio.pushText(radio.nodes.at(1).num(), QStringLiteral("текст"));
    // Neither an incoming text nor the switch changes whether sending is possible, so the count
    // stays at one.
    p.radioProvider().setAutoReconnect(true);
    spin(100);
    EXPECT_EQ(changes.count(), 1);
    await(p.radioProvider().disconnectRadio());
    EXPECT_FALSE(p.canSendProvider());
    ASSERT_EQ(changes.count(), 2);
    // The signal carries the new value: true for the first change, false for this one.
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

TEST_F(ProviderContainerTest, TheStoredAutoReconnectChoiceIsReadOnceAndTheSwitchStoresIt) {
    {
        ProviderContainer& p = make();
        // Stored before the session is first asked for, so the session can pick it up.
        setSetting(SettingKeys::connectionAutoReconnect, QStringLiteral("false"));
        RadioSession& session = p.radioProvider();
        EXPECT_TRUE(waitFor([&] { return !session.autoReconnect(); }));

        p.setAutoReconnect(true);
        // The session changes at once and is checked directly, while the store is written in the
        // background and has to be waited for.
        EXPECT_TRUE(session.autoReconnect());
        EXPECT_TRUE(waitFor([&] { return setting(SettingKeys::connectionAutoReconnect) == QStringLiteral("true"); }));
        p.setAutoReconnect(false);
        EXPECT_FALSE(session.autoReconnect());
        EXPECT_TRUE(waitFor([&] { return setting(SettingKeys::connectionAutoReconnect) == QStringLiteral("false"); }));
        providers.reset();
    }
    // Only "false" turns reconnection off, so an empty text and "off" leave it on. The file still
    // holds "false" from the block above, so the first pass also has to overwrite that before
    // asking for the session.
    for (const char* stored : {"true", "", "off"}) {
        SCOPED_TRACE(stored);
        ProviderContainer& p = make();
        setSetting(SettingKeys::connectionAutoReconnect, QString::fromUtf8(stored));
        RadioSession& session = p.radioProvider();
        // On is expected here and is also what an unread setting would show, so a wait would end
        // at once; the fixed time gives a wrong reading the chance to switch it off.
        spin(100);
        EXPECT_TRUE(session.autoReconnect());
        providers.reset();
    }
}

// The mirror reads its switch by the settings table's rule and default: off while nothing is
// stored, on only for the exact text "true"; the address is the stored text as it is.
TEST_F(ProviderContainerTest, TheMirrorSwitchIsReadByTheSettingsTableRule) {
    struct Case {
        std::optional<QString> text;
        bool enabled;
    };
    // The case with no stored text must stay first: the database file is kept between passes, and
    // once a later case has written the key it is no longer missing.
    const Case cases[] = {{std::nullopt, false},           {QStringLiteral("true"), true},
                          {QStringLiteral("True"), false}, {QStringLiteral("1"), false},
                          {QStringLiteral(""), false},     {QStringLiteral("false"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        ProviderContainer& p = make();
        if (c.text) setSetting(SettingKeys::mirrorEnabled, *c.text);
        // The spaces at both ends must come back unchanged, which shows that the address is not
        // trimmed here.
        setSetting(SettingKeys::mirrorAddress, QStringLiteral(" mirror.example.org "));
        ASSERT_TRUE(waitFor([&] { return p.mirrorConfigProvider().has_value(); }));
        EXPECT_EQ(*p.mirrorConfigProvider(), (MirrorConfig{c.enabled, QStringLiteral(" mirror.example.org ")}));
        providers.reset();
    }
}

TEST_F(ProviderContainerTest, MirrorSettingsChangeOnlyWithTheirOwnKeys) {
    ProviderContainer& p = make();
    // No value yet is different from a disabled mirror: the settings have not been read, and
    // meanwhile the mirror counts as inactive.
    EXPECT_FALSE(p.mirrorConfigProvider().has_value());
    EXPECT_FALSE(p.mirrorActiveProvider());
    // Both spies are attached before the event loop runs, so the first reading is counted as the
    // first change.
    QSignalSpy configs(&p, &ProviderContainer::mirrorConfigProviderChanged);
    QSignalSpy active(&p, &ProviderContainer::mirrorActiveProviderChanged);
    ASSERT_TRUE(waitFor([&] { return p.mirrorConfigProvider().has_value(); }));
    EXPECT_EQ(*p.mirrorConfigProvider(), (MirrorConfig{false, QString()}));
    EXPECT_EQ(configs.count(), 1);

    setSetting(SettingKeys::mirrorAddress, QStringLiteral("mirror.example.org"));
    ASSERT_TRUE(waitFor([&] { return configs.count() == 2; }));
    // An address alone changes the configuration but does not switch the mirror on.
    EXPECT_FALSE(p.mirrorActiveProvider());
    setSetting(SettingKeys::mirrorEnabled, QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&] { return p.mirrorActiveProvider(); }));
    EXPECT_EQ(*p.mirrorConfigProvider(), (MirrorConfig{true, QStringLiteral("mirror.example.org")}));
    EXPECT_EQ(active.count(), 1);

    // Other settings, and the same value written again, pass nothing on.
    const int before = int(configs.count());
    setSetting(SettingKeys::appTheme, QStringLiteral("dark"));
    setSetting(SettingKeys::mirrorEnabled, QStringLiteral("true"));
    spin(200);
    EXPECT_EQ(configs.count(), before);

    // This is a real change, since only the exact text "true" means on: the mirror goes inactive,
    // which makes the second signal.
    setSetting(SettingKeys::mirrorEnabled, QStringLiteral("TRUE"));
    ASSERT_TRUE(waitFor([&] { return !p.mirrorActiveProvider(); }));
    EXPECT_EQ(active.count(), 2);
}

TEST_F(ProviderContainerTest, TheScreenClockTicksWhileHeldAndIsMadeAnewAfterwards) {
    ProviderContainer& p = make();
    // The clock belongs to its holders: while this pointer lives, asking again gives the same
    // object.
    std::shared_ptr<ScreenClock> first = p.clockProvider();
    EXPECT_FALSE(first->now().has_value());
    EXPECT_EQ(p.clockProvider(), first);
    // The spy watches through a plain pointer and does not keep the clock alive.
    QSignalSpy ticks(first.get(), &ScreenClock::ticked);
    ASSERT_TRUE(waitFor([&] { return ticks.count() >= 2; }));
    EXPECT_TRUE(first->now().has_value());

    // A QPointer owns nothing and turns null when the object is deleted, so it can watch the clock
    // past its release.
    QPointer<ScreenClock> released = first.get();
    first.reset();
    // Released: stopped at once, deleted on the event loop.
    ASSERT_FALSE(released.isNull());
    EXPECT_FALSE(released->isRunning());
    // Delivers the pending deletion directly, without running the rest of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released.isNull());
    std::shared_ptr<ScreenClock> second = p.clockProvider();
    // No time yet, so this is a fresh clock and not the old one with its last tick.
    EXPECT_FALSE(second->now().has_value());
    EXPECT_TRUE(second->isRunning());
}

TEST_F(ProviderContainerTest, TheMessageSenderFollowsTheNodeDatabaseAndSendsThroughTheSession) {
    ProviderContainer& p = make();
    await(p.prepareNodeDb());
    // Made while node database 0 is active. Holding it also makes the later comparison sound: a
    // new sender can't get the address of an object that still exists.
    std::shared_ptr<MessageSender> before = p.messageSenderProvider();
    EXPECT_EQ(p.messageSenderProvider(), before);
    QSignalSpy rebuilt(&p, &ProviderContainer::messageSenderProviderChanged);

    connectAndDownload();
    // One database switch, one new sender.
    EXPECT_EQ(rebuilt.count(), 1);
    std::shared_ptr<MessageSender> sender = p.messageSenderProvider();
    EXPECT_NE(sender, before);
    await(sender->sendToChannel(0, QStringLiteral("LongFast"), QStringLiteral("привет")));
    const QString file = nodeDbFile(ownNum);
    // The outcome may share the commit of the radio's answer frames.
    EXPECT_TRUE(waitFor([&] {
        return fileValue(file, QStringLiteral("SELECT ack_state FROM messages WHERE body = ?"),
                         {QStringLiteral("привет")})
                   .toInt() == int(AckState::acked);
    }));
    // The row carries the radio's own number as its sender.
    EXPECT_EQ(
        fileValue(file, QStringLiteral("SELECT from_num FROM messages WHERE body = ?"), {QStringLiteral("привет")})
            .toLongLong(),
        qint64(ownNum));
    ASSERT_EQ(radio.meshPackets().size(), 1);
    // The new sender writes to the radio's database, not to the one that was active when the first
    // sender was made.
    EXPECT_EQ(count(0, QStringLiteral("messages")), 0);
}

TEST_F(ProviderContainerTest, OpeningANodeDatabaseSettlesStalePendingMessages) {
    {
        // Written and closed before the container exists, so it finds two pending outgoing
        // messages on opening: one an hour old and one just made.
        auto db = AppDatabase::onFile(nodeDbFile(7));
        db->runSync([&](SqlConnection& c) {
            c.exec(QStringLiteral(
                       "INSERT INTO messages (packet_id, from_num, to_num, channel, body, rx_time, is_outgoing, "
                       "ack_state) VALUES (1, 7, ?, 0, 'старое', ?, 1, ?)"),
                   {qint64(FakeRadio::broadcast), QDateTime::currentDateTime().addSecs(-3600), int(AckState::pending)});
            c.exec(QStringLiteral(
                       "INSERT INTO messages (packet_id, from_num, to_num, channel, body, rx_time, is_outgoing, "
                       "ack_state) VALUES (2, 7, ?, 0, 'свежее', ?, 1, ?)"),
                   {qint64(FakeRadio::broadcast), QDateTime::currentDateTime(), int(AckState::pending)});
        });
    }
    ProviderContainer& p = make();
    setSetting(SettingKeys::dbNodes, QStringLiteral("[7]"));
    await(p.prepareNodeDb());
    ASSERT_EQ(p.activeNodeDbProvider(), 7u);
    p.databaseProvider();
    auto state = [&](const char* body) {
        return p.databaseProvider().runSync([body](SqlConnection& c) {
            return c
                .queryValue(QStringLiteral("SELECT ack_state FROM messages WHERE body = ?"), {QString::fromUtf8(body)})
                .toInt();
        });
    };
    // The old message is settled in the background, so it is waited for; the fresh one is checked
    // after that and must have been left pending.
    EXPECT_TRUE(waitFor([&] { return state("старое") == int(AckState::timeout); }));
    EXPECT_EQ(state("свежее"), int(AckState::pending));
}

TEST_F(ProviderContainerTest, TheImageServiceFollowsTheBuildSettings) {
    ProviderContainer& p = make();
    // Holds for a build with an image service and for one without: the two providers must be there
    // together or both be null.
    const bool configured = !QByteArray(ImageServiceSettings::base).isEmpty();
    EXPECT_EQ(p.imageUploadsProvider() != nullptr, configured);
    EXPECT_EQ(p.imageUploaderProvider() != nullptr, configured);
    // Made once for the run.
    EXPECT_EQ(p.imageUploadsProvider(), p.imageUploadsProvider());
}

TEST_F(ProviderContainerTest, TheAdminGatewayFollowsTheSessionAndKeyBackupsUseTheSecureStore) {
    ProviderContainer& p = make();
    await(p.prepareNodeDb());
    const AdminSettings& admin = p.adminSettingsProvider();
    EXPECT_EQ(&admin, &p.adminSettingsProvider());
    // No radio is connected yet, so the request has to end with an error and not stay unanswered.
    QFuture<bool> early = NodeText::ringtone().fetch(admin);
    EXPECT_TRUE(waitFor([&] { return early.isFinished(); }));
    try {
        early.waitForFinished();
        // Reached only if nothing was thrown. An exception of another type leaves the test body,
        // which GoogleTest reports as a failure.
        ADD_FAILURE() << "sent without a ready radio";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет соединения с нодой"));
    }

    connectAndDownload();
    // The same object that failed before the connection now succeeds, so it follows the session
    // and need not be fetched again.
    EXPECT_TRUE(await(NodeText::ringtone().fetch(admin)));

    KeyBackupStore& backups = p.keyBackupStoreProvider();
    EXPECT_EQ(&backups, &p.keyBackupStoreProvider());
    // 32 equal bytes, which Base64 turns into 44 characters.
    const QString key = QString::fromLatin1(QByteArray(32, '\x11').toBase64());
    ASSERT_TRUE(await(backups.save(ownNum, key)).has_value());
    // The entry is named after the node's decimal number, here keyBackup.2712847316, so each node
    // has its own backup.
    EXPECT_TRUE(secrets->entries().contains(QStringLiteral("keyBackup.") + QString::number(ownNum)));
    EXPECT_EQ(await(backups.all()).size(), 1);
}
