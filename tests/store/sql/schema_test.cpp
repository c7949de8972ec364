/*
 * Checks that SchemaMigration::openCheck brings a database file to the current schema, or refuses
 * it and leaves it as it was. The tests that work on a file prepare it first (new, built from an
 * SQL fixture, or altered by hand), let openCheck run on a connection to it, then read
 * sqlite_master, the user version and rows back. A file built from nothing is compared text by
 * text, in creation order, with expectedSchemaTexts(). An upgraded file is compared through
 * normalized() with a fresh one, because ALTER TABLE puts added columns last. The statement texts
 * of Schema and of single upgrade steps are checked without a file.
 */
#include "store/schema/schema.h"
#include "fixture_file.h"
#include "schema_texts.h"
#include "store/schema/schema_migration.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "store/sql/sql_quote.h"
#include "support/temp_dir.h"
#include "wait_for.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <map>

namespace {

// One row of sqlite_master. SQLite stores the text of a CREATE statement without IF NOT EXISTS and
// without the closing semicolon, and extends it when ALTER TABLE adds a column.
struct Entity {
    QString type;
    QString name;
    QString sql;
};

// Rowid order is creation order in a file built from nothing, which lets the tests compare by
// position. Names beginning with sqlite_ are left out because SQLite makes those entries itself:
// sqlite_sequence for AUTOINCREMENT, and automatic indexes for PRIMARY KEY and UNIQUE constraints.
QList<Entity> schemaOf(SqlConnection& c) {
    QList<Entity> out;
    for (const SqlRow& row : c.query(
             QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid")))
        out.append({row.value(u"type").toString(), row.value(u"name").toString(), row.value(u"sql").toString()});
    return out;
}

// The items between the outer parentheses of a CREATE TABLE text (column definitions and table
// constraints), split at top-level commas.
QStringList tableItems(const QString& sql) {
    // The first opening and the last closing parenthesis bound the list; those of CHECK and
    // PRIMARY KEY lie between them.
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    const QString inner = sql.mid(open + 1, sql.lastIndexOf(QLatin1Char(')')) - open - 1);
    QStringList items;
    QString current;
    // Only a comma at depth 0 separates items. In "a" INTEGER CHECK ("a" IN (0, 1)), "b" TEXT the
    // comma between 0 and 1 is met at depth 2, so the result is two items and not three.
    int depth = 0;
    bool quoted = false;
    for (QChar ch : inner) {
        // Both quote characters flip the same flag, which needs quoted texts that do not contain
        // the other kind. An empty default '' flips it twice and so ends where it began.
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && ch == QLatin1Char('(')) ++depth;
        if (!quoted && ch == QLatin1Char(')')) --depth;
        if (!quoted && depth == 0 && ch == QLatin1Char(',')) {
            items.append(current.trimmed());
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last item has no comma after it, so the loop leaves it in current.
    items.append(current.trimmed());
    return items;
}

// The schema with the column order of each table left out: an upgraded file holds its added
// columns after the older ones, which is the only difference allowed from a new file.
std::map<QString, QStringList> normalized(SqlConnection& c) {
    std::map<QString, QStringList> out;
    for (const Entity& e : schemaOf(c)) {
        QStringList parts;
        if (e.type == QLatin1String("table")) {
            parts = tableItems(e.sql);
            // Each definition is still compared word for word; only its place in the table stops
            // counting.
            std::sort(parts.begin(), parts.end());
        } else {
            // The order of columns in an index is part of its meaning, so its text is kept whole.
            parts = {e.sql};
        }
        // Keys look like "table nodes" or "index positions_node_time". Since the map sorts them,
        // the order in which tables and indexes were created does not count either.
        out[e.type + QLatin1Char(' ') + e.name] = parts;
    }
    return out;
}

// Hashes the bytes on disk, so it also notices a write that leaves schema and rows equal. A file
// that cannot be opened gives an empty array.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A table name cannot be a bound parameter, so it is quoted into the text.
qlonglong count(SqlConnection& c, const QString& table) {
    return c.queryValue(QStringLiteral("SELECT count(*) FROM ") + sqlquote::identifier(table)).toLongLong();
}

bool hasColumn(SqlConnection& c, const QString& table, const QString& column) {
    for (const SqlRow& row : c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
        if (row.value(u"name").toString() == column) return true;
    }
    return false;
}

class SchemaTest : public TempDirTest {
protected:
    QString file(const char* name) { return path(QString::fromLatin1(name)); }

    // A new file with the schema, for comparisons.
    std::map<QString, QStringList> freshSchema() {
        // The reference is made by openCheck itself, so comparing with it shows only that an
        // upgraded file equals a new one. That the new one is right is checked against fixed texts
        // in NewFileGetsExactlyTheSchemaAndVersion14.
        SqlConnection fresh(file("fresh.sqlite"));
        SchemaMigration::openCheck(fresh);
        return normalized(fresh);
    }
};

}  // namespace

TEST_F(SchemaTest, NewFileGetsExactlyTheSchemaAndVersion14) {
    SqlConnection c(file("new.sqlite"));
    SchemaMigration::openCheck(c);
    EXPECT_EQ(c.userVersion(), 14);
    const QList<Entity> entities = schemaOf(c);
    const QList<SchemaText>& expected = expectedSchemaTexts();
    // Ends the test on a difference in length, since the loop indexes both lists with the same i.
    ASSERT_EQ(entities.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entities[i].type, QLatin1String(expected[i].type));
        EXPECT_EQ(entities[i].name, QLatin1String(expected[i].name));
        EXPECT_EQ(entities[i].sql, QString::fromUtf8(expected[i].sql)) << expected[i].name;
    }
    QStringList names;
    for (const SchemaText& t : expected) names.append(QLatin1String(t.name));
    EXPECT_EQ(Schema::allSchemaEntities(), names);
    // The expected texts list the 11 tables before the 7 indexes, so the first 11 names are the
    // tables.
    EXPECT_EQ(Schema::allTables(), names.first(11));
    // Opening again changes nothing.
    SchemaMigration::openCheck(c);
    EXPECT_EQ(schemaOf(c).size(), expected.size());
}

TEST_F(SchemaTest, CreateStatementsAreTheIfNotExistsFormWithSemicolon) {
    // These are the statements to execute; the stored form of the same table, without IF NOT
    // EXISTS and semicolon, is in expectedSchemaTexts().
    EXPECT_EQ(Schema::table(QStringLiteral("my_node")).createSql(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"my_node\" (\"id\" INTEGER NOT NULL DEFAULT 0, "
                             "\"my_node_num\" INTEGER NOT NULL, \"reboot_count\" INTEGER NOT NULL DEFAULT 0, "
                             "\"firmware_version\" TEXT NOT NULL DEFAULT '', \"metadata\" BLOB NULL, "
                             "PRIMARY KEY (\"id\"));"));
    // 11 tables and 7 indexes, one statement each.
    EXPECT_EQ(Schema::createStatements().size(), 18);
}

TEST_F(SchemaTest, UpgradeStepsAddColumnsInTheirOrder) {
    // Step n leads from version n - 1 to n. SQLite adds a NOT NULL column only with a default that
    // is not NULL; existing rows then read as 0, which the CHECK allows. The wording has to match
    // the definition in a new file, or the normalized schemas would differ.
    EXPECT_EQ(SchemaMigration::stepStatements(6),
              QStringList({QStringLiteral("ALTER TABLE \"nodes\" ADD COLUMN \"has_xeddsa_signed\" INTEGER NOT NULL "
                                          "DEFAULT 0 CHECK (\"has_xeddsa_signed\" IN (0, 1));"),
                           QStringLiteral("ALTER TABLE \"messages\" ADD COLUMN \"xeddsa_signed\" INTEGER NOT NULL "
                                          "DEFAULT 0 CHECK (\"xeddsa_signed\" IN (0, 1));"),
                           QStringLiteral("ALTER TABLE \"messages\" ADD COLUMN \"ack_proof\" INTEGER NULL;")}));
    // The default is 1 here, so traceroutes stored before the column existed count as answered.
    EXPECT_EQ(SchemaMigration::stepStatements(11),
              QStringList({QStringLiteral("ALTER TABLE \"traceroutes\" ADD COLUMN \"answered\" INTEGER NOT NULL "
                                          "DEFAULT 1 CHECK (\"answered\" IN (0, 1));")}));
    // Moves the position of nodes that are not on the radio into the mirror columns. SQLite
    // computes the right-hand sides of an UPDATE from the old row, so latitude is copied before
    // the same statement clears it. It has to come after the statements that add the mirror
    // columns.
    EXPECT_EQ(SchemaMigration::stepStatements(12).last(),
              QStringLiteral("UPDATE nodes SET mirror_lat = latitude, mirror_lon = longitude, latitude = NULL, "
                             "longitude = NULL WHERE on_radio = 0"));
    EXPECT_EQ(SchemaMigration::stepStatements(13).size(), 7);
    // Step 14 adds no column: it creates the four indexes of the message queries.
    EXPECT_EQ(SchemaMigration::stepStatements(14),
              QStringList({QStringLiteral("CREATE INDEX messages_visible_channels ON messages (channel_key) WHERE "
                                          "to_num = 4294967295 AND (heard_on_radio = 1 OR is_outgoing = 1)"),
                           QStringLiteral("CREATE INDEX messages_pending_outgoing ON messages (id) WHERE "
                                          "is_outgoing = 1 AND ack_state = 1"),
                           QStringLiteral("CREATE INDEX messages_channel_instant ON messages (channel_key, "
                                          "JULIANDAY(rx_time))"),
                           QStringLiteral("CREATE INDEX messages_direct_instant ON messages (from_num, "
                                          "JULIANDAY(rx_time)) WHERE to_num <> 4294967295")}));
    // Past the last step the list is empty and nothing is thrown.
    EXPECT_TRUE(SchemaMigration::stepStatements(15).isEmpty());
}

// Fixtures of versions 5, 10 and 12 upgrade to 14, keep their rows and get the data changes of
// the steps they lacked.
TEST_F(SchemaTest, OlderFilesUpgradeKeepingTheirRows) {
    // The coordinates are QVariant so that a missing position (NULL) stays distinct from the
    // coordinate 0.
    struct NodePosition {
        qlonglong num;
        QVariant latitude, longitude, mirrorLat, mirrorLon;
    };
    // The nodes are listed by ascending num and the answered flags by traceroute id, the orders in
    // which the queries below return them.
    struct Case {
        const char* fixture;
        int version;
        QList<NodePosition> nodes;
        QList<qlonglong> answered;  // traceroutes by id
    };
    const QVariant null;
    // Node 2882400001 shows the data change of step 12: the v10 file still holds 59.93 in
    // latitude, and after the upgrade the value is in mirror_lat with latitude NULL. Node
    // 305419896 keeps its own position. In the v5 and v10 files both traceroutes get answered = 1
    // from the default of step 11.
    const Case cases[] = {
        {"v5.sql",
         5,
         {{7, null, null, null, null}, {305419896, 55.75, 37.61, null, null}, {2882400001LL, null, null, 59.93, 30.33}},
         {1, 1}},
        {"v10.sql",
         10,
         {{99, 48.1, 11.5, null, null},
          {305419896, 55.75, 37.61, null, null},
          {2882400001LL, null, null, 59.93, 30.33}},
         {1, 1}},
        // Version 12 already had the mirror columns and the answered flag: only steps 13 and 14 run,
        // the request that is still open stays open.
        {"v12.sql", 12, {{305419896, 55.75, 37.61, null, null}, {2882400001LL, null, null, 59.93, 30.33}}, {0, 1}},
    };
    const auto fresh = freshSchema();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString target = path(QString::fromLatin1(c.fixture) + QStringLiteral(".sqlite"));
        ASSERT_EQ(buildFixture(QString::fromLatin1(c.fixture), target), QString());
        SqlConnection db(target);
        ASSERT_EQ(db.userVersion(), c.version);
        // Read before the upgrade, so a fixture must already hold each table that
        // Schema::allTables() names.
        std::map<QString, qlonglong> before;
        for (const QString& table : Schema::allTables()) before[table] = count(db, table);

        SchemaMigration::openCheck(db);

        EXPECT_EQ(db.userVersion(), 14);
        // Holds only if the definitions added by the steps are worded exactly as in a new file.
        EXPECT_EQ(normalized(db), fresh);
        for (const QString& table : Schema::allTables())
            EXPECT_EQ(count(db, table), before[table]) << table.toStdString();
        QList<NodePosition> nodes;
        for (const SqlRow& row : db.query(
                 QStringLiteral("SELECT num, latitude, longitude, mirror_lat, mirror_lon FROM nodes ORDER BY num")))
            nodes.append({row.value(u"num").toLongLong(), row.value(u"latitude"), row.value(u"longitude"),
                          row.value(u"mirror_lat"), row.value(u"mirror_lon")});
        ASSERT_EQ(nodes.size(), c.nodes.size());
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].num, c.nodes[i].num);
            EXPECT_EQ(nodes[i].latitude, c.nodes[i].latitude) << nodes[i].num;
            EXPECT_EQ(nodes[i].longitude, c.nodes[i].longitude) << nodes[i].num;
            EXPECT_EQ(nodes[i].mirrorLat, c.nodes[i].mirrorLat) << nodes[i].num;
            EXPECT_EQ(nodes[i].mirrorLon, c.nodes[i].mirrorLon) << nodes[i].num;
        }
        QList<qlonglong> answered;
        for (const SqlRow& row : db.query(QStringLiteral("SELECT answered FROM traceroutes ORDER BY id")))
            answered.append(row.value(u"answered").toLongLong());
        EXPECT_EQ(answered, c.answered);
        // Columns that older rows did not have read as their defaults.
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE mirror_position_at IS NOT NULL "
                                               "OR radio_good_lat IS NOT NULL"))
                      .toInt(),
                  0);
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT value FROM app_settings WHERE key = 'app.theme'")).isValid(),
                  true);
    }
}

