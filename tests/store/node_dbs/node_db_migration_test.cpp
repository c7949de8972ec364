/*
 * Checks the move of node data out of the single application database into a file for the node,
 * and the deletion of a database file with its companions. If a list of node databases is stored,
 * the migration returns its first usable number, or 0, and moves nothing. Without a list it looks
 * for node data, takes the target from the own-node record, leaves the node tables of the
 * application database empty and stores the list. The tests compare the returned number, the files
 * in the folder, the row counts and the stored list.
 */
#include "store/node_dbs/node_db_migration.h"
#include "node_dbs_fixture.h"
#include "store/node_dbs/node_db_files.h"
#include "store/tables/setting_keys.h"

#include <gtest/gtest.h>

namespace {

class NodeDbMigration : public NodeDbsFixture {
protected:
    // The path function is passed in, so the new file lands in the test folder. It captures the
    // fixture, so the future has to be awaited before the test ends.
    QFuture<quint32> migrate() {
        return migrateToNodeDbs(*app, [this](quint32 nodeNum) { return nodePath(nodeNum); });
    }

    // A table name cannot be bound as a parameter, so it goes into the text as a quoted
    // identifier. The task holds its own copy of the name.
    qint64 rowCount(AppDatabase& db, const QString& table) {
        return awaitResult(db.run([table](SqlConnection& c) {
            return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
        }));
    }

    // An application database as an older, single-file program left it: node data of radio
    // 305419896 beside the settings.
    void fillOldSingleFile() {
        awaitResult(app->run([](SqlConnection& c) {
            c.exec("INSERT INTO my_node (id, my_node_num) VALUES (0, 305419896)");
            // Two rows here and one in each other node table: the counts expected after the move
            // depend on that, so a row added here has to be added there as well.
            c.exec("INSERT INTO nodes (num, long_name) VALUES (305419896, 'Radio'), (7, 'Other')");
            c.exec(
                "INSERT INTO messages (packet_id, from_num, to_num, body, rx_time) "
                "VALUES (1, 7, 4294967295, 'hi', '2024-03-01T10:00:00.000 +03:00')");
            c.exec("INSERT INTO channels (\"index\", name) VALUES (0, 'LongFast')");
            c.exec(
                "INSERT INTO positions (node_num, time, latitude, longitude) "
                "VALUES (7, '2024-03-01T10:00:00.000 +03:00', 1.5, 2.5)");
            c.exec(
                "INSERT INTO telemetry_log (node_num, time, kind, data) "
                "VALUES (7, '2024-03-01T10:00:00.000 +03:00', 'deviceMetrics', X'01')");
            c.exec(
                "INSERT INTO traceroutes (request_id, target_num, time, data) "
                "VALUES (1, 7, '2024-03-01T10:00:00.000 +03:00', X'')");
            c.exec(
                "INSERT INTO neighbors (node_num, neighbor_num, snr, time) "
                "VALUES (7, 8, 1.0, '2024-03-01T10:00:00.000 +03:00')");
            c.exec(
                "INSERT INTO config_blobs (\"key\", data, updated) "
                "VALUES ('config.lora', X'0102', '2024-03-01T10:00:00.000 +03:00')");
            c.exec("INSERT INTO app_settings (\"key\", value) VALUES ('app.theme', 'dark')");
        }));
    }
};

}  // namespace

TEST_F(NodeDbMigration, NodeTablesAreTheNineOfTheSchema) {
    // The order counts too, since the test of the move matches its row counts to these tables by
    // position.
    EXPECT_EQ(nodeTables(), QStringList({"nodes", "messages", "channels", "positions", "telemetry_log", "traceroutes",
                                         "neighbors", "my_node", "config_blobs"}));
}

TEST_F(NodeDbMigration, ListAlreadySetDecidesAlone) {
    struct Case {
        QString stored;
        quint32 active;
    };
    // A stored value decides even when it holds no number: "[]" and "garbage" both give 0.
    // Unusable elements are passed over, so ["x",12] gives 12.
    const QList<Case> cases = {{"[]", 0}, {"[7,3]", 7}, {"garbage", 0}, {"[\"x\",12]", 12}};
    // Filling once is enough, as no case may move the data.
    fillOldSingleFile();
    for (const Case& c : cases) {
        setSetting(SettingKeys::dbNodes, c.stored);
        EXPECT_EQ(awaitResult(migrate()), c.active) << c.stored.toStdString();
        // Nothing moves: no node file, the node data stays, the list is as it was.
        EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
        EXPECT_EQ(rowCount(*app, "nodes"), 2);
        EXPECT_EQ(setting(SettingKeys::dbNodes), c.stored);
    }
}

TEST_F(NodeDbMigration, FreshInstallationStartsWithNodeZero) {
    // Without node data there is nothing to move, so no file for node 0 is made and just the list
    // is written.
    EXPECT_EQ(awaitResult(migrate()), 0u);
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
    EXPECT_EQ(setting(SettingKeys::dbNodes), QStringLiteral("[0]"));
    // Once set, a second start changes nothing.
    EXPECT_EQ(awaitResult(migrate()), 0u);
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
}

