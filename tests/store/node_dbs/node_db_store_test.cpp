/*
 * Checks the store of node databases through its public calls: listing, export, import and
 * deletion, and the import of application settings. SetUp makes one store over the test folder and
 * the application database. A test then places files in the folder and a JSON list in the
 * settings, calls the store and waits for the future. It compares the result, the file names, the
 * list and sometimes the stored keys. The store does not own the active database: the tests open
 * it and pass it, or its number, with the call.
 */
#include "store/node_dbs/node_db_store.h"
#include "node_dbs_fixture.h"
#include "store/node_dbs/node_db_files.h"
#include "store/tables/setting_keys.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPromise>

// Lets a failed comparison show the fields of the entry instead of its raw bytes.
inline void PrintTo(const NodeDbEntry& e, std::ostream* os) {
    *os << "{" << e.num << " " << e.name.toStdString() << " active " << e.active << " bytes " << e.bytes << "}";
}

namespace {

class NodeDbStoreTest : public NodeDbsFixture {
protected:
    void SetUp() override {
        // The base class comes first, because the store needs its folder and application database.
        NodeDbsFixture::SetUp();
        store = std::make_unique<NodeDbStore>(dir, *app);
    }
    void TearDown() override {
        // The reverse of the setup: the active database and the store both refer to the
        // application database, so they have to go before the base class takes it down.
        active.reset();
        store.reset();
        NodeDbsFixture::TearDown();
    }

    // The active node database, on its own worker thread as in the program.
    AppDatabase& openActive(quint32 nodeNum) {
        active = std::make_unique<AppDatabase>(std::make_unique<Database>(fastOptions(nodePath(nodeNum))), app.get());
        // Kept beside the database because list() and exportDb() take the number as well as the
        // database.
        activeNum = nodeNum;
        return *active;
    }

    void setList(const QString& json) { setSetting(SettingKeys::dbNodes, json); }
    // The replacement text tells a missing setting from one that is stored but empty.
    QString list() { return setting(SettingKeys::dbNodes).value_or("<none>"); }

    // A question that records what it was asked and answers `yes`.
    NodeDbStore::Question answer(bool yes) {
        // Captures the fixture to record the number, so a test can also prove that no question was
        // asked. The list of numbers grows with each call; a test with several rounds clears it
        // itself.
        return [this, yes](quint32 nodeNum) {
            asked.append(nodeNum);
            QPromise<bool> promise;
            promise.start();
            promise.addResult(yes);
            promise.finish();
            return promise.future();
        };
    }

    // The bytes of a node database file made elsewhere.
    QByteArray nodeFileBytes(qint64 ownNum, const QString& longName = {}) {
        const QString path = dir + "/elsewhere.sqlite";
        makeNodeFile(path, ownNum, longName);
        const QByteArray bytes = readFile(path);
        // Removed before the bytes are used, so the folder later shows just what the import itself
        // put there.
        QFile::remove(path);
        return bytes;
    }

    QString ownNumberIn(const QString& path) {
        auto db = AppDatabase::onFile(path);
        return db->runSync([](SqlConnection& c) { return c.queryValue("SELECT my_node_num FROM my_node").toString(); });
    }

    std::unique_ptr<NodeDbStore> store;
    std::unique_ptr<AppDatabase> active;
    quint32 activeNum = 0;
    QList<quint32> asked;
};

}  // namespace

TEST_F(NodeDbStoreTest, PathNamesTheNodesFile) {
    EXPECT_EQ(store->path(0), dir + "/node_0.sqlite");
    // The largest quint32 shows that the number is written as unsigned; as a signed one it would
    // read -1.
    EXPECT_EQ(store->path(4294967295u), dir + "/node_4294967295.sqlite");
}

// ---- list ------------------------------------------------------------------------------------