TEST_F(SchemaTest, Version5RowsGetTheDefaultsOfTheAddedColumns) {
    const QString target = file("v5.sqlite");
    ASSERT_EQ(buildFixture(QStringLiteral("v5.sql"), target), QString());
    SqlConnection db(target);
    SchemaMigration::openCheck(db);
    const auto node = db.queryOne(QStringLiteral("SELECT * FROM nodes WHERE num = 305419896"));
    // Guards the dereferences below: without the row, node is an empty optional.
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->value(u"has_xeddsa_signed").toInt(), 0);
    EXPECT_EQ(node->value(u"mirror_corrected").toInt(), 0);
    EXPECT_TRUE(node->isNull(u"first_heard"));
    EXPECT_EQ(node->value(u"long_name").toString(), QStringLiteral("Radio Node"));
    // These bytes are not valid UTF-8, so a key that passed through text on the way would come
    // back changed.
    EXPECT_EQ(node->value(u"public_key").toByteArray(), QByteArray::fromHex("0102a0ff"));
    const auto message = db.queryOne(QStringLiteral("SELECT * FROM messages WHERE packet_id = 1001"));
    EXPECT_EQ(message->value(u"xeddsa_signed").toInt(), 0);
    EXPECT_TRUE(message->isNull(u"ack_proof"));
    EXPECT_EQ(message->value(u"body").toString(), QStringLiteral("Привет всем"));
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM channels WHERE settings IS NULL")).toInt(), 2);
    // Later inserts of only the required columns work in the upgraded tables.
    db.exec(QStringLiteral("INSERT INTO traceroutes (request_id, target_num, time, data) VALUES (1, 2, 'x', X'')"));
    // The insert did not name answered, so the value is the column's default.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT answered FROM traceroutes WHERE request_id = 1")).toInt(), 1);
}

