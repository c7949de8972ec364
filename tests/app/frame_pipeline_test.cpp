// The frame pipeline on its own: the order of frames around a node-database switch, failures
// that must not stop it, batches of back-to-back frames, reading paused against a flooding radio,
// and the durability of a row whose future resolved while a download streams in.
#include "app/frame_pipeline.h"
#include "core/proto/wire.h"
#include "core/transport/tcp_transport.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "store/tables/messages_table.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

using durazodaze::FromRadio;

namespace {

bool waitFor(const std::function<bool()>& done, int guardMs = 20000) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spin(int ms = 50) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

template <class T>
QFuture<T> failed(const char* text) {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(text)));
    promise.finish();
    return promise.future();
}

struct Routed {
    QString db;
    QList<quint32> frames;
    bool operator==(const Routed&) const = default;
};

struct Failure {
    QString error;
    std::optional<quint32> frame;
    bool operator==(const Failure&) const = default;
    friend void PrintTo(const Failure& f, std::ostream* out) {
        *out << f.error.toStdString() << " @" << (f.frame ? int(*f.frame) : -1);
    }
};

// Two node databases "A" and "B" (files with one table t), the pipeline in front of them, and
// records of every routed batch and every reported failure.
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

    // Default routing: every frame's id becomes a row of t, a savepoint per frame.
    static QFuture<QList<FrameFailure>> store(AppDatabase& db, const QList<FromRadio>& frames) {
        QList<quint32> ids;
        for (const FromRadio& frame : frames) ids.append(frameId(frame));
        return db.run([ids](SqlConnection& c) {
            for (quint32 id : ids)
                c.transaction(
                    [id](SqlConnection& t) { t.exec(QStringLiteral("INSERT INTO t (id) VALUES (?)"), {id}); });
            return QList<FrameFailure>();
        });
    }

    // The batch that starts with frame 1 is stored only once the returned promise finishes; every
    // other batch is stored at once.
    std::shared_ptr<QPromise<void>> holdFirstBatch() {
        auto hold = std::make_shared<QPromise<void>>();
        hold->start();
        routeHook = [hold](AppDatabase& db, const QList<FromRadio>& frames) {
            if (frameId(frames.first()) != 1) return store(db, frames);
            return hold->future().then([&db, frames] { return store(db, frames); }).unwrap();
        };
        return hold;
    }

    // No frames in flight unless given: a batch goes to the router once the one before it is stored.
    void make(int maxGroup = 1000, int pauseAbove = 2000, int resumeBelow = 500, int framesInFlight = 0) {
        FramePipeline::Options options;
        options.switchNodeDb = [this](quint32 nodeNum) {
            switches.append(nodeNum);
            if (switchHook) return switchHook(nodeNum);
            current = b.get();
            return QtFuture::makeReadyFuture();
        };
        options.database = [this]() -> AppDatabase& {
            ++lookups;
            if (databaseFails) throw std::runtime_error("нет базы");
            return *current;
        };
        options.route = [this](AppDatabase& db, const QList<FromRadio>& frames) {
            QList<quint32> ids;
            for (const FromRadio& frame : frames) ids.append(frameId(frame));
            routed.append(Routed{nameOf(db), ids});
            if (routeHook) return routeHook(db, frames);
            return store(db, frames);
        };
        options.onFailure = [this](const QString& error, const std::optional<FromRadio>& frame) {
            failures.append(Failure{error, frame ? std::optional<quint32>(frameId(*frame)) : std::nullopt});
        };
        options.maxGroup = maxGroup;
        options.pauseAbove = pauseAbove;
        options.resumeBelow = resumeBelow;
        options.framesInFlight = framesInFlight;
        options.retryDelay = std::chrono::milliseconds(20);
        options.holdAbove = holdAbove;
        pipeline = std::make_unique<FramePipeline>(std::move(options));
    }

    bool waitIdle() {
        return waitFor([this] { return pipeline->isIdle(); });
    }

    QList<quint32> framesRouted() const {
        QList<quint32> ids;
        for (const Routed& r : routed) ids.append(r.frames);
        return ids;
    }

    QList<qint64> rowsOf(AppDatabase& db) {
        QList<qint64> ids;
        for (const SqlRow& row :
             db.runSync([](SqlConnection& c) { return c.query(QStringLiteral("SELECT id FROM t ORDER BY id")); }))
            ids.append(row.value(u"id").toLongLong());
        return ids;
    }

    std::unique_ptr<AppDatabase> a;
    std::unique_ptr<AppDatabase> b;
    AppDatabase* current = nullptr;
    bool databaseFails = false;
    // The store fails while set (for the hooks that follow it).
    bool broken = false;
    int holdAbove = 20000;
    // How often a batch asked for the database (every batch handed over does, first).
    int lookups = 0;
    std::function<QFuture<void>(quint32)> switchHook;
    std::function<QFuture<QList<FrameFailure>>(AppDatabase&, const QList<FromRadio>&)> routeHook;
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
    // The switching frame starts the next batch, on the new database.
    EXPECT_EQ(routed, QList<Routed>({{"A", {1}}, {"B", {1000007, 2, 3}}}));
    EXPECT_EQ(committedRows(*a), 1);
    EXPECT_EQ(committedRows(*b), 3);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(FramePipelineTest, FailuresAreReportedPerFrameAndTheNextFramesGoOn) {
    struct Case {
        const char* name;
        std::function<void(FramePipelineTest&)> arrange;
        QList<Failure> failures;
        QList<qint64> stored;  // rows of A afterwards
    };
    const QList<Case> cases = {
        {"the router reports one frame",
         [](FramePipelineTest& t) {
             t.routeHook = [](AppDatabase& db, const QList<FromRadio>& frames) {
                 return store(db, frames).then([](QList<FrameFailure> f) {
                     f.append(FrameFailure{1, QStringLiteral("кадр сломан"), nullptr});
                     return f;
                 });
             };
         },
         {{"кадр сломан", 2}},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->runSync([](SqlConnection& conn) { conn.exec(QStringLiteral("DELETE FROM t")); });
        routed.clear();
        failures.clear();
        routeHook = {};
        c.arrange(*this);
        make();
        for (quint32 id = 1; id <= 3; ++id) pipeline->push(packet(id));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(rowsOf(*a), c.stored);

        // The pipeline goes on with the next frames.
        routeHook = {};
        failures.clear();
        pipeline->push(packet(10));
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_TRUE(rowsOf(*a).contains(10));
    }
}

// The store fails (a full disk, a database that cannot be opened, a switch that cannot be made):
// no frame is lost or reported as failed; the frames wait, in their order, the reason is told once,
// and once the store works again every frame lands, those that came meanwhile after them.
TEST_F(FramePipelineTest, FramesTheStoreCannotTakeAreKeptAndStoredWhenItWorksAgain) {
    struct Case {
        const char* name;
        std::function<void(FramePipelineTest&)> arrange;
        QString reason;
        QList<qint64> storedWhileBroken;  // at least these; frame 2 never
    };
    const QList<Case> cases = {
        {"the batch fails as a whole",
         [](FramePipelineTest& t) {
             t.routeHook = [&t](AppDatabase& db, const QList<FromRadio>& frames) {
                 if (t.broken) return failed<QList<FrameFailure>>("database or disk is full");
                 return store(db, frames);
             };
         },
         "database or disk is full",
         {}},
        {"the router throws before it starts",
         [](FramePipelineTest& t) {
             t.routeHook = [&t](AppDatabase& db, const QList<FromRadio>& frames) -> QFuture<QList<FrameFailure>> {
                 if (t.broken) throw std::runtime_error("file is not a database");
                 return store(db, frames);
             };
         },
         "file is not a database",
         {}},
        {"the database cannot be found", [](FramePipelineTest& t) { t.databaseFails = true; }, "нет базы", {}},
        {"one frame fails with a full disk, the others are stored",
         [](FramePipelineTest& t) {
             // Frame 2 does not fit; the others of its batch do.
             t.routeHook = [&t](AppDatabase& db, const QList<FromRadio>& frames) {
                 QList<FromRadio> others;
                 qsizetype failedAt = -1;
                 for (qsizetype i = 0; i < frames.size(); ++i) {
                     if (t.broken && frameId(frames.at(i)) == 2)
                         failedAt = i;
                     else
                         others.append(frames.at(i));
                 }
                 if (failedAt < 0) return store(db, frames);
                 return store(db, others).then([failedAt](QList<FrameFailure> f) {
                     f.append(FrameFailure{failedAt, QStringLiteral("database or disk is full"),
                                           std::make_exception_ptr(SqlError("database or disk is full", 13))});
                     return f;
                 });
             };
         },
         // Told in the user's words, the database's sentence.
         "На диске не осталось места.",
         {1, 3}},
        {"the switch cannot be made",
         [](FramePipelineTest& t) {
             t.switchHook = [&t](quint32) {
                 if (t.broken) return failed<void>("db.nodes: database or disk is full");
                 t.current = t.b.get();
                 return QtFuture::makeReadyFuture();
             };
         },
         "db.nodes: database or disk is full",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->runSync([](SqlConnection& conn) { conn.exec(QStringLiteral("DELETE FROM t")); });
        routed.clear();
        failures.clear();
        routeHook = {};
        switchHook = {};
        databaseFails = false;
        broken = true;
        c.arrange(*this);
        make();
        QStringList told;
        int recovered = 0;
        QObject::connect(pipeline.get(), &FramePipeline::storeFailed, [&told](const QString& e) { told << e; });
        QObject::connect(pipeline.get(), &FramePipeline::storeRecovered, [&recovered] { ++recovered; });
        const bool switching = QString(c.name).contains("switch");
        if (switching) pipeline->push(myInfo(7));
        for (quint32 id = 1; id <= 3; ++id) pipeline->push(packet(id));
        ASSERT_TRUE(waitFor([&told] { return !told.isEmpty(); }));
        // Tried again and again while it fails, told once.
        const qsizetype tries = lookups + switches.size();
        ASSERT_TRUE(waitFor([&] { return lookups + switches.size() >= tries + 2; }));
        pipeline->push(packet(4));
        spin(100);
        EXPECT_EQ(told, QStringList{c.reason});
        EXPECT_EQ(pipeline->storeError(), c.reason);
        EXPECT_FALSE(pipeline->isIdle());
        EXPECT_TRUE(failures.isEmpty());
        const QList<qint64> rows = rowsOf(*a);
        EXPECT_FALSE(rows.contains(2));
        if (c.storedWhileBroken.isEmpty()) EXPECT_EQ(rows, QList<qint64>());
        for (qint64 id : c.storedWhileBroken) EXPECT_TRUE(rows.contains(id)) << id;

        broken = false;
        databaseFails = false;
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(recovered, 1);
        EXPECT_EQ(pipeline->storeError(), QString());
        if (switching) {
            EXPECT_EQ(rowsOf(*b), QList<qint64>({1, 2, 3, 4, 1000007}));
            EXPECT_EQ(rowsOf(*a), QList<qint64>());
            current = a.get();
            b->runSync([](SqlConnection& conn) { conn.exec(QStringLiteral("DELETE FROM t")); });
        } else {
            EXPECT_EQ(rowsOf(*a), QList<qint64>({1, 2, 3, 4}));
        }
    }
}

// While the store fails, frames are kept up to their limit before reading pauses; a slow store
// that works pauses it at its own, lower mark.
TEST_F(FramePipelineTest, WhileTheStoreFailsFramesAreKeptUpToTheirLimit) {
    broken = true;
    routeHook = [this](AppDatabase& db, const QList<FromRadio>& frames) {
        if (broken) return failed<QList<FrameFailure>>("database or disk is full");
        return store(db, frames);
    };
    holdAbove = 50;
    make(1000, 10, 5);
    QList<bool> pauses;
    QObject::connect(pipeline.get(), &FramePipeline::readingPaused, [&pauses](bool p) { pauses << p; });
    pipeline->push(packet(1));
    ASSERT_TRUE(waitFor([this] { return !pipeline->storeError().isEmpty(); }));
    for (quint32 id = 2; id <= 50; ++id) pipeline->push(packet(id));
    EXPECT_FALSE(pipeline->isReadingPaused());
    pipeline->push(packet(51));
    EXPECT_TRUE(pipeline->isReadingPaused());
    broken = false;
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(pipeline->isReadingPaused());
    EXPECT_EQ(pauses, QList<bool>({true, false}));
    EXPECT_EQ(committedRows(*a), 51);
}

TEST_F(FramePipelineTest, BackToBackFramesGoTogetherUpToTheBatchSize) {
    make(2);
    for (quint32 id = 1; id <= 5; ++id) pipeline->push(packet(id));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(routed, QList<Routed>({{"A", {1, 2}}, {"A", {3, 4}}, {"A", {5}}}));
    EXPECT_EQ(committedRows(*a), 5);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(FramePipelineTest, FramesThatComeOneByOneAreStoredOneByOne) {
    make();
    for (quint32 id = 1; id <= 3; ++id) {
        pipeline->push(packet(id));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(committedRows(*a), qint64(id));
    }
    EXPECT_EQ(routed.size(), 3);
}

TEST_F(FramePipelineTest, FramesArrivingWhileABatchIsStoredFormTheNextBatch) {
    const auto hold = holdFirstBatch();
    make();
    pipeline->push(packet(1));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 1; }));
    for (quint32 id = 2; id <= 4; ++id) pipeline->push(packet(id));
    spin();
    EXPECT_EQ(pipeline->waiting(), 3);
    hold->finish();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(routed, QList<Routed>({{"A", {1}}, {"A", {2, 3, 4}}}));
}