TEST_F(NodeDbStoreTest, ListNamesSizesAndOrder) {
    // Four kinds of name: node 0 with its fixed text, a long name, a short name only, and none.
    // 0xabcd is 43981, 0x12 is 18 and 0x13 is 19, the numbers used in the list below.
    makeNodeDb(0);
    makeNodeDb(0x0000abcd, "Long name", "LN");
    makeNodeDb(0x12, "", "SN");
    makeNodeDb(0x13);
    openActive(0x0000abcd);
    // The rename goes through the open connection, and the list must show the new name for the
    // active database.
    awaitResult(
        active->run([](SqlConnection& c) { c.exec("UPDATE nodes SET long_name = 'Renamed' WHERE num = 43981"); }));
    setList("[43981,0,18,19]");

    const QList<NodeDbEntry> entries = awaitResult(store->list(activeNum, *active));
    ASSERT_EQ(entries.size(), 4);
    // The long name wins, then the short one, and without both the number stands alone, padded to
    // eight hex digits: 18 becomes !00000012.
    const QList<NodeDbEntry> expected = {
        {true, QFileInfo(nodePath(43981)).size(), "Renamed (!0000abcd)", 43981},
        {false, QFileInfo(nodePath(0)).size(), "Без ноды (только зеркало)", 0},
        {false, QFileInfo(nodePath(18)).size(), "SN (!00000012)", 18},
        {false, QFileInfo(nodePath(19)).size(), "!00000013", 19},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(list(), QStringLiteral("[43981,0,18,19]"));
}

TEST_F(NodeDbStoreTest, ListCountsTheWalFile) {
    makeNodeDb(5);
    writeFile(nodePath(5) + "-wal", QByteArray(1000, 'w'));
    writeFile(nodePath(5) + "-shm", QByteArray(5000, 's'));
    openActive(1);
    setList("[1,5]");
    const QList<NodeDbEntry> entries = awaitResult(store->list(activeNum, *active));
    ASSERT_EQ(entries.size(), 2);
    // The 1000 bytes of the -wal file are added, the 5000 of the -shm file are not.
    EXPECT_EQ(entries.at(1).bytes, QFileInfo(nodePath(5)).size() + 1000);
}

TEST_F(NodeDbStoreTest, ListDropsMissingFilesButNotTheActiveOne) {
    makeNodeDb(2);
    openActive(1);  // no file yet
    // Nodes 3 and 4 have no file and leave the list, and the remaining two keep their order. Node
    // 1 stays because it is active, whether or not its file exists yet.
    setList("[1,3,2,4]");
    const QList<NodeDbEntry> entries = awaitResult(store->list(activeNum, *active));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).num, 1u);
    EXPECT_TRUE(entries.at(0).active);
    // No own node was written to this database, so the name falls back to the number.
    EXPECT_EQ(entries.at(0).name, QStringLiteral("!00000001"));
    EXPECT_EQ(entries.at(1).num, 2u);
    EXPECT_EQ(list(), QStringLiteral("[1,2]"));
    // The names of the missing ones were not read by creating their files.
    EXPECT_FALSE(QFile::exists(nodePath(3)));
    EXPECT_FALSE(QFile::exists(nodePath(4)));
}

TEST_F(NodeDbStoreTest, ListKeepsAFileItCannotRead) {
    // These bytes have no SQLite header, so no name can be read. The entry still appears with its
    // size and the number as its name.
    writeFile(nodePath(6), QByteArray(4096, 'x'));
    openActive(1);
    setList("[1,6]");
    const QList<NodeDbEntry> entries = awaitResult(store->list(activeNum, *active));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(1), (NodeDbEntry{false, 4096, "!00000006", 6}));
    // Trying to read the name must not empty or recreate the file.
    EXPECT_EQ(readFile(nodePath(6)), QByteArray(4096, 'x'));
}

// ---- export ----------------------------------------------------------------------------------