// A file of version 13 (the schema without the four message indexes) gets them and nothing else:
// its rows stay, and its schema is the new file's.
TEST_F(SchemaTest, Version13FileGetsTheMessageIndexesKeepingItsRows) {
    const QString target = file("v13.sqlite");
    {
        // Makes a version 13 file by going back from the current one: the four indexes of step 14
        // are dropped and the version number, from which openCheck chooses the steps, is set back.
        // Leaving the block closes this connection before the upgrade opens the file anew.
        SqlConnection db(target);
        SchemaMigration::openCheck(db);
        db.exec(QStringLiteral("DROP INDEX messages_visible_channels"));
        db.exec(QStringLiteral("DROP INDEX messages_pending_outgoing"));
        db.exec(QStringLiteral("DROP INDEX messages_channel_instant"));
        db.exec(QStringLiteral("DROP INDEX messages_direct_instant"));
        db.setUserVersion(13);
        // The rows are chosen to fall into different partial indexes. Rows 1 (heard on radio) and
        // 2 (outgoing) have to_num 4294967295 and belong to messages_visible_channels; rows 2 and
        // 3 are outgoing with ack_state 1 and belong to messages_pending_outgoing; row 3, with
        // to_num 99, is alone in messages_direct_instant.
        db.exec(QStringLiteral(
            "INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, rx_time, is_outgoing, ack_state, "
            "heard_on_radio) VALUES (1, 7, 4294967295, 'a', 'x', '2024-01-01T00:00:00Z', 0, 0, 1), "
            "(2, 0, 4294967295, 'b', 'y', '2024-01-01T00:00:00Z', 1, 1, 0), "
            "(3, 0, 99, '', 'z', '2024-01-01T00:00:00Z', 1, 1, 0)"));
    }
    SqlConnection db(target);
    SchemaMigration::openCheck(db);
    EXPECT_EQ(db.userVersion(), 14);
    EXPECT_EQ(normalized(db), freshSchema());
    EXPECT_EQ(count(db, QStringLiteral("messages")), 3);
    // The indexes hold what they are for: the visible channel messages, the pending own ones.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM messages INDEXED BY messages_visible_channels "
                                           "WHERE to_num = 4294967295 AND (heard_on_radio = 1 OR is_outgoing = 1)"))
                  .toInt(),
              2);
    // INDEXED BY makes SQLite reject the statement when it cannot use the named index. The query
    // therefore also proves that its WHERE clause implies the condition of the partial index.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM messages INDEXED BY messages_pending_outgoing "
                                           "WHERE is_outgoing = 1 AND ack_state = 1"))
                  .toInt(),
              2);
    // An index on an expression serves only queries that write the same expression, here
    // JULIANDAY(rx_time). All three rows are later than 2023-12-31, but only row 1 has the key
    // 'a'.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM messages INDEXED BY messages_channel_instant "
                                           "WHERE channel_key = 'a' AND JULIANDAY(rx_time) > JULIANDAY('2023-12-31')"))
                  .toInt(),
              1);
    // Rows 2 and 3 both have from_num 0; the condition on to_num leaves row 3.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM messages INDEXED BY messages_direct_instant "
                                           "WHERE to_num <> 4294967295 AND from_num = 0"))
                  .toInt(),
              1);
}