// With frames in flight the frames that arrive while a batch is stored go to the database at once,
// while fewer than the limit are in flight; the rest wait. Every frame lands once, in order.
TEST_F(FramePipelineTest, BatchesInFlightGoToTheDatabaseWithoutWaitingUpToTheLimit) {
    const auto hold = holdFirstBatch();
    make(1000, 2000, 500, 4);
    pipeline->push(packet(1));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 1; }));
    pipeline->push(packet(2));
    pipeline->push(packet(3));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 2; }));
    pipeline->push(packet(4));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 3; }));
    // The frames after the held batch are stored already; the held batch and the two after it are
    // the four frames in flight (a batch counts until the ones before it are stored), so the next
    // frames wait.
    EXPECT_TRUE(waitFor([this] { return committedRows(*a) == 3; }));
    pipeline->push(packet(5));
    pipeline->push(packet(6));
    spin();
    EXPECT_EQ(routed.size(), 3);
    EXPECT_EQ(pipeline->waiting(), 2);
    EXPECT_FALSE(pipeline->isIdle());
    EXPECT_TRUE(failures.isEmpty());

    hold->finish();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(routed, QList<Routed>({{"A", {1}}, {"A", {2, 3}}, {"A", {4}}, {"A", {5, 6}}}));
    EXPECT_EQ(rowsOf(*a), QList<qint64>({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(failures.isEmpty());
}

// Without a limit of its own the pipeline keeps up to 6000 frames in flight: a flood of texts
// reaches the database fast enough to fill a group commit's whole time, so its time ends a group.
TEST_F(FramePipelineTest, ByDefaultUpTo6000FramesAreInFlight) {
    struct Case {
        int maxGroup;
        int frames;
        int routedWhileHeld;  // batches handed over while the first one is not stored
    };
    const Case cases[] = {
        {1000, 7000, 6},  // six batches make the 6000 frames; the seventh waits
        {1000, 5500, 6},  // below the limit, every frame is handed over
        {2500, 7000, 3},  // a batch handed over below the limit may pass it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxGroup);
        a = open(QStringLiteral("a%1-%2.sqlite").arg(c.maxGroup).arg(c.frames));
        current = a.get();
        routed.clear();
        const auto hold = holdFirstBatch();
        FramePipeline::Options defaults;
        make(c.maxGroup, 100000, 0, defaults.framesInFlight);
        for (int id = 1; id <= c.frames; ++id) pipeline->push(packet(quint32(id)));
        ASSERT_TRUE(waitFor([&] { return routed.size() == c.routedWhileHeld; }));
        spin();
        EXPECT_EQ(routed.size(), c.routedWhileHeld);
        EXPECT_EQ(pipeline->waiting(), std::max(0, c.frames - c.routedWhileHeld * c.maxGroup));

        hold->finish();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(committedRows(*a), c.frames);
        EXPECT_TRUE(failures.isEmpty());
        pipeline.reset();
    }
}

// The failures of batches in flight are reported in frame order, also when a later batch answers
// before an earlier one, and a failing batch does not stop the ones after it.
TEST_F(FramePipelineTest, FailuresOfBatchesInFlightAreReportedInFrameOrder) {
    struct Case {
        const char* name;
        // How the batch of the frame with this first id ends; stored when none.
        std::function<QFuture<QList<FrameFailure>>(AppDatabase&, const QList<FromRadio>&)> first;
        std::function<QFuture<QList<FrameFailure>>(AppDatabase&, const QList<FromRadio>&)> second;
        QList<Failure> failures;
        QList<qint64> stored;
    };
    auto failFrame = [](int index, QString error) {
        return [index, error](AppDatabase& db, const QList<FromRadio>& frames) {
            return store(db, frames).then([index, error](QList<FrameFailure> f) {
                f.append(FrameFailure{index, error, nullptr});
                return f;
            });
        };
    };
    // A store that fails once: the batch is kept and stored by the next try.
    auto failBatch = [](const char* error) {
        auto tried = std::make_shared<bool>(false);
        return [error, tried](AppDatabase& db, const QList<FromRadio>& frames) {
            if (std::exchange(*tried, true)) return store(db, frames);
            return failed<QList<FrameFailure>>(error);
        };
    };
    auto throwing = [](const char* error) {
        auto tried = std::make_shared<bool>(false);
        return [error, tried](AppDatabase& db, const QList<FromRadio>& frames) -> QFuture<QList<FrameFailure>> {
            if (std::exchange(*tried, true)) return store(db, frames);
            throw std::runtime_error(error);
        };
    };
    const QList<Case> cases = {
        {"a frame of each",
         failFrame(1, QStringLiteral("первый")),
         failFrame(0, QStringLiteral("второй")),
         {{"первый", 2}, {"второй", 3}},
         {1, 2, 3, 4}},
        {"the later batch fails as a whole",
         failFrame(0, QStringLiteral("первый")),
         failBatch("диск полон"),
         {{"первый", 1}},
         {1, 2, 3, 4}},
        {"the later batch throws before it starts",
         failFrame(1, QStringLiteral("первый")),
         throwing("кадр сломан"),
         {{"первый", 2}},
         {1, 2, 3, 4}},
        {"the earlier batch fails as a whole",
         failBatch("диск полон"),
         failFrame(1, QStringLiteral("второй")),
         {{"второй", 4}},
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->runSync([](SqlConnection& conn) { conn.exec(QStringLiteral("DELETE FROM t")); });
        routed.clear();
        failures.clear();
        // The first batch answers only after the second has answered (or thrown).
        auto hold = std::make_shared<QPromise<void>>();
        hold->start();
        routeHook = [&c, hold](AppDatabase& db, const QList<FromRadio>& frames) -> QFuture<QList<FrameFailure>> {
            if (frameId(frames.first()) == 1)
                return hold->future().then([&c, &db, frames] { return c.first(db, frames); }).unwrap();
            // The first batch goes on once the second has been handed over and given its answer
            // (a second batch handed over again finds it gone on).
            QTimer::singleShot(0, [hold] {
                if (!hold->future().isFinished()) hold->finish();
            });
            return c.second(db, frames);
        };
        make(2, 2000, 500, 4);
        for (quint32 id = 1; id <= 4; ++id) pipeline->push(packet(id));
        ASSERT_TRUE(waitIdle());
        // A batch the store could not take is handed over again.
        ASSERT_GE(routed.size(), 2);
        EXPECT_EQ(routed.mid(0, 2), QList<Routed>({{"A", {1, 2}}, {"A", {3, 4}}}));
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(rowsOf(*a), c.stored);
    }
}

// A frame with the own node waits until every batch in flight before it is stored: the switch
// never runs while frames of the old database are still being written.
TEST_F(FramePipelineTest, ASwitchWaitsForEveryBatchInFlight) {
    const auto hold = holdFirstBatch();
    make(1000, 2000, 500, 10);
    pipeline->push(packet(1));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 1; }));
    pipeline->push(packet(2));
    pipeline->push(myInfo(9));
    pipeline->push(packet(3));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 2; }));
    spin();
    EXPECT_TRUE(switches.isEmpty());
    EXPECT_EQ(committedRows(*a), 1);  // frame 2; frame 1 is still held

    hold->finish();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(switches, QList<quint32>({9}));
    EXPECT_EQ(routed, QList<Routed>({{"A", {1}}, {"A", {2}}, {"B", {1000009, 3}}}));
    EXPECT_EQ(rowsOf(*a), QList<qint64>({1, 2}));
    EXPECT_EQ(rowsOf(*b), QList<qint64>({3, 1000009}));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(FramePipelineTest, ASwitchEndsTheBatchSoEveryDatabaseGetsItsOwn) {
    make();
    pipeline->push(packet(1));
    pipeline->push(packet(2));
    pipeline->push(myInfo(9));
    pipeline->push(packet(3));
    pipeline->push(packet(4));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(routed, QList<Routed>({{"A", {1, 2}}, {"B", {1000009, 3, 4}}}));
    EXPECT_EQ(committedRows(*a), 2);
    EXPECT_EQ(committedRows(*b), 3);
}