TEST_F(NodeDbStoreTest, ExportCopiesTheActiveAndOtherDatabases) {
    makeNodeDb(7, "Seven");
    openActive(8);
    // The own-node record is written through the open connection, and the exported copy of node 8
    // has to contain it.
    awaitResult(active->run([](SqlConnection& c) {
        c.exec("INSERT INTO my_node (id, my_node_num) VALUES (0, 8)");
        c.exec("INSERT INTO nodes (num, long_name) VALUES (8, 'Eight')");
    }));
    // Node 7 is exported from its closed file, node 8 from the database in use.
    for (quint32 nodeNum : {7u, 8u}) {
        const QByteArray bytes = awaitResult(store->exportDb(nodeNum, activeNum, *active));
        ASSERT_TRUE(bytes.startsWith("SQLite format 3"));
        const QString copy = dir + "/copy.sqlite";
        writeFile(copy, bytes);
        EXPECT_EQ(ownNumberIn(copy), QString::number(nodeNum));
        // Both rounds write to the same path, so the copy has to go before the next one.
        QFile::remove(copy);
        EXPECT_FALSE(QFile::exists(dir + "/export.tmp.sqlite"));
    }
    // The active database stays in use.
    EXPECT_EQ(
        awaitResult(active->run([](SqlConnection& c) { return c.queryValue("SELECT COUNT(*) FROM nodes").toInt(); })),
        1);
}

TEST_F(NodeDbStoreTest, ExportAppCopiesTheApplicationDatabase) {
    setSetting("app.theme", "dark");
    // A journal left beside the temporary name could be applied to the new export, so it has to be
    // cleared. The file list at the end of the test shows that it is gone.
    writeFile(dir + "/export.tmp.sqlite-journal", "left by a crash");
    const QByteArray bytes = awaitResult(store->exportApp());
    const QString copy = dir + "/copy.sqlite";
    writeFile(copy, bytes);
    auto db = AppDatabase::onFile(copy);
    EXPECT_EQ(db->runSync([](SqlConnection& c) {
        return c.queryValue("SELECT value FROM app_settings WHERE \"key\" = 'app.theme'").toString();
    }),
              QStringLiteral("dark"));
    // Closes the copy before it is deleted; Windows does not delete a file that is still open.
    db.reset();
    QFile::remove(copy);
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
}

TEST_F(NodeDbStoreTest, FailedExportsLeaveNoTemporaryFile) {
    openActive(1);
    // Another node's file that is missing: refused, not created.
    EXPECT_NE(failureOf(store->exportDb(3, activeNum, *active)), QStringLiteral("<no failure>"));
    EXPECT_FALSE(QFile::exists(nodePath(3)));
    // Another node's file that is no database.
    writeFile(nodePath(4), QByteArray(4096, 'x'));
    EXPECT_NE(failureOf(store->exportDb(4, activeNum, *active)), QStringLiteral("<no failure>"));
    // The active database after it was closed.
    awaitResult(active->close());
    EXPECT_NE(failureOf(store->exportDb(1, activeNum, *active)), QStringLiteral("<no failure>"));
    for (const QString& name : fileNames()) EXPECT_FALSE(name.startsWith("export.tmp")) << name.toStdString();
}

// ---- import ----------------------------------------------------------------------------------

