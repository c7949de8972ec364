// Work waiting together on a database handle shares one commit: every future tells the truth about
// its writes, a failing piece rolls back alone, and the live queries keep up with a queue that
// never empties.
#include "store/sql/database.h"
#include "store/sql/sql_error.h"
#include "support/temp_dir.h"
#include "wait_for.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QSemaphore>

#include <atomic>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock the test moves: work on the database's thread advances it.
struct TestClock {
    std::atomic<qint64> ms{3600 * 1000};
    Clock::time_point now() const { return Clock::time_point(std::chrono::milliseconds(ms.load())); }
};

class GroupCommitTest : public TempDirTest {
protected:
    std::unique_ptr<Database> open(const QString& extraSetup = {}) {
        Database::Options options;
        options.path = path(QStringLiteral("group.sqlite"));
        options.liveQueryInterval = std::chrono::milliseconds(50);
        options.liveQueryMaxDelay = std::chrono::milliseconds(250);
        options.clock = [this] { return clock.now(); };
        options.onOpen = [extraSetup](SqlConnection& c) {
            c.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v INTEGER)"));
            c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS parent (id INTEGER PRIMARY KEY)"));
            // A child row without its parent is refused only by the commit.
            c.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS child (id INTEGER PRIMARY KEY, parent INTEGER "
                               "REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)"));
            if (!extraSetup.isEmpty()) c.exec(extraSetup);
        };
        auto db = std::make_unique<Database>(std::move(options));
        db->runSync([](SqlConnection&) {});
        return db;
    }

    // Holds the database's thread until release(), so that the work queued meanwhile waits together.
    void hold(Database& db) {
        db.runAlone([this](SqlConnection&) { gate.acquire(); });
    }
    void release() { gate.release(); }

    // What a fresh connection finds in the file.
    QList<qlonglong> stored(const QString& table = QStringLiteral("t"), const QString& column = QStringLiteral("v")) {
        SqlConnection reader(path(QStringLiteral("group.sqlite")));
        QList<qlonglong> out;
        for (const SqlRow& row : reader.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(column, table)))
            out.append(row.value(column).toLongLong());
        return out;
    }

    static QFuture<void> insert(Database& db, qlonglong v) {
        return db.run([v](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v}); });
    }

    // The error text of a finished future, empty when it succeeded.
    template <class T>
    static QString errorOf(QFuture<T> future) {
        waitFor([&] { return future.isFinished(); });
        try {
            future.waitForFinished();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    TestClock clock;
    QSemaphore gate;
};

}  // namespace

