/*
 * Feeds altered, damaged and older SQLite files to the import code and checks what is refused,
 * what is installed and what is left behind. Most tests build a valid file, change it with raw
 * SQL, read it back as bytes and pass those to a new NodeDbStore. The outcome is then a failure
 * message or an installed file that is opened again and inspected. Where a refusal must change
 * nothing, the test takes a snapshot after its setup and before the import, and compares with it
 * afterwards. Two tests call ImportedDbFile directly, and the last one works on a restricted
 * SqlConnection alone.
 */
#include "store/node_dbs/imported_db_file.h"
#include "node_dbs_fixture.h"
#include "store/app_database.h"
#include "store/node_dbs/node_db_error.h"
#include "store/node_dbs/node_db_store.h"
#include "store/sql/sql_error.h"
#include "store/tables/setting_keys.h"

#include <gtest/gtest.h>

#include <QPromise>

namespace {

class ImportedDbFileTest : public NodeDbsFixture {
protected:
    // One fixed name in the test folder, so a test that makes several such files has to remove
    // each before building the next.
    QString craftedPath() const { return dir + "/crafted.sqlite"; }

    // A valid node database of node 5, changed by `sql` run without the program's rules.
    QByteArray crafted(const QString& sql) {
        // The file exists just long enough to be read back. It is removed before the import
        // starts, so it cannot show up as a leftover of the import itself.
        const QString path = craftedPath();
        makeNodeFile(path, 5, "Five");
        // With empty SQL the bytes are those of an unchanged valid file, which is what crafted({})
        // relies on.
        if (!sql.isEmpty()) rawExec(path, sql);
        const QByteArray bytes = readFile(path);
        QFile::remove(path);
        return bytes;
    }

    // The future is already finished when it is handed over, so the import goes on without a user.
    // start() has to come before addResult(), and finish() before the promise is destroyed, or the
    // future would count as cancelled.
    static NodeDbStore::Question yes() {
        return [](quint32) {
            QPromise<bool> promise;
            promise.start();
            promise.addResult(true);
            promise.finish();
            return promise.future();
        };
    }

