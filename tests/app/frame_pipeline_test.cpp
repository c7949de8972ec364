// The frame pipeline on its own: the order of frames around a node-database switch, failures
// that must not stop it, and the grouping of back-to-back frames under one commit.
#include "app/frame_pipeline.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <stdexcept>

using durazodaze::FromRadio;

namespace {

bool waitFor(const std::function<bool()>& done, int guardMs = 10000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spin(int ms = 50) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

FromRadio packet(quint32 id) {
    FromRadio frame;
    frame.mutable_packet()->set_id(id);
    return frame;
}

FromRadio myInfo(quint32 nodeNum) {
    FromRadio frame;
    frame.mutable_my_info()->set_my_node_num(nodeNum);
    return frame;
}

// What identifies a frame in the records: the packet id, or 1000000 + the own node number.
quint32 frameId(const FromRadio& frame) {
    return frame.has_my_info() ? 1000000 + frame.my_info().my_node_num() : frame.packet().id();
}

QFuture<void> failed(const char* text) {
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(text)));
    promise.finish();
    return promise.future();
}

struct Routed {
    QString db;
    quint32 frame = 0;
    bool held = false;       // the frame ran inside a held transaction
    qint64 committed = 0;    // rows another connection saw when the frame came
    bool operator==(const Routed&) const = default;
};

struct Failure {
    QString error;
    std::optional<quint32> frame;
    bool operator==(const Failure&) const = default;
};

// Two node databases "A" and "B" (files with one table t), the pipeline in front of them, and
// records of every routed frame and every reported failure.
class FramePipelineTest : public TempDirTest {
public:
    void SetUp() override {
        a = open("a.sqlite");
        b = open("b.sqlite");
        current = a.get();
    }