TEST_F(GroupCommitTest, AFailedCommitFailsEveryWriterOfTheGroupAndTheNextGroupWorks) {
    auto db = open();
    hold(*db);
    auto count = [](SqlConnection& c) { return c.queryValue(QStringLiteral("SELECT count(*) FROM t")).toLongLong(); };
    QFuture<qlonglong> readerBefore = db->run(count);
    QFuture<void> first = insert(*db, 1);
    QFuture<void> orphan =
        db->run([](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO child (id, parent) VALUES (1, 99)")); });
    // This one saw the row of `first`, which the failed commit took away.
    QFuture<qlonglong> readerAfter = db->run(count);
    QFuture<void> statement =
        db->runStatement([](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO parent (id) VALUES (1)")); });
    release();

    // The pieces themselves ran well; the commit refused the group.
    EXPECT_TRUE(errorOf(first).contains(QStringLiteral("FOREIGN KEY"))) << errorOf(first).toStdString();
    EXPECT_TRUE(errorOf(orphan).contains(QStringLiteral("FOREIGN KEY")));
    EXPECT_TRUE(errorOf(readerAfter).contains(QStringLiteral("FOREIGN KEY")));
    EXPECT_TRUE(errorOf(statement).contains(QStringLiteral("FOREIGN KEY")));
    // A piece that read only committed rows is not touched by the group's fate.
    EXPECT_EQ(errorOf(readerBefore), QString());
    EXPECT_EQ(readerBefore.result(), 0);
    EXPECT_EQ(stored(), QList<qlonglong>());
    EXPECT_EQ(stored(QStringLiteral("child"), QStringLiteral("id")), QList<qlonglong>());
    EXPECT_EQ(stored(QStringLiteral("parent"), QStringLiteral("id")), QList<qlonglong>());

    EXPECT_EQ(errorOf(insert(*db, 2)), QString());
    EXPECT_EQ(stored(), QList<qlonglong>({2}));
}

TEST_F(GroupCommitTest, AFailingPieceFailsAloneAndKeepsWhatItWouldHaveKeptOnItsOwn) {
    auto db = open();
    hold(*db);
    QFuture<void> before = insert(*db, 1);
    // A transaction left by an exception rolls back whole.
    QFuture<void> failingTransaction = db->transaction([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
        throw std::runtime_error("кадр сломан");
    });
    // Without one, what completed before the failure stays, as it would have without the group.
    QFuture<void> failingSteps = db->run([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (v) VALUES (3)"));
        c.transaction([](SqlConnection& t) { t.exec(QStringLiteral("INSERT INTO t (v) VALUES (4)")); });
        c.transaction([](SqlConnection& t) {
            t.exec(QStringLiteral("INSERT INTO t (v) VALUES (5)"));
            throw std::runtime_error("шаг сломан");
        });
    });
    // The same without a savepoint of the piece's own keeps the same.
    QFuture<void> failingStepsAlone = db->runStatement([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (v) VALUES (10)"));
        c.transaction([](SqlConnection& t) { t.exec(QStringLiteral("INSERT INTO t (v) VALUES (11)")); });
        c.transaction([](SqlConnection& t) {
            t.exec(QStringLiteral("INSERT INTO t (v) VALUES (12)"));
            throw std::runtime_error("шаг сломан");
        });
        c.exec(QStringLiteral("INSERT INTO t (v) VALUES (13)"));
    });
    QFuture<void> failingStatementAlone = db->runStatement([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO t (v) VALUES (14)"));
        c.exec(QStringLiteral("INSERT INTO parent (id) VALUES (20), (20)"));
    });
    QFuture<void> broken = db->run([](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO nowhere VALUES (1)")); });
    // One statement goes without a savepoint: a failing one leaves none of its rows behind.
    auto statement = [&db](const QString& sql) { return db->runStatement([sql](SqlConnection& c) { c.exec(sql); }); };
    QFuture<void> parent = statement(QStringLiteral("INSERT INTO parent (id) VALUES (7)"));
    QFuture<void> clashing = statement(QStringLiteral("INSERT INTO parent (id) VALUES (8), (7), (9)"));
    QFuture<void> after = insert(*db, 6);
    release();

    EXPECT_EQ(errorOf(before), QString());
    EXPECT_EQ(errorOf(failingTransaction), QStringLiteral("кадр сломан"));
    EXPECT_EQ(errorOf(failingSteps), QStringLiteral("шаг сломан"));
    EXPECT_EQ(errorOf(failingStepsAlone), QStringLiteral("шаг сломан"));
    EXPECT_TRUE(errorOf(failingStatementAlone).contains(QStringLiteral("UNIQUE")))
        << errorOf(failingStatementAlone).toStdString();
    EXPECT_TRUE(errorOf(broken).contains(QStringLiteral("nowhere")));
    EXPECT_EQ(errorOf(parent), QString());
    EXPECT_TRUE(errorOf(clashing).contains(QStringLiteral("UNIQUE"))) << errorOf(clashing).toStdString();
    EXPECT_EQ(errorOf(after), QString());
    EXPECT_EQ(stored(), QList<qlonglong>({1, 3, 4, 6, 10, 11, 14}));
    EXPECT_EQ(stored(QStringLiteral("parent"), QStringLiteral("id")), QList<qlonglong>({7}));
}

TEST_F(GroupCommitTest, AFullDiskLeavesEveryFutureTellingTheTruth) {
    auto db = open();
    // Room for a few more pages only: the large row does not fit.
    const qlonglong pages =
        db->runSync([](SqlConnection& c) { return c.queryValue(QStringLiteral("PRAGMA page_count")).toLongLong(); });
    db->runSync([pages](SqlConnection& c) { c.query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 4)); });
    hold(*db);
    QList<QFuture<void>> writes;
    writes.append(insert(*db, 1));
    writes.append(db->run(
        [](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QByteArray(200000, 'x')}); }));
    writes.append(insert(*db, 3));
    release();

    QStringList errors;
    for (const QFuture<void>& w : writes) errors.append(errorOf(w));
    EXPECT_FALSE(errors[1].isEmpty());
    // Whatever SQLite kept of the transaction: a write reported as stored is in the file, a
    // write reported as failed is not.
    const QList<qlonglong> inFile = stored();
    EXPECT_EQ(inFile.contains(1), errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_EQ(inFile.contains(3), errors[2].isEmpty()) << errors[2].toStdString();
    EXPECT_EQ(inFile.size(), int(errors[0].isEmpty()) + int(errors[2].isEmpty()));

    // The handle goes on once the disk has room.
    db->runSync([](SqlConnection& c) { c.query(QStringLiteral("PRAGMA max_page_count = 1000000")); });
    EXPECT_EQ(errorOf(insert(*db, 5)), QString());
    EXPECT_TRUE(stored().contains(5));
}

TEST_F(GroupCommitTest, WritesWaitingTogetherShareOneCommit) {
    auto db = open();
    std::atomic<int> commits{0};
    // Alone: no group of its own commits after the counter was reset.
    db->runAlone([&commits](SqlConnection& c) {
          sqlite3_commit_hook(
              c.handle(),
              [](void* counter) {
                  static_cast<std::atomic<int>*>(counter)->fetch_add(1);
                  return 0;
              },
              &commits);
      }).waitForFinished();
    commits = 0;
    hold(*db);
    QList<QFuture<void>> writes;
    for (int v = 0; v < 50; ++v) writes.append(insert(*db, v));
    release();
    for (const QFuture<void>& w : writes) EXPECT_EQ(errorOf(w), QString());
    EXPECT_EQ(commits.load(), 1);
    EXPECT_EQ(stored().size(), 50);
}

TEST_F(GroupCommitTest, LiveQueriesFollowAQueueThatNeverEmpties) {
    auto db = open();
    QObject context;
    QList<qlonglong> seen;
    // The fake time of every run of the watched query.
    auto runTimes = std::make_shared<QList<qint64>>();
    auto query = db->watch(
        {},
        [this, runTimes](SqlConnection& c) {
            runTimes->append(clock.ms.load());
            return c.queryValue(QStringLiteral("SELECT count(*) FROM t")).toLongLong();
        },
        &context, [&seen](const qlonglong& count) { seen.append(count); });
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));

    // 200 writes queued at once, each taking 10 ms of the test's clock: 2 s of continuous writing.
    constexpr int writes = 200;
    hold(*db);
    QFuture<void> last;
    const qint64 startMs = clock.ms.load();
    for (int v = 0; v < writes; ++v) {
        last = db->run([this, v](SqlConnection& c) {
            clock.ms.fetch_add(10);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v});
        });
    }
    release();
    ASSERT_EQ(errorOf(last), QString());
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty() && seen.last() == writes; }));

    // The screens saw the table grow while the queue was still full, never more than 250 ms apart.
    QList<qint64> during;
    for (qint64 t : *runTimes) {
        if (t > startMs) during.append(t);
    }
    ASSERT_FALSE(during.isEmpty());
    EXPECT_LE(during.first() - startMs, 250);
    for (qsizetype i = 1; i < during.size(); ++i) EXPECT_LE(during[i] - during[i - 1], 250) << i;
    EXPECT_GE(seen.size(), 5);
    // Coalesced: far fewer runs than writes.
    EXPECT_LE(during.size(), writes / 4);
}
