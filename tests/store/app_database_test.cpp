/*
 * Checks where the database files live, when they are created, which thread runs their statements,
 * and what happens to files of older and newer schema versions. Each fixture test works in a
 * temporary home, so real SQLite files are made and nothing touches the user's own. Work is handed
 * to a database as a callable taking the SqlConnection: run() gives a result that awaitResult
 * waits for, while runSync() answers directly. Some tests then open or look at the file itself, to
 * check what is on disk.
 */
#include "store/app_database.h"
#include "store/sql/fixture_file.h"
#include "store/sql/wait_for.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

namespace {

// The files of a user whose home is a folder of the test: the documents folder is its
// "Documents", as the system names it.
class AppDatabaseTest : public TempDirTest {
protected:
    // XDG_CONFIG_HOME is redirected along with HOME because a user-dirs configuration found there
    // could name another documents folder. Both must be set before a test asks for a path.
    void SetUp() override {
        _home = qgetenv("HOME");
        _config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", tempDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", tempDir.filePath(".config").toUtf8());
        ASSERT_TRUE(QDir().mkpath(documents()));
    }
    // The environment belongs to the whole process, so without this later tests would resolve
    // paths inside this test's temporary folder.
    void TearDown() override {
        qputenv("HOME", _home);
        qputenv("XDG_CONFIG_HOME", _config);
    }
    QString documents() const { return tempDir.filePath("Documents"); }
    // A file of the documents folder.
    QString path(const QString& name) const { return documents() + QLatin1Char('/') + name; }

private:
    QByteArray _home;
    QByteArray _config;
};

}  // namespace

TEST(AppDatabaseNames, NodeDatabasesAreNamedByTheirNumberInDecimal) {
    EXPECT_EQ(AppDatabase::appDbName(), QStringLiteral("durazodaze"));
    EXPECT_EQ(AppDatabase::nodeDbName(0), QStringLiteral("node_0"));
    EXPECT_EQ(AppDatabase::nodeDbName(305419896), QStringLiteral("node_305419896"));
    // The largest 32-bit unsigned number: passing through a signed int would turn it into
    // "node_-1".
    EXPECT_EQ(AppDatabase::nodeDbName(4294967295u), QStringLiteral("node_4294967295"));
    EXPECT_EQ(AppDatabase::schemaVersion, 14);
}

TEST_F(AppDatabaseTest, FilesLiveInTheDocumentsFolder) {
    EXPECT_EQ(AppDatabase::documentsFolder(), documents());
    EXPECT_EQ(AppDatabase::pathOf(AppDatabase::nodeDbName(7)), documents() + QStringLiteral("/node_7.sqlite"));
}

TEST_F(AppDatabaseTest, ApplicationDatabaseOpensOnItsFirstStatementWithTheSchema) {
    AppDatabase app;
    const QString file = path(QStringLiteral("durazodaze.sqlite"));
    EXPECT_EQ(app.path(), file);
    EXPECT_EQ(app.appDb(), nullptr);
    // Constructing the object must not touch the disk, so this check has to come before the first
    // run().
    EXPECT_FALSE(QFile::exists(file));
    const int version = awaitResult(app.run([](SqlConnection& c) { return c.userVersion(); }));
    EXPECT_EQ(version, 14);
    EXPECT_TRUE(QFile::exists(file));
    // The first file opened pointed SQLite's temporary files to the system's temporary folder.
    EXPECT_NE(sqlite3_temp_directory, nullptr);
}

TEST_F(AppDatabaseTest, NodeDatabaseIsLinkedAndHasAThreadOfItsOwn) {
    AppDatabase app;
    auto node = AppDatabase::forNode(42, &app);
    EXPECT_EQ(node->appDb(), &app);
    EXPECT_EQ(node->path(), path(QStringLiteral("node_42.sqlite")));
    QThread* appThread = awaitResult(app.run([](SqlConnection&) { return QThread::currentThread(); }));
    QThread* nodeThread = awaitResult(node->run([](SqlConnection&) { return QThread::currentThread(); }));
    // Both databases are still open here, so the two pointers are compared before either is
    // closed.
    EXPECT_NE(appThread, nodeThread);
    EXPECT_NE(nodeThread, QThread::currentThread());
    awaitResult(node->close());
    EXPECT_TRUE(node->database().isClosed());
}

