/*
 * Exercises a SQLite handle that queues work, runs it in order on one thread and answers through
 * futures, and the live queries that run again after writes to the tables they read. Tests hand
 * lambdas to run, transaction or runSync, then wait with awaitResult for a future or with waitFor
 * for a condition. Watcher keeps deliveries apart from query runs, because a run whose result is
 * unchanged delivers nothing. Where timing matters, semaphores hold the worker at a known point
 * instead of relying on sleeps.
 */
#include "store/sql/database.h"
#include "support/temp_dir.h"
#include "wait_for.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

using Rows = QList<qlonglong>;

// Sorted by value, so comparisons do not depend on insertion order. Its signature lets it be
// passed directly as work, as in run(&values).
Rows values(SqlConnection& c) {
    Rows out;
    for (const SqlRow& row : c.query(QStringLiteral("SELECT v FROM t ORDER BY v")))
        out.append(row.value(u"v").toLongLong());
    return out;
}

class DatabaseTest : public TempDirTest {
protected:
    // The path is the same on each call within a test, so opening twice gives two handles on one
    // file. By default work runs on a worker thread, with no spacing between live query runs and
    // no clock supplied.
    std::unique_ptr<Database> open(Database::Thread thread = Database::Thread::worker,
                                   std::chrono::milliseconds interval = std::chrono::milliseconds(0),
                                   std::function<std::chrono::steady_clock::time_point()> clock = {}) {
        Database::Options options;
        options.path = path(QStringLiteral("test.sqlite"));
        options.thread = thread;
        options.liveQueryInterval = interval;
        options.clock = std::move(clock);
        options.onOpen = [](SqlConnection& c) {
            // The tests write row by row; waiting for the disk on every commit only slows them.
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            // A second handle on the same file runs this again, hence IF NOT EXISTS.
            c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v INTEGER)"));
            c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS other (x INTEGER)"));
        };
        return std::make_unique<Database>(std::move(options));
    }

    static void insert(SqlConnection& c, qlonglong v) { c.exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v}); }

    // A watch of the values of t, collecting every delivery.
    struct Watcher {
        QObject context;
        QList<Rows> results;
        // How often the query ran (the first run included), counted on the database's thread.
        std::atomic<int> runs{0};
        // Declared last so that it is destroyed first: the watch ends before the context, results
        // and counter its callbacks use.
        std::unique_ptr<LiveQuery> query;

        int runCount() const { return runs.load(); }
    };
    // Returns after the first delivery, so tests can take run and result counts from a settled
    // start. The Watcher lives on the heap because the callbacks hold its address, which must not
    // change when the pointer is returned.
    std::unique_ptr<Watcher> watchValues(Database& db) {
        auto w = std::make_unique<Watcher>();
        Watcher* raw = w.get();
        // No tables are named. A write to `other` still causes no run, so the watched tables
        // follow from what the query reads.
        w->query = db.watch(
            {},
            [raw](SqlConnection& c) {
                raw->runs.fetch_add(1);
                return values(c);
            },
            &w->context, [raw](const Rows& rows) { raw->results.append(rows); });
        EXPECT_TRUE(waitFor([&] { return !raw->results.isEmpty(); }));
        return w;
    }
};

}  // namespace

TEST_F(DatabaseTest, WorkRunsOnTheHandlesOwnThreadInArrivalOrder) {
    auto db = open();
    QThread* worker = awaitResult(db->run([](SqlConnection&) { return QThread::currentThread(); }));
    EXPECT_NE(worker, QThread::currentThread());
    QList<QFuture<void>> writes;
    for (int i = 0; i < 50; ++i) writes.append(db->run([i](SqlConnection& c) { insert(c, i); }));
    // Queued behind the 50 writes, so it must see 50 rows, and by then the writes must have
    // finished without being awaited.
    const QFuture<Rows> read = db->run(&values);
    EXPECT_EQ(awaitResult(read).size(), 50);
    for (auto& w : writes) EXPECT_TRUE(w.isFinished());
    EXPECT_EQ(awaitResult(db->run([](SqlConnection&) { return QThread::currentThread(); })), worker);
}