TEST_F(NodeDbMigration, OldSingleFileMovesIntoTheOwnNodesFile) {
    fillOldSingleFile();
    // Leftovers of an earlier attempt at the target are replaced.
    writeFile(nodePath(305419896), QByteArray("stale"));
    // SQLite looks for a journal by the name of the database, so one left here would be taken as
    // belonging to the new file.
    writeFile(nodePath(305419896) + "-journal", QByteArray("stale"));

    EXPECT_EQ(awaitResult(migrate()), 305419896u);
    EXPECT_EQ(setting(SettingKeys::dbNodes), QStringLiteral("[305419896]"));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite", "node_305419896.sqlite"}));
    // The tables stay in place but are emptied, while the settings beside them are kept.
    for (const QString& table : nodeTables()) EXPECT_EQ(rowCount(*app, table), 0) << table.toStdString();
    EXPECT_EQ(setting("app.theme"), QStringLiteral("dark"));

    // The node file is a complete copy, the settings tables included.
    auto node = AppDatabase::onFile(nodePath(305419896));
    // In the order of nodeTables(): nodes has two rows, the other eight tables have one each.
    const QList<qint64> expected = {2, 1, 1, 1, 1, 1, 1, 1, 1};
    for (qsizetype i = 0; i < nodeTables().size(); ++i)
        EXPECT_EQ(rowCount(*node, nodeTables().at(i)), expected.at(i)) << nodeTables().at(i).toStdString();
    EXPECT_EQ(rowCount(*node, "app_settings"), 1);
}

TEST_F(NodeDbMigration, DataWithoutOwnRecordGoesToNodeZero) {
    // Node 7 is a node that was heard of, not the own one. With no my_node row its number must not
    // become the file's.
    awaitResult(app->run([](SqlConnection& c) { c.exec("INSERT INTO nodes (num) VALUES (7)"); }));
    EXPECT_EQ(awaitResult(migrate()), 0u);
    EXPECT_TRUE(QFile::exists(nodePath(0)));
    EXPECT_EQ(rowCount(*app, "nodes"), 0);
    EXPECT_EQ(setting(SettingKeys::dbNodes), QStringLiteral("[0]"));
}

TEST_F(NodeDbMigration, UnusableOwnNumberFailsAndChangesNothing) {
    awaitResult(app->run([](SqlConnection& c) {
        // -5 does not fit an unsigned number; a plain cast would turn it into 4294967291 and name
        // a file after that.
        c.exec("INSERT INTO my_node (id, my_node_num) VALUES (0, -5)");
        c.exec("INSERT INTO nodes (num) VALUES (7)");
    }));
    EXPECT_NE(failureOf(migrate()), QStringLiteral("<no failure>"));
    EXPECT_EQ(fileNames(), QStringList({"durazodaze.sqlite"}));
    EXPECT_EQ(rowCount(*app, "nodes"), 1);
    // The list stays unset, and since a stored list ends the migration at once, this is what lets
    // the next start try again.
    EXPECT_EQ(setting(SettingKeys::dbNodes), std::nullopt);
}

// ---- deleteDbFiles -------------------------------------------------------------------------------

TEST_F(NodeDbMigration, DeleteDbFilesRemovesWhicheverCompanionsExist) {
    const QString file = dir + "/node_9.sqlite";
    // The suffixes present in each round; the empty one is the database file itself. In the last
    // round none of them exists, and deleting must still succeed.
    const QList<QStringList> present = {
        {"", "-wal", "-shm", "-journal"},
        {"-wal", "-shm"},
        {"-journal"},
        {},
    };
    for (const QStringList& suffixes : present) {
        for (const QString& suffix : suffixes) writeFile(file + suffix, "x");
        // Its name begins with the same letters as node_9, so a deletion by prefix would take this
        // file as well.
        writeFile(dir + "/node_90.sqlite", "other");
        deleteDbFiles(file);
        EXPECT_EQ(fileNames(), QStringList({"node_90.sqlite"})) << suffixes.join(",").toStdString();
    }
}

TEST_F(NodeDbMigration, DeleteDbFilesFailsWithTheFileSystemsError) {
    const QString file = dir + "/node_9.sqlite";
    writeFile(file, "x");
    // A folder in place of a companion cannot be deleted as a file.
    ASSERT_TRUE(QDir(dir).mkpath("node_9.sqlite-wal/inner"));
    // Caught by hand because the kind and the message of the error are examined, not just its
    // type.
    try {
        deleteDbFiles(file);
        FAIL() << "no error";
    } catch (const NodeDbError& e) {
        EXPECT_EQ(e.kind(), NodeDbError::Kind::file);
        EXPECT_TRUE(e.message().contains("node_9.sqlite-wal")) << e.message().toStdString();
    }
    // The database file comes before its -wal companion in the deletion, and a failure at the
    // companion does not bring it back.
    EXPECT_FALSE(QFile::exists(file));
}
