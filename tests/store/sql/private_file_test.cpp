// Database files and exports hold keys and passwords: only their owner may read them, and SQLite's
// journal files next to a database keep that.
#include "store/sql/private_file.h"
#include "store/sql/sql_connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include "open_record/open_record.h"

#include <sys/stat.h>

namespace {

// The permission bits of a file, or -1 when it is not there.
int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

// Files are made as a careless default would make them: readable by everyone.
class OpenUmask {
public:
    OpenUmask() : _old(::umask(022)) {}
    ~OpenUmask() { ::umask(_old); }

private:
    mode_t _old;
};

}  // namespace

TEST(PrivateFiles, DatabasesAndTheirJournalsAreTheOwnersOnly) {
    OpenUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("node.sqlite"));
    {
        SqlConnection db(path);
        EXPECT_EQ(modeOf(path), 0600);
        db.exec(QStringLiteral("CREATE TABLE secrets (key TEXT)"));
        // A rollback journal exists while a write transaction runs.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        db.exec(QStringLiteral("INSERT INTO secrets VALUES ('psk')"));
        const int journal = modeOf(path + QStringLiteral("-journal"));
        db.exec(QStringLiteral("COMMIT"));
        if (journal != -1) {
            EXPECT_EQ(journal, 0600);
        }
        // Write-ahead logging keeps its two files while the connection is open.
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("INSERT INTO secrets VALUES ('password')"));
        EXPECT_EQ(modeOf(path + QStringLiteral("-wal")), 0600);
        EXPECT_EQ(modeOf(path + QStringLiteral("-shm")), 0600);
    }
    // A database file made readable by others (an earlier version) is closed again on opening.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    { SqlConnection db(path); }
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(PrivateFiles, WrittenAndCreatedFilesAreTheOwnersOnly) {
    OpenUmask umask;
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("keys.json"));
    EXPECT_EQ(privatefile::write(backup, "{\"keys\":[]}"), QString());
    EXPECT_EQ(modeOf(backup), 0600);
    // Written again over a file that others could read: the new one is private.
    ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0644), 0);
    EXPECT_EQ(privatefile::write(backup, "{}"), QString());
    EXPECT_EQ(modeOf(backup), 0600);
    QFile written(backup);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("{}"));

    const QString empty = dir.filePath(QStringLiteral("copy.sqlite"));
    EXPECT_TRUE(privatefile::create(empty));
    EXPECT_EQ(modeOf(empty), 0600);
    EXPECT_TRUE(privatefile::create(empty));  // already there
    EXPECT_FALSE(privatefile::write(dir.filePath(QStringLiteral("no/such/folder/file")), "x").isEmpty());
}

// Whatever the umask, no file that a private write creates on its way (its temporary file
// included) is ever made with any right for others: a mode narrowed after the creation leaves a
// moment in which another user may open the file and keep reading it.
TEST(PrivateFiles, NoFileOnTheWayIsEverCreatedOpenToOthers) {
    const mode_t old = ::umask(0);
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("keys.json"));
    const QList<QByteArray> contents{"{\"keys\":[]}", "{}"};  // made, then replaced
    for (const QByteArray& content : contents) {
        open_record_start(QFile::encodeName(dir.path()).constData());
        const QString failure = privatefile::write(backup, content);
        open_record_stop();
        EXPECT_EQ(failure, QString());
        ASSERT_GE(open_record_count(), 1) << "no creation seen";
        for (int i = 0; i < open_record_count(); ++i)
            EXPECT_EQ(open_record_mode(i) & 077u, 0u)
                << "creation " << i << " mode " << std::oct << open_record_mode(i);
        EXPECT_EQ(modeOf(backup), 0600);
    }
    ::umask(old);
    QFile written(backup);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("{}"));
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keys.json")});
}
// A link where a private file should be is never written through, and the mode of the file it
// points to is never changed: create, restrictToOwner and append refuse it, write replaces the link
// by a file of its own. A folder at the path is refused as well.
TEST(PrivateFiles, LinksAreNeverWrittenThrough) {
    OpenUmask umask;
    QTemporaryDir dir;
    const QString theirs = dir.filePath(QStringLiteral("their_file.txt"));
    const QByteArray content(180, 'u');
    struct Case {
        const char* name;
        std::function<bool(const QString&)> call;  // whether it says it succeeded
        bool succeeds;
    };
    const Case cases[] = {
        {"create", [](const QString& path) { return privatefile::create(path); }, false},
        {"restrictToOwner", [](const QString& path) { return privatefile::restrictToOwner(path); }, false},
        {"append", [](const QString& path) { return privatefile::append(path, "journal line\n").isEmpty(); }, false},
        {"write", [](const QString& path) { return privatefile::write(path, "export").isEmpty(); }, true},
    };
    for (const Case& c : cases) {
        QFile::remove(theirs);
        {
            QFile file(theirs);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
        const QString link = dir.filePath(QStringLiteral("journal.log"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(theirs, link));
        EXPECT_EQ(privatefile::kindOf(link), privatefile::Kind::link);

        EXPECT_EQ(c.call(link), c.succeeds) << c.name;
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content) << c.name;
        EXPECT_EQ(modeOf(theirs), 0666) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(privatefile::kindOf(link), privatefile::Kind::regular) << c.name;
            EXPECT_EQ(modeOf(link), 0600) << c.name;
        } else {
            EXPECT_EQ(privatefile::kindOf(link), privatefile::Kind::link) << c.name;
        }

        const QString folder = dir.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(privatefile::kindOf(folder), privatefile::Kind::other);
        if (!c.succeeds) {
            EXPECT_FALSE(c.call(folder)) << c.name;
        }
    }
}

TEST(PrivateFiles, AppendMakesAnOwnerOnlyFileAndClosesAnOpenOne) {
    OpenUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.log"));
    EXPECT_EQ(privatefile::append(path, "one\n"), QString());
    EXPECT_EQ(modeOf(path), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    EXPECT_EQ(privatefile::append(path, "two\n"), QString());
    EXPECT_EQ(modeOf(path), 0600);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one\ntwo\n"));
}
#endif