TEST_F(DatabaseTest, ResultsContinueOnTheContextsEventLoop) {
    auto db = open();
    QObject context;
    QThread* seenOn = nullptr;
    int seen = -1;
    // The work runs on the database's thread, the continuation on the thread of context. The value
    // handed over is the row count, 1, not the inserted 5; seen starts at -1 so that a delivered
    // result can be told from none.
    db->run([](SqlConnection& c) {
          insert(c, 5);
          return int(values(c).size());
      }).then(&context, [&](int n) {
        seenOn = QThread::currentThread();
        seen = n;
    });
    ASSERT_TRUE(waitFor([&] { return seen >= 0; }));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(seenOn, QThread::currentThread());
}

TEST_F(DatabaseTest, FailuresReachTheCallerWithTheirOwnType) {
    auto db = open();
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    QFuture<int> failing = db->run([](SqlConnection&) -> int { throw std::invalid_argument("bad row"); });
    EXPECT_THROW(awaitResult(failing), std::invalid_argument);
    QFuture<void> sqlFailure = db->run([](SqlConnection& c) { c.exec(QStringLiteral("SELECT * FROM missing")); });
    EXPECT_THROW(awaitResult(sqlFailure), SqlError);
    // The handle keeps working.
    EXPECT_NO_THROW(awaitResult(db->run([](SqlConnection& c) { insert(c, 1); })));
}

TEST_F(DatabaseTest, TransactionRollsBackOnFailureAndHoldsOtherWorkBack) {
    auto db = open();
    // Both inserts succeed before the throw, so an empty table afterwards shows that they were
    // rolled back.
    QFuture<void> failed = db->transaction([](SqlConnection& c) {
        insert(c, 1);
        insert(c, 2);
        throw std::runtime_error("half way");
    });
    EXPECT_THROW(awaitResult(failed), std::runtime_error);
    EXPECT_TRUE(awaitResult(db->run(&values)).isEmpty());

    // Work queued while a transaction runs sees it whole or not at all.
    QSemaphore inside, release;
    QFuture<void> tx = db->transaction([&](SqlConnection& c) {
        insert(c, 1);
        inside.release();
        release.acquire();
        insert(c, 2);
    });
    // Blocks until the first row is written, so the read below is queued while the transaction is
    // half done.
    inside.acquire();
    QFuture<Rows> read = db->run(&values);
    spinEventLoop(20);
    EXPECT_FALSE(read.isFinished());
    // Must come before awaiting the read, which is stuck behind the transaction until the worker
    // gets this permit.
    release.release();
    EXPECT_EQ(awaitResult(read), Rows({1, 2}));
    awaitResult(tx);
}

TEST_F(DatabaseTest, CallerModeRunsOnTheCallingThreadAtOnce) {
    auto db = open(Database::Thread::caller);
    QFuture<QThread*> here = db->run([](SqlConnection& c) {
        insert(c, 1);
        return QThread::currentThread();
    });
    // Checked without waiting: in this mode the work is done before run returns.
    ASSERT_TRUE(here.isFinished());
    EXPECT_EQ(here.result(), QThread::currentThread());
    EXPECT_EQ(db->runSync(&values), Rows({1}));
    EXPECT_THROW(db->runSync([](SqlConnection& c) { c.exec(QStringLiteral("bogus")); }), SqlError);
}

TEST_F(DatabaseTest, RunSyncInsideWorkRunsDirectly) {
    auto db = open();
    Database* raw = db.get();
    // The inner call is made from the worker itself. If it were queued, it would wait for the very
    // work that is waiting for it.
    const Rows rows = db->runSync([raw](SqlConnection& c) {
        insert(c, 3);
        return raw->runSync(&values);
    });
    EXPECT_EQ(rows, Rows({3}));
}

TEST_F(DatabaseTest, OpeningFailureReachesTheFirstCallerAndIsTriedAgain) {
    int attempts = 0;
    Database::Options options;
    options.path = path(QStringLiteral("db.sqlite"));
    // Set by hand, since open() installs its own onOpen. The first attempt throws and the second
    // passes, so attempts ends at 2.
    options.onOpen = [&attempts](SqlConnection&) {
        if (++attempts == 1) throw SqlError(QStringLiteral("first open fails"));
    };
    Database db(std::move(options));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("db.sqlite"))));  // opened by the first work
    EXPECT_THROW(awaitResult(db.run([](SqlConnection&) { return 1; })), SqlError);
    EXPECT_EQ(awaitResult(db.run([](SqlConnection&) { return 2; })), 2);
    EXPECT_EQ(attempts, 2);
}