TEST_F(AppDatabaseTest, FileHandleRunsOnTheCallingThreadAndUpgradesTheFile) {
    const QString file = path(QStringLiteral("import.tmp.sqlite"));
    ASSERT_EQ(buildFixture(QStringLiteral("v5.sql"), file), QString());
    auto handle = AppDatabase::onFile(file);
    EXPECT_EQ(handle->appDb(), nullptr);
    const auto [version, thread] =
        handle->runSync([](SqlConnection& c) { return std::pair(c.userVersion(), QThread::currentThread()); });
    // The fixture is built from v5.sql, yet the first statement already sees 14: the upgrade comes
    // before the caller's work.
    EXPECT_EQ(version, 14);
    EXPECT_EQ(thread, QThread::currentThread());
    // Reading a row back shows that the upgrade kept the data, not just that it raised the version
    // number.
    EXPECT_EQ(handle->runSync([](SqlConnection& c) {
        return c.queryValue(QStringLiteral("SELECT my_node_num FROM my_node")).toLongLong();
    }),
              305419896);
}

TEST_F(AppDatabaseTest, FileOfALaterVersionFailsEveryStatementAndStaysAsItWas) {
    const QString file = path(QStringLiteral("node_9.sqlite"));
    {
        // The inner scope ends this connection before AppDatabase opens the same file.
        SqlConnection c(file);
        c.exec(QStringLiteral("CREATE TABLE nodes (num INTEGER PRIMARY KEY)"));
        // One past the schemaVersion of 14, the smallest version that counts as later.
        c.setUserVersion(15);
    }
    AppDatabase app;
    auto node = AppDatabase::forNode(9, &app);
    EXPECT_THROW(awaitResult(node->run([](SqlConnection& c) { return c.userVersion(); })), SqlError);
    // Asked twice on purpose: a failed opening must not leave a connection that lets the next
    // statement through.
    EXPECT_THROW(awaitResult(node->run([](SqlConnection& c) { return c.userVersion(); })), SqlError);
    awaitResult(node->close());
    SqlConnection check(file);
    EXPECT_EQ(check.userVersion(), 15);
    // Only the nodes table is listed, as an INTEGER PRIMARY KEY needs no index of its own. A
    // higher count would mean that schema objects had been added.
    EXPECT_EQ(check.queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 1);
}

// The databases keep SQLite's own journal mode: a rollback journal that each commit makes and
// deletes, so that between commits the folder holds the database files alone.
TEST_F(AppDatabaseTest, DatabasesKeepSqlitesOwnJournalMode) {
    AppDatabase app;
    auto node = AppDatabase::forNode(7, &app);
    struct Case {
        const char* name;
        AppDatabase& db;
        QString file;
    };
    const Case cases[] = {
        {"application", app, path(QStringLiteral("durazodaze.sqlite"))},
        {"node", *node, path(QStringLiteral("node_7.sqlite"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Round 0 inserts the key and round 1 meets the conflict and updates it, so both kinds of
        // write are committed before the journal is checked.
        for (int round = 0; round < 2; ++round)
            awaitResult(c.db.run([round](SqlConnection& sql) {
                sql.exec(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('k', ?1) "
                                        "ON CONFLICT (key) DO UPDATE SET value = ?1"),
                         {QString::number(round)});
            }));
        const auto pragmas = awaitResult(c.db.run([](SqlConnection& sql) {
            return QStringList{sql.queryValue(QStringLiteral("PRAGMA journal_mode")).toString(),
                               sql.queryValue(QStringLiteral("PRAGMA journal_size_limit")).toString()};
        }));
        // SQLite's defaults: "delete" removes the journal at the end of each transaction, and -1
        // sets no size limit.
        EXPECT_EQ(pragmas, (QStringList{"delete", "-1"}));
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral("-journal")));
    }
}
