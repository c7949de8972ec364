/*
 * Drives the periodic position service and the one-shot phoneFix() against a location source that
 * answers only when a test tells it to. An attempt asks the source for a position, turns the
 * answer into a fix and hands it to a PositionSharer, which sends it through the scripted radio.
 * The outcome is read from the service's status, the radio's sent list and the sharer's last fix.
 * Answers pass through futures, so the tests wait before looking at the status. The clock is the
 * `now` member, moved by hand, and later attempts are started by calling attempt() instead of
 * waiting for the timer.
 */
#include "actions_fixture.h"

#include "core/proto/wire.h"
#include "mesh/position_service.h"
#include "mesh/position_sharer.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QTimer>

#include <chrono>
#include <deque>

namespace {

using namespace std::chrono_literals;

// A location service whose answers the test gives one by one.
class FakeSource : public PositionSource {
public:
    bool on = true;
    // The limit of each request in the order of the calls, so an empty list also proves that no
    // position was asked for.
    QList<std::chrono::milliseconds> limits;
    // Unanswered requests, oldest first. A QPromise destroyed before it finishes cancels its
    // future, so the queue keeps them alive.
    std::deque<std::shared_ptr<QPromise<SourcePosition>>> pending;

    bool enabled() override { return on; }
    // The limit is only recorded and never enforced: a timeout happens when a test calls fail()
    // with that kind.
    QFuture<SourcePosition> currentPosition(std::chrono::milliseconds limit) override {
        limits.append(limit);
        auto promise = std::make_shared<QPromise<SourcePosition>>();
        promise->start();
        pending.push_back(promise);
        return promise->future();
    }
    // Completes the oldest request. There must be one, because front() on an empty deque is
    // undefined; call start() or attempt() first.
    void answer(const SourcePosition& position) {
        auto promise = pending.front();
        pending.pop_front();
        promise->addResult(position);
        promise->finish();
    }
    void fail(PositionSourceError::Kind kind, const QString& text) {
        auto promise = pending.front();
        pending.pop_front();
        // The exception is kept in the future and surfaces where the result is read, as a real
        // failed request would.
        promise->setException(std::make_exception_ptr(PositionSourceError(kind, text)));
        promise->finish();
    }
};

class PositionServiceTest : public ActionsFixture {
protected:
    void SetUp() override {
        ActionsFixture::SetUp();
        putOwnNode(1.0, 2.0, 3);
        sharer = std::make_unique<PositionSharer>(*db, radio.sender(), radio.ownNum(), radio.nextId());
    }
    void TearDown() override {
        // The service refers to the sharer and the sharer to the database, so they are destroyed
        // in the reverse order of their creation.
        service.reset();
        sharer.reset();
        ActionsFixture::TearDown();
    }
    // Replaces the service of an earlier call, whose reference is dangling from then on. The
    // timer, source and sharer stay the same.
    PositionService& make(std::chrono::minutes interval = 15min) {
        service = std::make_unique<PositionService>(
            *sharer, source, interval, [this] { return now; }, &timer);
        return *service;
    }

    FakeSource source;
    // The timer that runs the service's attempts.
    QTimer timer;
    // The service reads this through a lambda, so assigning a new value changes the time it sees
    // at its next look.
    QDateTime now{QDate(2026, 3, 14), QTime(12, 0)};
    std::unique_ptr<PositionSharer> sharer;
    std::unique_ptr<PositionService> service;
};

}  // namespace

TEST(PositionServicePeriod, AThirdOfTheIntervalButAtLeastAMinute) {
    struct Case {
        std::chrono::minutes interval;
        std::chrono::milliseconds period;
    };
    // 4 minutes are 240 s, a third of which is 80 s. A third of 1 or 2 minutes is 20 or 40 s,
    // raised to 60 s; at 3 minutes the third is exactly the minimum.
    const Case cases[] = {{15min, 5min}, {1min, 60s}, {2min, 60s}, {3min, 60s}, {4min, 80s}, {60min, 20min}};
    for (const Case& c : cases) EXPECT_EQ(PositionService::periodFor(c.interval), c.period) << c.interval.count();
}

TEST_F(PositionServiceTest, StartTriesAtOnceThenByThePeriodAndGivesTheSharerTheInterval) {
    PositionService& s = make(4min);
    // Checked before start(): constructing the service is enough to pass the interval on.
    EXPECT_EQ(sharer->interval(), std::chrono::milliseconds(4min));
    EXPECT_EQ(s.status(), PositionService::Status::waiting);
    EXPECT_EQ(s.statusText(), QStringLiteral("Ждём координаты"));
    s.start();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.intervalAsDuration(), 80s);
    // One request is already open although the timer has not fired, so start() made it itself.
    ASSERT_EQ(source.limits, QList<std::chrono::milliseconds>{30000ms});

    // A position at altitude exactly 0 is shared without altitude, dated by the computer's clock.
    source.answer({55.75, 37.6, 0.0});
    ASSERT_TRUE(waitFor([&] { return s.status() == PositionService::Status::active; }));
    ASSERT_EQ(radio.sent.size(), 1);
    const auto position =
        fromBuffer<durazodaze::Position>(QByteArray::fromStdString(radio.sent[0].decoded().payload()));
    EXPECT_FALSE(position.has_altitude());
    EXPECT_EQ(sharer->lastFix()->time, now);
    EXPECT_EQ(s.lastSent(), now);
    EXPECT_TRUE(s.statusText().startsWith(QStringLiteral("Передано ")));
}