TEST_F(DatabaseTest, ClosedHandleRefusesWork) {
    auto db = open();
    QFuture<void> queued = db->run([](SqlConnection& c) { insert(c, 1); });
    // Order matters here: work queued before close still runs, while work queued after it gets an
    // SqlError through its future.
    QFuture<void> closed = db->close();
    QFuture<int> late = db->run([](SqlConnection&) { return 1; });
    awaitResult(closed);
    EXPECT_TRUE(queued.isFinished());
    EXPECT_THROW(awaitResult(late), SqlError);
    EXPECT_TRUE(db->isClosed());

    // Closing again (the destructor does) finishes once the worker has ended, without touching
    // its state from this thread.
    for (int i = 0; i < 3; ++i) awaitResult(db->close());
    EXPECT_THROW(awaitResult(db->run([](SqlConnection&) { return 1; })), SqlError);
}

TEST_F(DatabaseTest, LiveQueryDeliversFirstResultAndChangesOnly) {
    auto db = open();
    auto w = watchValues(*db);
    EXPECT_EQ(w->results, QList<Rows>({Rows()}));

    awaitResult(db->run([](SqlConnection& c) { insert(c, 7); }));
    ASSERT_TRUE(waitFor([&] { return w->results.size() == 2; }));
    EXPECT_EQ(w->results.last(), Rows({7}));

    // A write to the table that leaves the result as it was re-runs the query but delivers nothing.
    const int runs = w->runCount();
    // Writes 7 over 7, which counts as a write although the values stay the same. The wait is on
    // the run count because no delivery will come.
    awaitResult(db->run([](SqlConnection& c) { c.exec(QStringLiteral("UPDATE t SET v = 7")); }));
    ASSERT_TRUE(waitFor([&] { return w->runCount() > runs; }));
    // A write to a table the query does not read does not re-run it.
    const int runsBefore = w->runCount();
    awaitResult(db->run([](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO other (x) VALUES (1)")); }));
    // A later write that changes the result proves the queue has moved past both.
    awaitResult(db->run([](SqlConnection& c) { c.exec(QStringLiteral("DELETE FROM t")); }));
    ASSERT_TRUE(waitFor([&] { return w->results.size() == 3; }));
    EXPECT_EQ(w->results.last(), Rows());
    // The single extra run belongs to the DELETE; the insert into `other` added none.
    EXPECT_EQ(w->runCount(), runsBefore + 1);
    EXPECT_EQ(w->query->deliveryCount(), 3);
}

TEST_F(DatabaseTest, LiveQueryReRunsOncePerBurst) {
    // A clock that stands still: however slow the machine, the burst is one group under one commit.
    const auto now = std::chrono::steady_clock::now();
    auto db = open(Database::Thread::worker, std::chrono::milliseconds(0), [now] { return now; });
    auto w = watchValues(*db);
    const int runs = w->runCount();

    // Hold the worker so that the whole burst is queued before any of it runs.
    QSemaphore started, release;
    db->run([&](SqlConnection&) {
        started.release();
        release.acquire();
    });
    started.acquire();
    QFuture<void> last;
    // Keeping the last future is enough, as work runs in arrival order.
    for (int i = 0; i < 500; ++i) last = db->run([i](SqlConnection& c) { insert(c, i); });
    release.release();
    awaitResult(last);
    ASSERT_TRUE(waitFor([&] { return !w->results.isEmpty() && w->results.last().size() == 500; }));
    // Leaves time for a surplus run or delivery to show up before the counts are checked.
    spinEventLoop();
    EXPECT_EQ(w->runCount(), runs + 1);
    EXPECT_EQ(w->results.size(), 2);
}

TEST_F(DatabaseTest, LiveQueryReRunsOfABusyHandleAreSpacedByTheInterval) {
    const auto interval = std::chrono::milliseconds(100);
    auto db = open(Database::Thread::worker, interval);
    auto w = watchValues(*db);
    const int runs = w->runCount();

    // One write at a time, each awaited before the next: the worker is idle between them.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) awaitResult(db->run([i](SqlConnection& c) { insert(c, i); }));
    const qint64 elapsed = clock.elapsed();
    // The last change always arrives.
    ASSERT_TRUE(waitFor([&] { return w->results.last().size() == 200; }));
    const int reRuns = w->runCount() - runs;
    EXPECT_GE(reRuns, 1);
    // The bound allows one run per full interval plus one at the start and one trailing after the
    // clock was read: 350 ms gives 2 + 3 = 5.
    EXPECT_LE(reRuns, 2 + int(elapsed / interval.count())) << "elapsed " << elapsed << " ms";
    // On a very slow machine the bound above could pass 200, so this still demands fewer runs than
    // writes.
    EXPECT_LT(reRuns, 200);
}

TEST_F(DatabaseTest, WritesThroughAnotherHandleDoNotReRunLiveQueries) {
    auto db = open();
    auto w = watchValues(*db);
    const int runs = w->runCount();
    auto second = open();
    awaitResult(second->run([](SqlConnection& c) { insert(c, 1); }));
    // A write on the watched handle to another table makes sure the worker went idle once.
    awaitResult(db->run([](SqlConnection& c) { c.exec(QStringLiteral("INSERT INTO other (x) VALUES (1)")); }));
    spinEventLoop();
    // The file now holds a row the watcher has not been told about: a handle reacts to its own
    // writes, not to those of another handle.
    EXPECT_EQ(w->runCount(), runs);
    EXPECT_EQ(w->results.size(), 1);
    // notifyTablesChanged announces what the handle did not see itself.
    awaitResult(db->run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("t")}); }));
    ASSERT_TRUE(waitFor([&] { return w->results.size() == 2; }));
    EXPECT_EQ(w->results.last(), Rows({1}));
}