// A version 3 file is not carried over step by step: its contents go and the schema is made anew.
// That is why the texts can be compared exactly and in order here, as for a new file.
TEST_F(SchemaTest, ObsoleteVersionComesBackEmpty) {
    const QString target = file("v3.sqlite");
    ASSERT_EQ(buildFixture(QStringLiteral("v3.sql"), target), QString());
    SqlConnection db(target);
    SchemaMigration::openCheck(db);
    EXPECT_EQ(db.userVersion(), 14);
    const QList<Entity> entities = schemaOf(db);
    ASSERT_EQ(entities.size(), expectedSchemaTexts().size());
    for (qsizetype i = 0; i < entities.size(); ++i)
        EXPECT_EQ(entities[i].sql, QString::fromUtf8(expectedSchemaTexts()[i].sql));
    for (const QString& table : Schema::allTables()) EXPECT_EQ(count(db, table), 0) << table.toStdString();
}

TEST_F(SchemaTest, UnversionedFileLosesForeignTablesAndViewsWhateverTheirNames) {
    const QString target = file("foreign.sqlite");
    {
        // No user version is set here. The second name contains a quote and a whole DROP
        // statement, so it must be quoted wherever it enters SQL text. The third is a name of the
        // schema itself: if that table stayed, CREATE TABLE IF NOT EXISTS would skip it and leave
        // nodes with its single column a.
        SqlConnection db(target);
        for (const QString& name :
             {QStringLiteral("plain"), QStringLiteral("we\"ird; DROP TABLE plain; --"), QStringLiteral("nodes")}) {
            db.exec(QStringLiteral("CREATE TABLE ") + sqlquote::identifier(name) + QStringLiteral(" (a)"));
            db.exec(QStringLiteral("INSERT INTO ") + sqlquote::identifier(name) + QStringLiteral(" VALUES (1)"));
        }
        // The doubled quotes inside the name stand for one. A view is not removed by DROP TABLE
        // and needs a DROP VIEW of its own, while the trigger below goes with its table.
        db.exec(QStringLiteral("CREATE VIEW \"v\"\"iew\" AS SELECT a FROM plain"));
        db.exec(QStringLiteral("CREATE TRIGGER plain_t AFTER INSERT ON plain BEGIN SELECT 1; END"));
    }
    SqlConnection db(target);
    SchemaMigration::openCheck(db);
    EXPECT_EQ(normalized(db), freshSchema());
    // The foreign nodes table held one row, so 0 shows that the table was replaced and not
    // converted.
    EXPECT_EQ(count(db, QStringLiteral("nodes")), 0);
}