TEST_F(PositionServiceTest, ALocationServiceThatIsOffGivesNoTimerAndNoAttempt) {
    source.on = false;
    PositionService& s = make();
    s.start();
    EXPECT_EQ(s.status(), PositionService::Status::serviceOff);
    EXPECT_EQ(s.statusText(), QStringLiteral("Геолокация выключена в системе"));
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(source.limits.isEmpty());
}

TEST_F(PositionServiceTest, ATimeoutIsAnErrorThatTheNextGoodAttemptClears) {
    PositionService& s = make();
    s.start();
    source.fail(PositionSourceError::Kind::timeout, QStringLiteral("координаты не получены за 30 секунд"));
    ASSERT_TRUE(waitFor([&] { return s.status() == PositionService::Status::error; }));
    // The text of the source's failure is shown after the prefix.
    EXPECT_EQ(s.statusText(), QStringLiteral("Ошибка: координаты не получены за 30 секунд"));
    EXPECT_TRUE(timer.isActive());
    // Stands in for the next tick, which would be five minutes away.
    s.attempt();
    source.answer({55.75, 37.6, 120.0});
    ASSERT_TRUE(waitFor([&] { return s.status() == PositionService::Status::active; }));
    EXPECT_FALSE(s.error());
}

// A refused access answers the permission check, which the platform makes through the first
// request: the service stops asking. A location service closed during a request is a failed
// attempt like any other: an error, and the next attempt comes on time.
TEST_F(PositionServiceTest, RefusedAccessStopsTheTimerAClosedServiceIsAnError) {
    struct Case {
        PositionSourceError::Kind kind;
        PositionService::Status status;
        const char* text;
        bool timerRunning;
    };
    const Case cases[] = {
        {PositionSourceError::Kind::accessDenied, PositionService::Status::noPermission,
         "Нет доступа к геолокации — разрешите в настройках системы", false},
        {PositionSourceError::Kind::closed, PositionService::Status::error, "Ошибка: служба геолокации закрыта", true},
    };
    // Both cases use one timer. The refusal leaves it stopped, so in the second case it runs only
    // because start() switched it on again and the failure left it alone.
    for (const Case& c : cases) {
        PositionService& s = make();
        s.start();
        // Both cases get the same text: it appears in the ordinary error and is replaced by fixed
        // wording for the refusal.
        source.fail(c.kind, QStringLiteral("служба геолокации закрыта"));
        ASSERT_TRUE(waitFor([&] { return s.status() == c.status; })) << c.text;
        EXPECT_EQ(s.statusText(), QString::fromUtf8(c.text));
        EXPECT_EQ(timer.isActive(), c.timerRunning) << c.text;
    }
}

TEST_F(PositionServiceTest, ADeclinedFixKeepsTheStatusAndTheLastSentTime) {
    PositionService& s = make();
    s.start();
    source.answer({55.75, 37.6, 100.0});
    ASSERT_TRUE(waitFor([&] { return s.status() == PositionService::Status::active; }));
    // Taken before the clock moves, so a last-sent time that followed the clock would be noticed.
    const QDateTime sentAt = now;
    // Five minutes later, not moved: the sharer declines.
    now = now.addSecs(300);
    s.attempt();
    source.answer({55.75, 37.6, 100.0});
    ASSERT_TRUE(waitFor([&] { return radio.sent.size() == 1 && source.pending.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.status(), PositionService::Status::active);
    EXPECT_EQ(s.lastSent(), sentAt);
}

TEST_F(PositionServiceTest, AfterDisposalAnAnswerChangesNothing) {
    PositionService& s = make();
    int changes = 0;
    QObject::connect(&s, &PositionService::changed, [&] { ++changes; });
    s.start();
    // The request made by start() is still open here, so its answer reaches a service that is
    // already disposed.
    s.dispose();
    EXPECT_FALSE(timer.isActive());
    source.answer({55.75, 37.6, 100.0});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The counter was connected before start(), so neither starting nor disposing may announce a
    // change either.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(s.status(), PositionService::Status::waiting);
}

TEST(PhoneFix, TheFormsPositionOrItsTwoMessages) {
    FakeSource source;
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4));
    source.on = false;
    try {
        // waitForFinished() rethrows the exception stored in the future.
        phoneFix(source, now).waitForFinished();
        FAIL() << "no failure";
    } catch (const PositionSourceError& e) {
        EXPECT_STREQ(e.what(), "геолокация на телефоне выключена");
    }
    source.on = true;
    QFuture<PositionFix> denied = phoneFix(source, now);
    // The source's own text is a dummy: the message checked below must come from phoneFix().
    source.fail(PositionSourceError::Kind::accessDenied, QStringLiteral("x"));
    try {
        denied.waitForFinished();
        FAIL() << "no failure";
    } catch (const PositionSourceError& e) {
        EXPECT_STREQ(e.what(), "нет доступа к геолокации");
    }
    QFuture<PositionFix> good = phoneFix(source, now);
    source.answer({1.5, 2.5, 0.0});
    good.waitForFinished();
    // An altitude of exactly 0 becomes no altitude, and the time is the one passed in.
    EXPECT_EQ(good.result(), (PositionFix{std::nullopt, 1.5, 2.5, now}));
}