    std::unique_ptr<AppDatabase> open(const QString& name) {
        Database::Options options;
        options.path = path(name);
        auto db = std::make_unique<AppDatabase>(std::make_unique<Database>(options));
        db->runSync([](SqlConnection& c) { c.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")); });
        return db;
    }

    QString nameOf(AppDatabase& db) const { return &db == a.get() ? QStringLiteral("A") : QStringLiteral("B"); }

    qint64 committedRows(AppDatabase& db) {
        SqlConnection reader(db.path());
        return reader.queryValue(QStringLiteral("SELECT count(*) FROM t")).toLongLong();
    }

    // Default routing: the frame's id becomes a row of t, written the way the packet router
    // writes (a transaction per frame).
    QFuture<void> store(AppDatabase& db, const FromRadio& frame) {
        return db.run([id = frameId(frame)](SqlConnection& c) {
            c.transaction([id](SqlConnection& t) { t.exec(QStringLiteral("INSERT INTO t (id) VALUES (?)"), {id}); });
        });
    }

    void make(int maxGroup = 200) {
        FramePipeline::Options options;
        options.switchNodeDb = [this](quint32 nodeNum) {
            switches.append(nodeNum);
            if (switchHook)
                return switchHook(nodeNum);
            current = b.get();
            return QtFuture::makeReadyFuture();
        };
        options.database = [this]() -> AppDatabase& {
            if (databaseFails)
                throw std::runtime_error("нет базы");
            return *current;
        };
        options.route = [this](AppDatabase& db, const FromRadio& frame) {
            const bool held = db.runSync([](SqlConnection& c) { return c.holdsTransaction(); });
            routed.append(Routed{nameOf(db), frameId(frame), held, committedRows(db)});
            if (routeHook)
                return routeHook(db, frame);
            return store(db, frame);
        };
        options.onFailure = [this](const QString& error, const std::optional<FromRadio>& frame) {
            failures.append(Failure{error, frame ? std::optional<quint32>(frameId(*frame)) : std::nullopt});
        };
        options.maxGroup = maxGroup;
        pipeline = std::make_unique<FramePipeline>(std::move(options));
    }

    bool waitIdle() {
        return waitFor([this] { return pipeline->isIdle(); });
    }

    QList<quint32> framesRouted() const {
        QList<quint32> ids;
        for (const Routed& r : routed)
            ids.append(r.frame);
        return ids;
    }

    std::unique_ptr<AppDatabase> a;
    std::unique_ptr<AppDatabase> b;
    AppDatabase* current = nullptr;
    bool databaseFails = false;
    std::function<QFuture<void>(quint32)> switchHook;
    std::function<QFuture<void>(AppDatabase&, const FromRadio&)> routeHook;
    std::unique_ptr<FramePipeline> pipeline;
    QList<Routed> routed;
    QList<quint32> switches;
    QList<Failure> failures;
};

}  // namespace

TEST_F(FramePipelineTest, FramesArrivingDuringASwitchWaitAndLandOnTheNewDatabaseInOrder) {
    auto pending = std::make_shared<QPromise<void>>();
    switchHook = [pending](quint32) {
        pending->start();
        return pending->future();
    };
    make();
    pipeline->push(packet(1));
    pipeline->push(myInfo(7));
    pipeline->push(packet(2));
    ASSERT_TRUE(waitFor([this] { return switches.size() == 1; }));
    spin();
    // Nothing after the switching frame is taken while the switch runs.
    EXPECT_EQ(framesRouted(), QList<quint32>({1}));
    pipeline->push(packet(3));
    spin();
    EXPECT_EQ(framesRouted(), QList<quint32>({1}));
    EXPECT_EQ(switches, QList<quint32>({7}));

    current = b.get();
    pending->finish();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(routed.size(), 4);
    EXPECT_EQ(framesRouted(), QList<quint32>({1, 1000007, 2, 3}));
    EXPECT_EQ(routed[0].db, "A");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(routed[i].db, "B") << i;
    EXPECT_EQ(committedRows(*a), 1);
    EXPECT_EQ(committedRows(*b), 3);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(FramePipelineTest, AFailingFrameIsReportedAndTheNextOneHandled) {
    struct Case {
        const char* name;
        std::function<void(FramePipelineTest&)> arrange;
        QList<quint32> routed;  // frames that reached the router
        QList<quint32> stored;  // rows in A afterwards, besides frames 1 and 3
    };
    const QList<Case> cases = {
        {"router future fails",
         [](FramePipelineTest& t) {
             t.routeHook = [&t](AppDatabase& db, const FromRadio& frame) {
                 return frameId(frame) == 2 ? failed("кадр сломан") : t.store(db, frame);
             };
         },
         {1, 2, 3},
         {}},
        {"router throws before it starts",
         [](FramePipelineTest& t) {
             t.routeHook = [&t](AppDatabase& db, const FromRadio& frame) -> QFuture<void> {
                 if (frameId(frame) == 2)
                     throw std::runtime_error("кадр сломан");
                 return t.store(db, frame);
             };
         },
         {1, 2, 3},
         {}},
        {"writes before the failing step stay",
         [](FramePipelineTest& t) {
             t.routeHook = [&t](AppDatabase& db, const FromRadio& frame) {
                 if (frameId(frame) != 2)
                     return t.store(db, frame);
                 return db.run([](SqlConnection& c) {
                     c.exec(QStringLiteral("INSERT INTO t (id) VALUES (20)"));
                     c.transaction([](SqlConnection& inner) {
                         inner.exec(QStringLiteral("INSERT INTO t (id) VALUES (21)"));
                         throw std::runtime_error("кадр сломан");
                     });
                 });
             };
         },
         {1, 2, 3},
         {20}},
        {"switch fails",
         [](FramePipelineTest& t) {
             t.switchHook = [](quint32) { return failed("кадр сломан"); };
         },
         {1, 3},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->runSync([](SqlConnection& conn) { conn.exec(QStringLiteral("DELETE FROM t")); });
        routed.clear();
        failures.clear();
        switchHook = {};
        routeHook = {};
        c.arrange(*this);
        make();
        const FromRadio second = c.name == QStringLiteral("switch fails") ? myInfo(2) : packet(2);
        const quint32 secondId = frameId(second);
        pipeline->push(packet(1));
        pipeline->push(second);
        pipeline->push(packet(3));
        ASSERT_TRUE(waitIdle());
        QList<quint32> expectedRouted = c.routed;
        if (second.has_my_info())
            expectedRouted = {1, 3};
        EXPECT_EQ(framesRouted(), expectedRouted);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0].error, "кадр сломан");
        EXPECT_EQ(failures[0].frame, std::optional<quint32>(secondId));
        const QList<SqlRow> rows =
            a->runSync([](SqlConnection& conn) { return conn.query(QStringLiteral("SELECT id FROM t ORDER BY id")); });
        QList<qint64> ids;
        for (const SqlRow& row : rows)
            ids.append(row.value(u"id").toLongLong());
        QList<qint64> expected{1, 3};
        for (quint32 extra : c.stored)
            expected.append(extra);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(FramePipelineTest, AFailingDatabaseLookupIsReportedAndTheNextFrameHandled) {
    make();
    databaseFails = true;
    pipeline->push(packet(1));
    ASSERT_TRUE(waitIdle());
    databaseFails = false;
    pipeline->push(packet(2));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(failures, QList<Failure>({Failure{"нет базы", 1}}));
    EXPECT_EQ(framesRouted(), QList<quint32>({2}));
}

TEST_F(FramePipelineTest, BackToBackFramesShareCommitsUpToTheGroupSize) {
    make(2);
    for (quint32 id = 1; id <= 5; ++id)
        pipeline->push(packet(id));
    ASSERT_TRUE(waitIdle());
    // Frames 1-2 and 3-4 are committed together; 5 comes alone.
    const QList<Routed> expected = {
        {"A", 1, true, 0}, {"A", 2, true, 0}, {"A", 3, true, 2}, {"A", 4, true, 2}, {"A", 5, false, 4},
    };
    EXPECT_EQ(routed, expected);
    EXPECT_EQ(committedRows(*a), 5);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_FALSE(a->runSync([](SqlConnection& c) { return c.holdsTransaction(); }));
}

TEST_F(FramePipelineTest, FramesThatComeOneByOneAreCommittedOneByOne) {
    make();
    for (quint32 id = 1; id <= 3; ++id) {
        pipeline->push(packet(id));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(committedRows(*a), qint64(id));
    }
    for (const Routed& r : routed)
        EXPECT_FALSE(r.held) << r.frame;
}

TEST_F(FramePipelineTest, ASwitchEndsTheGroupSoEveryDatabaseGetsItsOwnCommit) {
    make();
    pipeline->push(packet(1));
    pipeline->push(packet(2));
    pipeline->push(myInfo(9));
    pipeline->push(packet(3));
    pipeline->push(packet(4));
    ASSERT_TRUE(waitIdle());
    const QList<Routed> expected = {
        {"A", 1, true, 0}, {"A", 2, true, 0}, {"B", 1000009, true, 0}, {"B", 3, true, 0}, {"B", 4, true, 0},
    };
    EXPECT_EQ(routed, expected);
    EXPECT_EQ(committedRows(*a), 2);
    EXPECT_EQ(committedRows(*b), 3);
}

TEST_F(FramePipelineTest, GroupedWritesThatSqliteAbandonedAreReportedAndTheFramesGoOn) {
    // A frame whose error made SQLite roll the whole transaction back (here: by hand).
    routeHook = [this](AppDatabase& db, const FromRadio& frame) {
        if (frameId(frame) == 2)
            return db.run([](SqlConnection& c) { c.exec(QStringLiteral("ROLLBACK")); });
        return store(db, frame);
    };
    make();
    for (quint32 id = 1; id <= 3; ++id)
        pipeline->push(packet(id));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(framesRouted(), QList<quint32>({1, 2, 3}));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures[0].frame.has_value());
    // Frame 1 went with the abandoned transaction; frame 3 was written on its own.
    EXPECT_EQ(committedRows(*a), 1);
    EXPECT_EQ(a->runSync([](SqlConnection& c) { return c.queryValue(QStringLiteral("SELECT id FROM t")); }).toInt(), 3);

    // Later bursts are grouped again.
    routed.clear();
    pipeline->push(packet(4));
    pipeline->push(packet(5));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(routed[0].held);
    EXPECT_EQ(committedRows(*a), 3);
}

TEST_F(FramePipelineTest, CommitNowWritesTheOpenGroupAtOnce) {
    auto hold = std::make_shared<QPromise<void>>();
    routeHook = [this, hold](AppDatabase& db, const FromRadio& frame) {
        if (frameId(frame) != 2)
            return store(db, frame);
        hold->start();
        return hold->future();
    };
    make();
    for (quint32 id = 1; id <= 3; ++id)
        pipeline->push(packet(id));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 2; }));
    EXPECT_EQ(committedRows(*a), 0);
    pipeline->commitNow();
    EXPECT_EQ(committedRows(*a), 1);

    hold->finish();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(committedRows(*a), 2);
    EXPECT_TRUE(failures.isEmpty());
}