TEST_F(SchemaTest, FailingStepRollsBackTheWholeUpgrade) {
    const QString target = file("v10.sqlite");
    ASSERT_EQ(buildFixture(QStringLiteral("v10.sql"), target), QString());
    {
        // A column that step 13 adds is already there: steps 11 and 12 pass, 13 fails.
        SqlConnection db(target);
        // The version number stays 10, so openCheck starts with step 11 and reaches the ALTER
        // TABLE that SQLite refuses as a duplicate column.
        db.exec(QStringLiteral("ALTER TABLE nodes ADD COLUMN mirror_position_at TEXT NULL"));
    }
    SqlConnection db(target);
    try {
        SchemaMigration::openCheck(db);
        FAIL() << "upgrade succeeded";
    } catch (const SqlError& e) {
        // The message has to name both the version the upgrade started from and the column that
        // stopped it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("с версии 10"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("mirror_position_at"))) << e.what();
    }
    // The same connection is used on, so the failed upgrade must not leave its transaction open.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.userVersion(), 10);
    // Steps 11 and 12 had already added these columns. In SQLite schema changes and the user
    // version belong to the transaction, so one rollback takes all of it back.
    EXPECT_FALSE(hasColumn(db, QStringLiteral("traceroutes"), QStringLiteral("answered")));
    EXPECT_FALSE(hasColumn(db, QStringLiteral("nodes"), QStringLiteral("mirror_lat")));
    // The position that step 12 moved to mirror_lat is back in latitude as well.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT latitude FROM nodes WHERE num = 2882400001")).toDouble(), 59.93);
    EXPECT_EQ(count(db, QStringLiteral("traceroutes")), 2);
}

