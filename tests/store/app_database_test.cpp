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
    void SetUp() override {
        _home = qgetenv("HOME");
        _config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", tempDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", tempDir.filePath(".config").toUtf8());
        ASSERT_TRUE(QDir().mkpath(documents()));
    }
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
    EXPECT_EQ(version, 14);
    EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(handle->runSync([](SqlConnection& c) {
        return c.queryValue(QStringLiteral("SELECT my_node_num FROM my_node")).toLongLong();
    }),
              305419896);
}

TEST_F(AppDatabaseTest, FileOfALaterVersionFailsEveryStatementAndStaysAsItWas) {
    const QString file = path(QStringLiteral("node_9.sqlite"));
    {
        SqlConnection c(file);
        c.exec(QStringLiteral("CREATE TABLE nodes (num INTEGER PRIMARY KEY)"));
        c.setUserVersion(15);
    }
    AppDatabase app;
    auto node = AppDatabase::forNode(9, &app);
    EXPECT_THROW(awaitResult(node->run([](SqlConnection& c) { return c.userVersion(); })), SqlError);
    EXPECT_THROW(awaitResult(node->run([](SqlConnection& c) { return c.userVersion(); })), SqlError);
    awaitResult(node->close());
    SqlConnection check(file);
    EXPECT_EQ(check.userVersion(), 15);
    EXPECT_EQ(check.queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 1);
}

namespace {

// The first bytes of a file (empty when there is none).
QByteArray headOf(const QString& file, qint64 bytes) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(bytes);
}

qint64 sizeOf(const QString& file) { return QFileInfo(file).size(); }

// `count` node rows named `name`, each carrying `blobBytes` of key bytes, written in one commit.
void writeNodes(AppDatabase& node, int count, const QString& name, int blobBytes = 0) {
    awaitResult(node.run([count, name, blobBytes](SqlConnection& c) {
        for (int i = 1; i <= count; ++i)
            c.exec(QStringLiteral("INSERT INTO nodes (num, long_name, public_key) VALUES (?1, ?2, ?3) "
                                  "ON CONFLICT (num) DO UPDATE SET long_name = ?2, public_key = ?3"),
                   {i, name, QByteArray(blobBytes, char(name.size()))});
    }));
}

}  // namespace

// A node database keeps its rollback journal between commits. Whatever moment the program stops
// at between them, the journal beside the file must read as finished: one that read as unfinished
// would be played back into the file by the next opening and undo committed rows.
TEST_F(AppDatabaseTest, NodeDatabaseJournalIsFinishedAfterEveryCommitAndLeavesWithTheConnection) {
    AppDatabase app;
    auto node = AppDatabase::forNode(7, &app);
    const QString file = path(QStringLiteral("node_7.sqlite"));
    const QString journal = file + QStringLiteral("-journal");
    writeNodes(*node, 300, QStringLiteral("first"));
    writeNodes(*node, 300, QStringLiteral("second"));

    // Between commits the kept journal is there (its pages of the second commit) with a cleared
    // header: SQLite takes a journal whose first byte is zero for a finished one.
    ASSERT_TRUE(QFileInfo::exists(journal));
    EXPECT_GT(sizeOf(journal), 0);
    EXPECT_EQ(headOf(journal, 28), QByteArray(28, '\0'));

    // The program stopping right now: the file and its journal, as they are, opened afresh.
    const QString copy = path(QStringLiteral("stopped.sqlite"));
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_TRUE(QFile::copy(journal, copy + QStringLiteral("-journal")));
    {
        SqlConnection reopened(copy);
        EXPECT_EQ(reopened.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE long_name = 'second'")).toInt(),
                  300);
    }
    // Another connection on the open file reads the committed rows too.
    {
        SqlConnection reader(file);
        EXPECT_EQ(reader.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE long_name = 'second'")).toInt(),
                  300);
    }

    // Closing takes the journal away: the folder holds the database alone again.
    awaitResult(node->close());
    EXPECT_FALSE(QFileInfo::exists(journal));
    SqlConnection after(file);
    EXPECT_EQ(after.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE long_name = 'second'")).toInt(), 300);
}

// A commit that changed more than the page cache holds (8 MiB) leaves no journal of that size
// behind: it is cut back to 8 MiB once the commit is done.
TEST_F(AppDatabaseTest, NodeDatabaseJournalIsCutBackAfterALargeCommit) {
    AppDatabase app;
    auto node = AppDatabase::forNode(8, &app);
    const QString journal = path(QStringLiteral("node_8.sqlite-journal"));
    constexpr int rows = 3000;
    constexpr int keyBytes = 4000;  // about a page a row: 3000 pages, 12 MiB
    writeNodes(*node, rows, QStringLiteral("a"), keyBytes);
    // Every page of those rows goes into the journal before the update changes it.
    writeNodes(*node, rows, QStringLiteral("bb"), keyBytes);
    EXPECT_LE(sizeOf(journal), 8 * 1024 * 1024);
    EXPECT_EQ(headOf(journal, 28), QByteArray(28, '\0'));
    EXPECT_EQ(awaitResult(node->run([](SqlConnection& c) {
                  return c.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE long_name = 'bb'")).toInt();
              })),
              rows);
}