TEST_F(FramePipelineTest, ReadingPausesAboveTheHighMarkAndResumesBelowTheLowMark) {
    auto hold = std::make_shared<QPromise<void>>();
    hold->start();
    routeHook = [hold](AppDatabase& db, const QList<FromRadio>& frames) {
        return hold->future().then([&db, frames] { return store(db, frames); }).unwrap();
    };
    make(3, 5, 2);
    QList<bool> pauses;
    QObject::connect(pipeline.get(), &FramePipeline::readingPaused, [&pauses](bool paused) { pauses.append(paused); });
    pipeline->push(packet(1));
    ASSERT_TRUE(waitFor([this] { return routed.size() == 1; }));
    for (quint32 id = 2; id <= 6; ++id) pipeline->push(packet(id));
    EXPECT_TRUE(pauses.isEmpty());  // 5 wait: not more than the mark
    pipeline->push(packet(7));
    EXPECT_EQ(pauses, QList<bool>({true}));
    EXPECT_TRUE(pipeline->isReadingPaused());
    pipeline->push(packet(8));
    EXPECT_EQ(pauses, QList<bool>({true}));

    // The next batch takes 3 of the 7: 4 still wait, not below 2; the one after leaves 1.
    hold->finish();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pauses, QList<bool>({true, false}));
    EXPECT_FALSE(pipeline->isReadingPaused());
    EXPECT_EQ(committedRows(*a), 8);
}