TEST_F(SchemaTest, FileOfALaterVersionIsRefusedUntouched) {
    const QString target = file("v15.sqlite");
    {
        SqlConnection db(target);
        SchemaMigration::openCheck(db);
        db.exec(QStringLiteral("ALTER TABLE nodes ADD COLUMN from_the_future TEXT NOT NULL DEFAULT 'x'"));
        db.exec(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('app.theme', 'dark')"));
        // One above the current version is enough to count as later.
        db.setUserVersion(15);
    }
    // Taken after the block has closed its connection, so the hash covers a file that nobody has
    // open.
    const QByteArray before = fileHash(target);

    // Through a handle: the first statement fails with the reason, the file stays as it was.
    Database::Options options;
    options.path = target;
    options.onOpen = &SchemaMigration::openCheck;
    Database handle(std::move(options));
    try {
        // openCheck runs as the onOpen callback, and the SqlError it throws arrives through the
        // awaited result, not at the construction of the handle.
        awaitResult(handle.run([](SqlConnection& c) { return c.userVersion(); }));
        FAIL() << "a later version was opened";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("более новой версией"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("15"))) << e.what();
    }
    // The handle is closed before hashing, so that a write made while closing would be noticed
    // too.
    awaitResult(handle.close());
    EXPECT_EQ(fileHash(target), before);
    // A plain connection without openCheck, which would refuse this file.
    SqlConnection check(target);
    EXPECT_EQ(check.userVersion(), 15);
}