    // Opens a file through the checks and reads its own node number.
    static QString openAndRead(const QString& path) {
        // open() stands outside the try block: a file it refuses ends the test with an exception.
        // Errors thrown while the node number is read become the returned text.
        auto db = ImportedDbFile::open(path);
        try {
            return QString::number(db->runSync([](SqlConnection& c) { return ImportedDbFile::ownNodeNumberOn(c); }));
        } catch (const NodeDbError& e) {
            return e.message();
        } catch (const std::exception& e) {
            // The prefix keeps an error of another type from equalling an expected message, even
            // if its text were the same.
            return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
    }
};

}  // namespace

// The answer is yes and the active node is 1, so neither a declined question nor an open database
// can explain a failure. The expected message therefore has to come from the checks on the file.
TEST_F(ImportedDbFileTest, CraftedFilesAreRefusedWithNothingChanged) {
    struct Case {
        const char* what;
        QString sql;
    };
    // The node number cases depend on SQLite's INTEGER affinity, which converts text only if all
    // of it reads as a number: '5/../x' stays text. X'35' is a blob holding the character 5, and
    // blobs are not converted. 4294967296 is 2^32, one more than quint32 can hold. The changed
    // default is written straight into sqlite_master, as ALTER TABLE cannot alter a default, and
    // the is_bot value 2 gets in because the check constraints are switched off for that insert.
    const QList<Case> cases = {
        {"trigger", "CREATE TRIGGER t AFTER INSERT ON nodes BEGIN DELETE FROM messages; END;"},
        {"view", "CREATE VIEW v AS SELECT * FROM nodes;"},
        {"text node number", "UPDATE my_node SET my_node_num = '../../evil';"},
        {"text node number of digits and more", "UPDATE my_node SET my_node_num = '5/../x';"},
        {"negative node number", "UPDATE my_node SET my_node_num = -1;"},
        {"node number beyond 32 bits", "UPDATE my_node SET my_node_num = 4294967296;"},
        {"real node number", "UPDATE my_node SET my_node_num = 5.5;"},
        {"blob node number", "UPDATE my_node SET my_node_num = X'35';"},
        {"extra table", "CREATE TABLE extra (x);"},
        {"missing column", "ALTER TABLE nodes DROP COLUMN rssi;"},
        {"renamed column", "ALTER TABLE nodes RENAME COLUMN rssi TO signal;"},
        {"extra column", "ALTER TABLE my_node ADD COLUMN extra TEXT NULL;"},
        {"generated column", "ALTER TABLE my_node ADD COLUMN g INTEGER GENERATED ALWAYS AS (my_node_num + 1) VIRTUAL;"},
        {"extra index", "CREATE INDEX extra_idx ON nodes (long_name);"},
        {"changed index", "DROP INDEX messages_channel_time; CREATE INDEX messages_channel_time ON messages (body);"},
        {"missing table", "DROP TABLE neighbors;"},
        {"WITHOUT ROWID table",
         "DROP TABLE neighbors; CREATE TABLE \"neighbors\" (\"node_num\" INTEGER NOT NULL, \"neighbor_num\" INTEGER "
         "NOT "
         "NULL, \"snr\" REAL NOT NULL, \"time\" TEXT NOT NULL, PRIMARY KEY (\"node_num\", \"neighbor_num\")) WITHOUT "
         "ROWID;"},
        {"extra unique key",
         "DROP TABLE neighbors; CREATE TABLE \"neighbors\" (\"node_num\" INTEGER NOT NULL, \"neighbor_num\" INTEGER "
         "NOT "
         "NULL, \"snr\" REAL NOT NULL, \"time\" TEXT NOT NULL, PRIMARY KEY (\"node_num\", \"neighbor_num\"));"
         "DROP TABLE channels; CREATE TABLE \"channels\" (\"index\" INTEGER NOT NULL, \"name\" TEXT NOT NULL DEFAULT "
         "'', "
         "\"role\" INTEGER NOT NULL DEFAULT 0, \"psk\" BLOB NULL, \"settings\" BLOB NULL, PRIMARY KEY (\"index\"), "
         "UNIQUE (\"name\"));"},
        {"later schema version", "PRAGMA user_version = 15;"},
        {"changed column default",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '\"ack_state\" INTEGER NOT NULL "
         "DEFAULT 0', '\"ack_state\" INTEGER NOT NULL DEFAULT 3') WHERE name = 'messages';"},
        {"a time that does not parse",
         "INSERT INTO messages (packet_id, from_num, to_num, body, rx_time) VALUES (1, 7, 8, 'x', 'yesterday');"},
        {"a time of another type",
         "INSERT INTO messages (packet_id, from_num, to_num, body, rx_time) VALUES (1, 7, 8, 'x', 5);"},
        {"a flag out of range",
         "PRAGMA ignore_check_constraints = ON; INSERT INTO messages (packet_id, from_num, to_num, body, rx_time, "
         "is_bot) "
         "VALUES (1, 7, 8, 'x', '2024-03-01T10:00:00.000 +03:00', 2);"},
    };
    // The crafted files name node 5 too, so an import that slipped through would replace this
    // database and show in the snapshot.
    makeNodeDb(5, "Installed");
    setSetting(SettingKeys::dbNodes, "[1,5]");
    const auto before = snapshot();
    for (const Case& c : cases) {
        const QByteArray bytes = crafted(c.sql);
        // A new store for each case, so nothing held by the store can carry over from the refused
        // import before it.
        NodeDbStore store(dir, *app);
        EXPECT_EQ(failureOf(store.importDb(bytes, activeIs(1), yes())), QStringLiteral("Это не база Tarvolt Mesh"))
            << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
    EXPECT_EQ(setting(SettingKeys::dbNodes), QStringLiteral("[1,5]"));
}

// Table texts the column checks cannot see. The file is installed, but rebuilt with the program's
// own schema: none of what was crafted stays.
TEST_F(ImportedDbFileTest, CraftedTableTextsAreLeftBehindByTheRebuild) {
    struct Case {
        const char* what;
        QString sql;
    };
    // Rewrites the stored CREATE TABLE text, which writable_schema permits. The arguments land
    // inside SQL string literals, so their quotes are doubled: DEFAULT '''' here matches DEFAULT
    // '' in the schema. `from` must match the stored text exactly, or replace() changes nothing
    // and the case tests an ordinary file.
    const auto edit = [](const QString& from, const QString& to) {
        return QStringLiteral(
                   "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') "
                   "WHERE name = 'messages';")
            .arg(from, to);
    };
    // Cuts the last character, the closing parenthesis, and puts it back after the clause: "(a,
    // b)" becomes "(a, b, CHECK (...))". This needs a table text that ends with that parenthesis,
    // with no table option after it.
    const auto addToMessages = [](const QString& clause) {
        return QStringLiteral(
                   "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                   "substr(sql, 1, length(sql) - 1) || '%1)' WHERE name = 'messages';")
            .arg(clause);
    };
    // Each case would break one of the checks at the end of the loop if it survived. The row with
    // id 1 satisfies "id" <= 1 but the next insert would not. The sequence value is the largest
    // 64-bit integer, after which AUTOINCREMENT has no id left to give. ON CONFLICT IGNORE would
    // swallow a duplicate without an error, and the costly check would build a text of 20000000
    // characters for each row written.
    const QList<Case> cases = {
        // The rows already there pass (the file's own integrity check runs the checks on them).
        {"a check that refuses every new write", addToMessages(", CHECK (\"id\" <= 1)")},
        {"an expensive check", addToMessages(", CHECK (length(printf(''%.*c'', 20000000, ''x'')) > 0)")},
        {"an exhausted sequence", "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'messages';"},
        {"duplicates ignored",
         edit("UNIQUE (\"packet_id\", \"from_num\")", "UNIQUE (\"packet_id\", \"from_num\") ON CONFLICT IGNORE")},
        {"case-blind channel keys", edit("\"channel_key\" TEXT NOT NULL DEFAULT ''''",
                                         "\"channel_key\" TEXT NOT NULL DEFAULT '''' COLLATE NOCASE")},
        {"ids reused", edit(" AUTOINCREMENT", "")},
        {"statistics", "ANALYZE; UPDATE sqlite_stat1 SET stat = '1000000 1' WHERE tbl = 'messages';"},
    };
    // Sorting by type and name makes two schemas comparable whatever order their objects were
    // created in. The table that ANALYZE adds, sqlite_stat1, is listed in sqlite_master as well,
    // so leftover statistics would show up here.
    const auto schemaOf = [](const QString& path) {
        auto db = AppDatabase::onFile(path);
        return db->runSync([](SqlConnection& c) {
            QStringList texts;
            // Indexes that SQLite creates by itself for UNIQUE have NULL in sql, which turns into
            // empty text here.
            for (const SqlRow& row : c.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))
                texts.append(row.value(u"type").toString() + " " + row.value(u"name").toString() + " " +
                             row.value(u"sql").toString());
            return texts;
        });
    };
    // The reference comes from the same helper, for the same node, as the crafted files, so a
    // difference in schema can only come from the import.
    const QString fresh = dir + "/fresh.sqlite";
    makeNodeFile(fresh, 5, "Five");
    const QStringList freshSchema = schemaOf(fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row has to go in before the change. The sequence entry for messages exists only
        // after a first insert, and once it is exhausted the insert itself would fail.
        const QByteArray bytes =
            crafted(QStringLiteral("INSERT INTO messages (packet_id, from_num, to_num, body, rx_time) "
                                   "VALUES (1, 7, 8, 'kept', '2024-03-01T10:00:00.000 +03:00');") +
                    c.sql);
        NodeDbStore store(dir, *app);
        // An assertion rather than an expectation, because what follows opens the installed file.
        ASSERT_EQ(failureOf(store.importDb(bytes, activeIs(1), yes())), QStringLiteral("<no failure>"));
        EXPECT_EQ(schemaOf(store.path(5)), freshSchema);
        auto db = AppDatabase::onFile(store.path(5));
        db->runSync([](SqlConnection& c) {
            EXPECT_EQ(c.queryOne("SELECT body FROM messages")->value(u"body").toString(), QStringLiteral("kept"));
            // The sequence must follow the one copied row, whose id is 1. A value carried over in
            // the exhausted case would be 9223372036854775807.
            EXPECT_EQ(c.queryOne("SELECT seq FROM sqlite_sequence WHERE name = 'messages'")->value(u"seq").toLongLong(),
                      1);
            // This write must succeed and get id 2, which a surviving id check or exhausted
            // sequence would prevent. The capital in 'Ch' is there for the lookup at the end.
            c.exec(
                "INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, rx_time) "
                "VALUES (2, 7, 8, 'Ch', 'new', '2024-03-01T10:00:01.000 +03:00')");
            EXPECT_EQ(c.queryOne("SELECT MAX(id) AS id FROM messages")->value(u"id").toLongLong(), 2);
            // The pair (2, 7) is already stored, so the unique key must raise an error; with ON
            // CONFLICT IGNORE the insert would pass silently.
            EXPECT_THROW(c.exec("INSERT INTO messages (packet_id, from_num, to_num, body, rx_time) "
                                "VALUES (2, 7, 8, 'again', '2024-03-01T10:00:02.000 +03:00')"),
                         SqlError);
            // 'Ch' is stored and 'ch' is searched: the default collation finds nothing, NOCASE
            // would find the row.
            EXPECT_FALSE(c.queryOne("SELECT 1 FROM messages WHERE channel_key = 'ch'"));
            return 0;
        });
    }
}

TEST_F(ImportedDbFileTest, ARadioThatBecomesActiveWhileTheQuestionIsOpenKeepsItsDatabase) {
    makeNodeDb(5, "Installed");
    setSetting(SettingKeys::dbNodes, "[1,5]");
    const QByteArray bytes = crafted({});
    const auto before = snapshot();
    // Shared by reference between the question and the function given to importDb. It is 1 when
    // the import starts, so the import gets as far as asking, and 5 when the answer arrives. The
    // import must therefore call the function again after the answer instead of keeping the first
    // number.
    quint32 activeNode = 1;
    NodeDbStore store(dir, *app);
    NodeDbStore::Question question = [&](quint32 nodeNum) {
        activeNode = 5;  // the user connected to node 5 meanwhile
        return yes()(nodeNum);
    };
    EXPECT_EQ(failureOf(store.importDb(
                  bytes, [&] { return activeNode; }, question)),
              NodeDbError::importOfOpenNode().message());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportedDbFileTest, ApplicationImportRefusesCraftedFilesToo) {
    setSetting("app.theme", "dark");
    const auto before = snapshot();
    for (const QString& sql : {QString("CREATE TRIGGER t AFTER INSERT ON app_settings BEGIN SELECT 1; END;"),
                               QString("CREATE VIEW v AS SELECT * FROM app_settings;")}) {
        // Besides the forbidden object the file carries a usable setting. If the import went
        // through, the theme would turn from dark to light.
        const QByteArray bytes =
            crafted(sql + "INSERT INTO app_settings (\"key\", value) VALUES ('app.theme', 'light');");
        NodeDbStore store(dir, *app);
        EXPECT_EQ(failureOf(store.importApp(bytes)), QStringLiteral("Это не база Tarvolt Mesh")) << sql.toStdString();
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(setting("app.theme"), QStringLiteral("dark"));
}

TEST_F(ImportedDbFileTest, DamagedFileIsRefused) {
    const QString path = craftedPath();
    makeNodeFile(path, 5);
    // Inserts 3000 rows with one recursive query, enough to spread the table over many pages.
    rawExec(path,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO messages (packet_id, from_num, to_num, body, rx_time) "
            "SELECT i, 7, 8, printf('message %d with some text to fill pages', i), "
            "'2024-03-01T10:00:00.000 +03:00' FROM n;");
    QByteArray bytes = readFile(path);
    QFile::remove(path);
    // Makes sure that the range overwritten next, bytes 81920 to 98303, lies inside the file and
    // not past its end.
    ASSERT_GT(bytes.size(), 40 * 4096);
    // Overwrite the middle of the file, header and schema page left intact.
    for (int i = 20 * 4096; i < 24 * 4096; ++i) bytes[i] = char(0xA5);
    setSetting(SettingKeys::dbNodes, "[1]");
    const auto before = snapshot();
    NodeDbStore store(dir, *app);
    // The SQLite header is still intact, so the message is the one for a wrong database and not
    // the one for bytes that are no SQLite file.
    EXPECT_EQ(failureOf(store.importDb(bytes, activeIs(1), yes())), QStringLiteral("Это не база Tarvolt Mesh"));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportedDbFileTest, UpgradedOlderFilesPassTheSchemaCheck) {
    for (const char* version : {"v5", "v10", "v12"}) {
        QFile fixture(QStringLiteral(TARVOLT_FIXTURES_DIR "/%1.sql").arg(version));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QString path = dir + "/" + version + ".sqlite";
        // Replaces whatever own-node record the fixture may hold, so the same number, 77, is
        // expected for the three schema versions.
        rawExec(path, QString::fromUtf8(fixture.readAll()) +
                          "INSERT OR REPLACE INTO my_node (id, my_node_num) VALUES (0, 77);");
        // If an upgrade left a schema other than the current one, open() would throw and no number
        // would come back.
        EXPECT_EQ(openAndRead(path), QStringLiteral("77")) << version;
    }
}

TEST_F(ImportedDbFileTest, NodeNumberLimits) {
    struct Case {
        QString value;
        QString result;
    };
    // The limit is that of quint32: 4294967295 passes and the next number is refused. '42x' does
    // not read as a number as a whole, so it stays text in the column and is refused too.
    const QList<Case> cases = {
        {"0", "0"},
        {"4294967295", "4294967295"},
        {"'42'", "42"},  // stored as the integer 42 by the column's type
        {"4294967296", "Это не база Tarvolt Mesh"},
        {"'42x'", "Это не база Tarvolt Mesh"},
    };
    for (const Case& c : cases) {
        const QString path = craftedPath();
        makeNodeFile(path, 5);
        rawExec(path, "UPDATE my_node SET my_node_num = " + c.value + ";");
        EXPECT_EQ(openAndRead(path), c.result) << c.value.toStdString();
        QFile::remove(path);
    }
    const QString path = craftedPath();
    // An empty task is enough to get a file with the schema but without a my_node row. The loop
    // has removed its last file, so this one starts from nothing.
    AppDatabase::onFile(path)->runSync([](SqlConnection&) {});
    EXPECT_EQ(openAndRead(path), QStringLiteral("В файле нет данных ноды"));
}

TEST_F(ImportedDbFileTest, RestrictedConnectionAttachesNothingAndRunsNoTrigger) {
    const QString path = craftedPath();
    // The setup runs on another connection, before the restriction. The trigger would copy each
    // new row of a into b.
    rawExec(path,
            "CREATE TABLE a (x); CREATE TABLE b (x); "
            "CREATE TRIGGER t AFTER INSERT ON a BEGIN INSERT INTO b VALUES (new.x); END;");
    SqlConnection connection(path);
    connection.restrictToUntrustedFile();
    EXPECT_TRUE(connection.isRestricted());
    EXPECT_THROW(connection.exec("ATTACH ? AS other", {dir + "/other.sqlite"}), SqlError);
    // A successful ATTACH could have created this file, so its absence is checked along with the
    // error.
    EXPECT_FALSE(QFile::exists(dir + "/other.sqlite"));
    connection.exec("INSERT INTO a VALUES (1)");
    // The insert into a goes through, so ordinary writes still work; only the trigger's copy into
    // b is missing.
    EXPECT_EQ(connection.queryValue("SELECT COUNT(*) FROM b").toInt(), 0);
}