// A radio on TCP that floods 100000 frames while the database is slow: reading stops above the
// high mark and goes on below the low one, and every frame lands, in order.
TEST_F(FramePipelineTest, AFloodingRadioIsHeldBackAndEveryFrameLands) {
    constexpr int total = 100000;
    FakeRadio radio;
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    TcpTransport transport(QStringLiteral("127.0.0.1"), server.port());
    QFuture<void> connected = transport.connect();
    ASSERT_TRUE(waitFor([&] { return connected.isFinished(); }));
    connected.waitForFinished();

    // The first batch waits until the pipeline asked the link to pause; the rest go through.
    auto firstBatch = std::make_shared<QPromise<void>>();
    firstBatch->start();
    QList<quint32> stored;
    routeHook = [&stored, firstBatch](AppDatabase&, const QList<FromRadio>& frames) {
        QList<quint32> ids;
        for (const FromRadio& frame : frames) ids.append(frameId(frame));
        return firstBatch->future().then([&stored, ids] {
            stored.append(ids);
            return QList<FrameFailure>();
        });
    };
    make();
    int pauses = 0;
    int resumes = 0;
    int maxWaiting = 0;
    QObject::connect(pipeline.get(), &FramePipeline::readingPaused, &transport, [&](bool paused) {
        transport.setReadingPaused(paused);
        paused ? ++pauses : ++resumes;
        if (paused && !firstBatch->future().isFinished()) firstBatch->finish();
    });
    QObject::connect(&transport, &Transport::fromRadio, pipeline.get(), [&](const QByteArray& bytes) {
        pipeline->push(fromBuffer<FromRadio>(bytes));
        maxWaiting = std::max(maxWaiting, pipeline->waiting());
    });

    QList<FromRadio> chunk;
    for (int i = 1; i <= total; ++i) {
        chunk.append(packet(quint32(i)));
        if (chunk.size() == 10000) {
            radio.sendTogether(chunk);
            chunk.clear();
        }
    }
    ASSERT_TRUE(waitFor([&] { return stored.size() == total && pipeline->isIdle(); }, 120000)) << stored.size();

    QList<quint32> expected;
    for (int i = 1; i <= total; ++i) expected.append(quint32(i));
    EXPECT_EQ(stored, expected);
    EXPECT_GE(pauses, 1);
    EXPECT_EQ(resumes, pauses);
    EXPECT_FALSE(transport.isReadingPaused());
    // Past the mark only what one read from the socket held.
    const int frameBytes = int(StreamFramer::frame(writeToBuffer(packet(1))).size());
    EXPECT_LE(maxWaiting, 2000 + int(TcpTransport::readChunk) / frameBytes + 1);
    EXPECT_TRUE(failures.isEmpty());
    transport.close();
}