TEST_F(NodeDbStoreTest, ImportRefusesBytesThatAreNoSqliteFile) {
    const QByteArray valid = nodeFileBytes(5);
    // An SQLite header has 100 bytes, so the first 99 bytes of a valid file are one too few. The
    // others are long enough but begin with the wrong text, and lower case is not accepted.
    const QList<QByteArray> cases = {
        {},
        valid.left(99),
        QByteArray("SQLite format 2") + QByteArray(200, '\0'),
        QByteArray(200, 'x'),
        QByteArray("sqlite format 3") + QByteArray(200, '\0'),
    };
    setList("[1]");
    const auto before = snapshot();
    for (const QByteArray& bytes : cases) {
        EXPECT_EQ(failureOf(store->importDb(bytes, activeIs(1), answer(true))),
                  QStringLiteral("Это не файл базы SQLite"));
        EXPECT_EQ(failureOf(store->importApp(bytes)), QStringLiteral("Это не файл базы SQLite"));
    }
    EXPECT_EQ(snapshot(), before);
    // The bytes are refused before the user is asked anything.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(NodeDbStoreTest, ImportRefusesFilesWithoutNodeData) {
    setList("[1]");
    const auto before = snapshot();

    // A database of this schema without an own-node record.
    const QString path = dir + "/elsewhere.sqlite";
    AppDatabase::onFile(path)->runSync([](SqlConnection&) {});
    const QByteArray empty = readFile(path);
    // The same path is used again below, and without this the next SQL would run on the first
    // database.
    QFile::remove(path);
    // A file of another program (version 0): emptied by the version check.
    rawExec(path, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes (body) VALUES ('x');");
    const QByteArray foreign = readFile(path);
    QFile::remove(path);

    for (const QByteArray& bytes : {empty, foreign})
        EXPECT_EQ(failureOf(store->importDb(bytes, activeIs(1), answer(true))),
                  QStringLiteral("В файле нет данных ноды"));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(NodeDbStoreTest, ImportOfTheActiveNodeIsRefused) {
    openActive(5);
    setList("[5]");
    const auto before = snapshot();
    // The active number matches the file's own number. The refusal comes even though the answer
    // would be yes, and the question is never asked.
    EXPECT_EQ(failureOf(store->importDb(nodeFileBytes(5), activeIs(5), answer(true))),
              QStringLiteral("Это база открытой сейчас ноды — её заменить нельзя"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(NodeDbStoreTest, ImportOfANewNodeInstallsItSecondWithoutAsking) {
    setList("[1,2]");
    // The prepared answer is no, so an import that asked would return no number. Getting 9 shows
    // that a new node needs no consent.
    const std::optional<quint32> installed =
        awaitResult(store->importDb(nodeFileBytes(9, "Nine"), activeIs(1), answer(false)));
    EXPECT_EQ(installed, 9u);
    EXPECT_TRUE(asked.isEmpty());
    // The new node goes second, behind the first entry. Node 2 stays listed although it has no
    // file, as an import does not tidy the list.
    EXPECT_EQ(list(), QStringLiteral("[1,9,2]"));
    EXPECT_EQ(ownNumberIn(nodePath(9)), QStringLiteral("9"));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite", "node_9.sqlite"}));
}

TEST_F(NodeDbStoreTest, ImportIntoAFullListDropsTheLast) {
    for (quint32 nodeNum : {1u, 2u, 3u, 4u, 5u}) makeNodeDb(nodeNum);
    // A companion file, to show that dropping node 5 takes more than its main file.
    writeFile(nodePath(5) + "-wal", "w");
    // Both nodes get a stored key, so the test can tell the removal of one key from the removal of
    // too many.
    awaitResult(secrets->write(PrivateKeyVault::entryFor("node_5"), "secret 5"));
    awaitResult(secrets->write(PrivateKeyVault::entryFor("node_4"), "secret 4"));
    setList("[1,2,3,4,5]");

    EXPECT_EQ(awaitResult(store->importDb(nodeFileBytes(9), activeIs(1), answer(true))), 9u);
    // The list holds five at most: 9 goes in second and pushes 5 out at the end.
    EXPECT_EQ(list(), QStringLiteral("[1,9,2,3,4]"));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite", "node_1.sqlite", "node_2.sqlite", "node_3.sqlite",
                                        "node_4.sqlite", "node_9.sqlite"}));
    // Polled instead of checked once, so the test also passes if the key goes away after the
    // import has finished.
    EXPECT_TRUE(waitFor([&] { return !secrets->entries().contains(PrivateKeyVault::entryFor("node_5")); }));
    EXPECT_TRUE(secrets->entries().contains(PrivateKeyVault::entryFor("node_4")));
}

TEST_F(NodeDbStoreTest, ImportOfAKnownNodeAsksFirst) {
    struct Case {
        const char* what;
        QString list;
        bool fileExists;
    };
    // Being listed or having a file is each enough to make a node known, and then the import has
    // to ask.
    const QList<Case> cases = {
        {"listed, file present", "[1,7]", true},
        {"listed, file missing", "[1,7]", false},
        {"not listed, file present", "[1]", true},
    };
    for (const Case& c : cases) {
        // Clears the file that the accepted import of the previous round installed.
        QFile::remove(nodePath(7));
        if (c.fileExists) makeNodeDb(7, "Old");
        setList(c.list);
        const auto before = snapshot();
        asked.clear();

        // Declined: nothing changes.
        EXPECT_EQ(awaitResult(store->importDb(nodeFileBytes(7, "New"), activeIs(1), answer(false))), std::nullopt)
            << c.what;
        EXPECT_EQ(asked, QList<quint32>({7})) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;

        // Accepted: the file is replaced, the list keeps its order.
        EXPECT_EQ(awaitResult(store->importDb(nodeFileBytes(7, "New"), activeIs(1), answer(true))), 7u) << c.what;
        auto db = AppDatabase::onFile(nodePath(7));
        EXPECT_EQ(db->runSync([](SqlConnection& c) { return c.queryValue("SELECT long_name FROM nodes").toString(); }),
                  QStringLiteral("New"))
            << c.what;
        // Closes the file, which the next round deletes.
        db.reset();
        // A listed node keeps its place. The unlisted one is added second, so "[1]" becomes
        // "[1,7]".
        EXPECT_EQ(list(), c.list.contains("7") ? c.list : QStringLiteral("[1,7]")) << c.what;
        for (const QString& name : fileNames()) EXPECT_FALSE(name.startsWith("import.tmp")) << name.toStdString();
    }
}

TEST_F(NodeDbStoreTest, ImportReadsTheListAgainAfterTheQuestion) {
    makeNodeDb(7);
    setList("[1,7]");
    // While the question is open the radio switches to node 3.
    NodeDbStore::Question question = [this](quint32) {
        // The new list is stored before the answer is given. An import that still held the old one
        // would write [1,7] back and lose node 3.
        awaitResult(app->setSetting(QString(SettingKeys::dbNodes), "[3,1,7]"));
        QPromise<bool> promise;
        promise.start();
        promise.addResult(true);
        promise.finish();
        return promise.future();
    };
    EXPECT_EQ(awaitResult(store->importDb(nodeFileBytes(7), activeIs(3), question)), 7u);
    EXPECT_EQ(list(), QStringLiteral("[3,1,7]"));
}

TEST_F(NodeDbStoreTest, ImportUpgradesAnOlderFile) {
    QFile fixture(QStringLiteral(TARVOLT_FIXTURES_DIR "/v5.sql"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString path = dir + "/old.sqlite";
    rawExec(path, QString::fromUtf8(fixture.readAll()));
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    setList("[1]");
    // 305419896 is the own number inside the fixture, which becomes the name of the installed
    // file.
    EXPECT_EQ(awaitResult(store->importDb(bytes, activeIs(1), answer(true))), 305419896u);
    auto db = AppDatabase::onFile(nodePath(305419896));
    // The current schema version. A new schema step changes it here, and also the later version
    // that the refusal tests use.
    EXPECT_EQ(db->runSync([](SqlConnection& c) { return c.userVersion(); }), 14);
}

TEST_F(NodeDbStoreTest, ImportFileSystemFailureRemovesTheTemporaryFile) {
    makeNodeDb(7);
    setList("[1,7]");
    // The old file cannot be deleted: a folder stands where its -wal file would be.
    ASSERT_TRUE(QDir(dir).mkpath("node_7.sqlite-wal/inner"));
    EXPECT_NE(failureOf(store->importDb(nodeFileBytes(7), activeIs(1), answer(true))), QStringLiteral("<no failure>"));
    for (const QString& name : fileNames()) EXPECT_FALSE(name.startsWith("import.tmp")) << name.toStdString();
    // The failure comes while the old file is being replaced, and the list must come out of it
    // unchanged.
    EXPECT_EQ(list(), QStringLiteral("[1,7]"));
}

// ---- importApp -------------------------------------------------------------------------------

TEST_F(NodeDbStoreTest, ImportAppReplacesSettingsButTheNodeList) {
    // The file: two settings, its own node list and one recent connection.
    const QString path = dir + "/elsewhere.sqlite";
    AppDatabase::onFile(path)->runSync([](SqlConnection& c) {
        // The file's node list must not reach the program: it names databases that exist beside
        // the file, not in this folder.
        c.exec(
            "INSERT INTO app_settings (\"key\", value) VALUES ('app.theme', 'light'), ('map.style', 'dark'), "
            "('db.nodes', '[99]')");
        c.exec(
            "INSERT INTO recent_connections (kind, address, name, node_num, last_used) VALUES "
            "('tcp', '10.0.0.5', 'Home', 42, '2024-03-01T10:00:00.000 +03:00'), "
            "('serial', 'COM3', '', NULL, '2024-03-02T10:00:00.000 +03:00')");
    });
    const QByteArray bytes = readFile(path);
    QFile::remove(path);

    setSetting("app.theme", "dark");
    setSetting("app.accent", "red");
    setList("[1,2]");
    awaitResult(app->touchRecent("ble", "AA:BB", "Radio", 1));

    // Two settings are counted; the node list in the file is not.
    EXPECT_EQ(awaitResult(store->importApp(bytes)), 2);
    // The settings are replaced, not merged: app.accent is missing from the file and therefore
    // disappears, while db.nodes keeps its own value.
    EXPECT_EQ(settingKeys(), QStringList({"app.theme", "db.nodes", "map.style"}));
    EXPECT_EQ(setting("app.theme"), QStringLiteral("light"));
    EXPECT_EQ(list(), QStringLiteral("[1,2]"));
    const QList<SqlRow> recent = awaitResult(app->run([](SqlConnection& c) {
        return c.query("SELECT kind, address, name, node_num FROM recent_connections ORDER BY kind");
    }));
    // The earlier ble entry is gone and the two from the file remain. Sorted by kind, serial comes
    // before tcp.
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.at(0).value(u"address").toString(), QStringLiteral("COM3"));
    // A missing node number has to stay NULL and not turn into 0, which is a node number of its
    // own.
    EXPECT_TRUE(recent.at(0).isNull(u"node_num"));
    EXPECT_EQ(recent.at(1).value(u"node_num").toLongLong(), 42);
    EXPECT_EQ(recent.at(1).value(u"name").toString(), QStringLiteral("Home"));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
}

TEST_F(NodeDbStoreTest, ImportAppWithoutSettingsChangesNothing) {
    const QString path = dir + "/elsewhere.sqlite";
    // A node list alone does not count as settings, so this file is refused instead of wiping the
    // existing ones.
    AppDatabase::onFile(path)->runSync(
        [](SqlConnection& c) { c.exec("INSERT INTO app_settings (\"key\", value) VALUES ('db.nodes', '[99]')"); });
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    setSetting("app.theme", "dark");
    const QStringList keys = settingKeys();

    EXPECT_EQ(failureOf(store->importApp(bytes)), QStringLiteral("В файле нет настроек приложения"));
    // The header text is right, so the bytes pass the first check and fail only when they are
    // opened as a database.
    EXPECT_EQ(failureOf(store->importApp(QByteArray("SQLite format 3") + QByteArray(4096, '\x01'))),
              QStringLiteral("Это не база Tarvolt Mesh"));
    EXPECT_EQ(settingKeys(), keys);
    EXPECT_EQ(setting("app.theme"), QStringLiteral("dark"));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
}

TEST_F(NodeDbStoreTest, ImportAppRefusesARecentConnectionWithoutAReadableTime) {
    // The column is TEXT NOT NULL, so SQLite takes any of these; none names an instant.
    const QStringList lastUsed = {"'yesterday'", "''", "12345", "X'00'", "'2024-13-45T10:00:00.000 +03:00'"};
    setSetting("app.theme", "dark");
    // One existing entry, which has to survive each refused file together with the theme.
    awaitResult(app->touchRecent("ble", "AA:BB", "Radio", 1));
    const QStringList keys = settingKeys();
    for (const QString& value : lastUsed) {
        const QString path = dir + "/elsewhere.sqlite";
        AppDatabase::onFile(path)->runSync([&](SqlConnection& c) {
            // A valid setting beside the bad time: if settings were stored before the connections
            // were checked, the theme would change to light.
            c.exec("INSERT INTO app_settings (\"key\", value) VALUES ('app.theme', 'light')");
            c.exec(
                "INSERT INTO recent_connections (kind, address, name, node_num, last_used) VALUES "
                "('tcp', '10.0.0.5', 'Home', 42, " +
                value + ")");
        });
        const QByteArray bytes = readFile(path);
        // Each round builds its file anew at the same path, and the file list below must not
        // contain it.
        QFile::remove(path);

        EXPECT_EQ(failureOf(store->importApp(bytes)), QStringLiteral("Это не база Tarvolt Mesh"))
            << value.toStdString();
        EXPECT_EQ(settingKeys(), keys) << value.toStdString();
        EXPECT_EQ(setting("app.theme"), QStringLiteral("dark")) << value.toStdString();
        const QList<SqlRow> recent =
            awaitResult(app->run([](SqlConnection& c) { return c.query("SELECT address FROM recent_connections"); }));
        // One row, still the old one: the connections were neither emptied nor extended before the
        // refusal.
        ASSERT_EQ(recent.size(), 1) << value.toStdString();
        EXPECT_EQ(recent.at(0).value(u"address").toString(), QStringLiteral("AA:BB")) << value.toStdString();
        EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"})) << value.toStdString();
    }
}

// ---- delete ----------------------------------------------------------------------------------

TEST_F(NodeDbStoreTest, DeleteOfTheActiveDatabaseIsRefused) {
    makeNodeDb(5);
    makeNodeDb(6);
    setList("[5,6]");
    const auto before = snapshot();
    // The first number is the database to delete, the second the active one; when they are equal
    // nothing is touched.
    EXPECT_EQ(failureOf(store->deleteDb(5, 5)), QStringLiteral("Открытую базу удалить нельзя"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(list(), QStringLiteral("[5,6]"));
}

TEST_F(NodeDbStoreTest, DeleteRemovesFilesEntryAndKey) {
    makeNodeDb(5);
    makeNodeDb(6);
    // Companions without a real database behind them, enough to show that they are deleted with
    // the main file.
    writeFile(nodePath(6) + "-journal", "j");
    writeFile(nodePath(6) + "-shm", "s");
    awaitResult(secrets->write(PrivateKeyVault::entryFor("node_6"), "secret"));
    setList("[5,6,7]");

    awaitResult(store->deleteDb(6, 5));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite", "node_5.sqlite"}));
    // Node 7 stays although it has no file: a deletion removes just the number it was given.
    EXPECT_EQ(list(), QStringLiteral("[5,7]"));
    // The key may disappear after the deletion has finished, so its absence is polled for.
    EXPECT_TRUE(waitFor([&] { return !secrets->entries().contains(PrivateKeyVault::entryFor("node_6")); }));

    // A number without files just leaves the list.
    awaitResult(store->deleteDb(7, 5));
    EXPECT_EQ(list(), QStringLiteral("[5]"));
}