TEST_F(DatabaseTest, LiveQueryErrorsReachTheListenerAndTheWatchGoesOn) {
    auto db = open();
    QObject context;
    int failures = 0;
    QList<qlonglong> counts;
    auto query = db->watch(
        {QStringLiteral("t")},
        [](SqlConnection& c) {
            const qlonglong n = c.queryValue(QStringLiteral("SELECT count(*) FROM t")).toLongLong();
            // Fails at exactly one row, so the three states give a delivery of 0, an error, and a
            // delivery of 2. The last one shows that the error did not end the watch.
            if (n == 1) throw SqlError(QStringLiteral("one row is an error here"));
            return n;
        },
        &context, [&](const qlonglong& n) { counts.append(n); }, [&](std::exception_ptr) { ++failures; });
    ASSERT_TRUE(waitFor([&] { return counts.size() == 1; }));
    awaitResult(db->run([](SqlConnection& c) { insert(c, 1); }));
    ASSERT_TRUE(waitFor([&] { return failures == 1; }));
    awaitResult(db->run([](SqlConnection& c) { insert(c, 2); }));
    ASSERT_TRUE(waitFor([&] { return counts.size() == 2; }));
    EXPECT_EQ(counts, QList<qlonglong>({0, 2}));
}

TEST_F(DatabaseTest, EndedWatchDeliversNothingMore) {
    auto db = open();
    auto w = watchValues(*db);
    // Destroying the query ends the watch, while context and results live on in w, so a stray
    // delivery would still be counted below.
    w->query.reset();
    awaitResult(db->run([](SqlConnection& c) { insert(c, 1); }));
    spinEventLoop();
    EXPECT_EQ(w->results.size(), 1);
}

TEST_F(DatabaseTest, CallerModeLiveQueriesFollowWrites) {
    auto db = open(Database::Thread::caller);
    auto w = watchValues(*db);
    for (int i = 0; i < 20; ++i) db->runSync([i](SqlConnection& c) { insert(c, i); });
    ASSERT_TRUE(waitFor([&] { return w->results.last().size() == 20; }));
    // The first run plus one for each of the 20 writes makes 21, so a write may cause at most one
    // run on average.
    EXPECT_LT(w->runCount(), 22);
}