// Runs as a child process: a download streams through the pipeline into a node database while
// an outgoing message row is written; once that row's future resolved, the process kills itself.
TEST(FramePipelineDurability, DISABLED_ChildWritesAMessageDuringADownloadAndDies) {
    const QString folder = qEnvironmentVariable("TM_DURABILITY_DIR");
    ASSERT_FALSE(folder.isEmpty());
    AppDatabase appDb(
        std::make_unique<Database>(AppDatabase::defaultOptions(folder + QStringLiteral("/durazodaze.sqlite"))));
    auto nodeDb = std::make_unique<AppDatabase>(
        std::make_unique<Database>(AppDatabase::nodeDbOptions(folder + QStringLiteral("/node_5.sqlite"))), &appDb);
    nodeDb->runSync([](SqlConnection&) {});

    FramePipeline::Options options;
    options.switchNodeDb = [](quint32) { return QtFuture::makeReadyFuture(); };
    options.database = [&nodeDb]() -> AppDatabase& { return *nodeDb; };
    options.route = [](AppDatabase& db, const QList<FromRadio>& frames) {
        return PacketRouter(db).handleBatch(frames);
    };
    options.maxGroup = 50;
    FramePipeline pipeline(std::move(options));
    for (quint32 i = 1; i <= 20000; ++i) {
        FromRadio frame;
        frame.mutable_node_info()->set_num(0x10000000u + i);
        frame.mutable_node_info()->mutable_user()->set_long_name("Узел");
        frame.mutable_node_info()->set_last_heard(1'700'000'000u + i);
        pipeline.push(frame);
    }
    ASSERT_TRUE(waitFor([&] { return pipeline.waiting() < 19000; }));
    MessagesCompanion row =
        MessagesCompanion::insert(424242, 5, 6, QStringLiteral("не потеряй меня"), QDateTime::currentDateTime());
    row.isOutgoing = true;
    QFuture<qint64> written = nodeDb->messages().insert(row);
    ASSERT_TRUE(waitFor([&] { return written.isFinished(); }));
    written.waitForFinished();
    std::printf("stored while %d frames waited\n", pipeline.waiting());
    std::fflush(stdout);
    std::raise(SIGKILL);
}

TEST_F(FramePipelineTest, AMessageWrittenDuringADownloadIsInTheFileOnceItsFutureResolved) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TM_DURABILITY_DIR"), tempDir.path());
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=FramePipelineDurability.DISABLED_ChildWritesAMessageDuringADownloadAndDies")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_TRUE(output.contains(QStringLiteral("stored while"))) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    SqlConnection reader(tempDir.filePath(AppDatabase::nodeDbName(5) + QStringLiteral(".sqlite")));
    EXPECT_EQ(reader.queryValue(QStringLiteral("SELECT body FROM messages WHERE packet_id = 424242")).toString(),
              QStringLiteral("не потеряй меня"));
}
