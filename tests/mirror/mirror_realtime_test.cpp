// The realtime feed against the fake mirror's WebSocket on 127.0.0.1. Waits of a "second" are
// shortened; every check waits for an event, never for the clock.
#include "mirror/mirror_realtime.h"
#include "fake/fake_mirror.h"
#include "mirror/mirror_config.h"
#include "mirror_test_support.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One journal call as the feed made it. The text and the optional error part stay together,
// because a failed handling carries its cause in the error part and not in the text.
struct Logged {
    QString text;
    std::optional<MirrorLogError> error;
};

class MirrorRealtimeTest : public ::testing::Test {
protected:
    // The fatal assertion skips the test body when the mirror cannot listen, since make() needs
    // its address.
    void SetUp() override { ASSERT_TRUE(mirror.listen()); }
    // The feed must go before the members its callbacks write to. Members are destroyed in reverse
    // order, so without this reset steps, started and pending, declared after feed, would be gone
    // while the feed still existed.
    void TearDown() override { feed.reset(); }

    // Builds the feed without starting it, so a test can still set limits or a resync handler. The
    // reference is valid until TearDown() or another make(), which destroys the previous feed.
    MirrorRealtime& make(MirrorRealtime::Timings timings = fast()) {
        const QUrl url = *MirrorConfig{true, mirror.address()}.webSocketUrl();
        feed = std::make_unique<MirrorRealtime>(
            url, [this](const MirrorEvent& event) { return handle(event); },
            [this](const QString& text, const std::optional<MirrorLogError>& error) {
                log.append({text, error});
            },
            timings);
        feed->setUncaughtHandler([this](const MirrorLogError& error) { uncaught.append(error.message); });
        // Equal neighbours are merged, so a repeated changed signal for the same state and second
        // does not put a value into countdown() twice.
        QObject::connect(feed.get(), &MirrorRealtime::changed, [this] {
            const Step step{feed->state(), feed->secondsLeft()};
            if (steps.isEmpty() || !(steps.last() == step)) steps.append(step);
        });
        return *feed;
    }

    // With a second of 2 ms, the longest wait of 15 seconds takes about 30 ms. The open timeout
    // and ping interval are 10 real seconds, so they stay out of the way unless a test shortens
    // them.
    static MirrorRealtime::Timings fast() {
        MirrorRealtime::Timings timings;
        timings.second = std::chrono::milliseconds(2);
        timings.openTimeout = std::chrono::milliseconds(10000);
        timings.pingInterval = std::chrono::milliseconds(10000);
        return timings;
    }

    // By default every event is applied at once; a test may hold them.
    QFuture<void> handle(const MirrorEvent& event) {
        // Recorded when the feed hands the event over, before it is finished: started.size()
        // counts handlings begun, not handlings done.
        started.append(event);
        // Shared because QPromise can only be moved, while the test has to reach it later through
        // pending to finish, fail or cancel it.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        if (holdEvents) {
            pending.append(promise);
        } else {
            promise->finish();
        }
        return promise->future();
    }

    QStringList logTexts() const {
        QStringList texts;
        for (const Logged& l : log) texts.append(l.text);
        return texts;
    }

    // The countdown values shown while waiting, in order.
    QList<int> countdown() const {
        // Successive waits run together here: {1, 2, 1} is a wait of one second followed by a wait
        // of two.
        QList<int> values;
        for (const Step& s : steps) {
            if (s.state == MirrorState::waiting) values.append(s.secondsLeft);
        }
        return values;
    }

    bool connected() const { return feed && feed->state() == MirrorState::connected; }

    static QString newMessage(int id) {
        // A single arg() call fills both places of %1, so id 7 gives the message id 7 and the text
        // "t7". Tests tell events apart by this id.
        return QStringLiteral(
                   R"({"type":"new_message","message":{"id":%1,"from_id":"!00000001","text":"t%1","channel":"c"}})")
            .arg(id);
    }

    struct Step {
        MirrorState state;
        int secondsLeft;
        // Both fields count, so two seconds left and one second left are separate steps although
        // the state is waiting in both.
        bool operator==(const Step&) const = default;
    };

    FakeMirror mirror;
    std::unique_ptr<MirrorRealtime> feed;
    QList<Logged> log;
    QStringList uncaught;
    QList<Step> steps;
    QList<MirrorEvent> started;
    // Read at the moment an event is handed over. Clearing it does not release promises already in
    // pending; the test must finish those itself.
    bool holdEvents = false;
    // Unfinished handlings, oldest first. Dropping the last reference to a promise also ends its
    // future, as cancelled.
    QList<std::shared_ptr<QPromise<void>>> pending;
};

}  // namespace

TEST_F(MirrorRealtimeTest, ConnectsToTheFeedAddressAndJournalsIt) {
    MirrorRealtime& rt = make();
    EXPECT_EQ(rt.state(), MirrorState::idle);
    rt.start();
    // Checked before the event loop runs again, so start() has to change the state itself and not
    // in a later callback.
    EXPECT_EQ(rt.state(), MirrorState::connecting);
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    ASSERT_EQ(mirror.upgrades().size(), 1);
    EXPECT_EQ(mirror.upgrades().first().path, QStringLiteral("/ws"));
    EXPECT_EQ(mirror.upgrades().first().query, QStringLiteral("history=1"));
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Зеркало: подключено")});
    EXPECT_FALSE(rt.lastError());
    rt.start();  // already running: nothing
    // That nothing happens cannot be waited for, so a second upgrade is given 50 ms to show up.
    spin(50);
    EXPECT_EQ(mirror.upgrades().size(), 1);
}

TEST_F(MirrorRealtimeTest, FailedAttemptsWaitOneTwoFourEightThenFifteenSecondsWithACountdown) {
    // Six refusals give waits of 1, 2, 4, 8, 15 and 15 seconds, which is 45 countdown values. The
    // seventh upgrade succeeds, hence the count of 7 below.
    mirror.setFeedMode(FakeMirror::FeedMode::refuse, 6);
    MirrorRealtime& rt = make();
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    const QList<int> expected{1, 2, 1, 4, 3, 2, 1, 8,  7,  6,  5,  4,  3,  2, 1, 15, 14, 13, 12, 11, 10, 9, 8,
                              7, 6, 5, 4, 3, 2, 1, 15, 14, 13, 12, 11, 10, 9, 8, 7,  6,  5,  4,  3,  2,  1};
    EXPECT_EQ(countdown(), expected);
    EXPECT_EQ(mirror.upgrades().size(), 7);
    // Failed attempts write no journal line; the success resets the series.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Зеркало: подключено")});
    EXPECT_EQ(rt.attempt(), 0);
    EXPECT_FALSE(rt.lastError());
    // The next failure starts again at one second.
    steps.clear();
    // Set before the feeds are closed, so that the reconnection already meets the refusal. The
    // steps are cleared first, or countdown().first() would still be the 1 from the start of the
    // test.
    mirror.setFeedMode(FakeMirror::FeedMode::refuse, 1);
    mirror.closeFeeds();
    ASSERT_TRUE(waitFor([&] { return !countdown().isEmpty(); }));
    EXPECT_EQ(countdown().first(), 1);
}

TEST_F(MirrorRealtimeTest, ReconnectNowCancelsTheWaitAndConnectsAtOnce) {
    MirrorRealtime::Timings slow = fast();
    // A one-second wait now lasts a minute, so the quick upgrades below come from reconnectNow()
    // and not from a wait that ran out.
    slow.second = std::chrono::milliseconds(60000);
    // The refusals are used up by start() and the first two calls of reconnectNow() after it; the
    // third call connects.
    mirror.setFeedMode(FakeMirror::FeedMode::refuse, 3);
    MirrorRealtime& rt = make(slow);
    rt.reconnectNow();  // not running: nothing
    spin(30);
    EXPECT_EQ(rt.state(), MirrorState::idle);
    EXPECT_EQ(mirror.upgrades().size(), 0);

    rt.start();
    ASSERT_TRUE(waitFor([&] { return rt.state() == MirrorState::waiting; }));
    EXPECT_EQ(rt.secondsLeft(), 1);
    EXPECT_TRUE(rt.lastError());
    rt.reconnectNow();
    // The state alone would not do: waiting was already true before the call. The second upgrade
    // shows that this is the wait after the new attempt.
    ASSERT_TRUE(waitFor([&] { return rt.state() == MirrorState::waiting && mirror.upgrades().size() == 2; }));
    // The series starts again: one second, not two.
    EXPECT_EQ(rt.secondsLeft(), 1);
    rt.reconnectNow();
    ASSERT_TRUE(waitFor([&] { return rt.state() == MirrorState::waiting && mirror.upgrades().size() == 3; }));
    rt.reconnectNow();
    ASSERT_TRUE(waitFor([&] { return connected(); }));

    // While connected: the socket is closed with 1001 and a new one opens.
    rt.reconnectNow();
    // The new connection and the close code of the old one come over different sockets, so their
    // order is not fixed and all the conditions are awaited together. The three refused upgrades
    // do not count as opened feeds.
    ASSERT_TRUE(waitFor([&] { return connected() && mirror.feedsOpened() == 2 && mirror.closeCodes().size() == 1; }));
    EXPECT_EQ(mirror.closeCodes(), QList<int>{1001});
    // The replaced socket's end is not journalled.
    EXPECT_FALSE(logTexts().join(QLatin1Char('|')).contains(QStringLiteral("закрыто")));
}

TEST_F(MirrorRealtimeTest, EventsAreHandledOneAtATimeInArrivalOrderAcrossReconnections) {
    holdEvents = true;
    MirrorRealtime& rt = make();
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    mirror.sendText(newMessage(1));
    mirror.sendText(newMessage(2));
    // Message 2 has to stay queued, because the future returned for message 1 is not finished yet.
    ASSERT_TRUE(waitFor([&] { return started.size() == 1; }));
    // The server drops the connection; the next connection brings another event.
    mirror.closeFeeds();
    ASSERT_TRUE(waitFor([&] { return connected() && mirror.feedsOpened() == 2; }));
    mirror.sendText(newMessage(3));
    // Time for message 2 or 3 to start wrongly. The queue outlives the connection: message 2 came
    // over the closed one and is still handled before message 3.
    spin(50);
    EXPECT_EQ(started.size(), 1);

    // The first handler fails: journalled with the kind's name, and the chain goes on.
    pending.takeFirst()->setException(std::make_exception_ptr(std::runtime_error("boom")));
    ASSERT_TRUE(waitFor([&] { return started.size() == 2; }));
    const Logged& failure = log.last();
    EXPECT_EQ(failure.text, QStringLiteral("Зеркало: ошибка обработки MirrorNewMessage"));
    ASSERT_TRUE(failure.error);
    EXPECT_EQ(failure.error->message, QStringLiteral("boom"));
    holdEvents = false;
    pending.takeFirst()->finish();
    ASSERT_TRUE(waitFor([&] { return started.size() == 3; }));
    // The ids 1, 2, 3 show both the order and that the failed event was not handed over again.
    // std::get throws if an event is of another kind.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::get<MirrorNewMessage>(started[i].kind()).message.id, i + 1);
}

TEST_F(MirrorRealtimeTest, FramesThatAreNoEventChangeNothing) {
    MirrorRealtime& rt = make();
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    mirror.sendText(QStringLiteral("not json"));
    mirror.sendText(QStringLiteral("[1, 2]"));
    mirror.sendText(QStringLiteral(R"({"type":"stats","count":3})"));
    // The id is written as 12.0, which does not count as an integer, so this is no relay update.
    mirror.sendText(QStringLiteral(R"({"type":"relay_update","message_id":12.0,"relay":{}})"));
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. Apart from that the frame
    // is a well-formed init event, so it is the encoding that rules it out.
    mirror.sendBinary(QByteArray("{\"type\":\"init\",\"messages\":[],\"x\":\"\xC3\x28\"}"));
    // A record of the wrong kind drops its event and goes to the uncaught-error handler.
    mirror.sendText(QStringLiteral(R"({"type":"node_update","node":{"node_id":"!00000001","long_name":5}})"));
    // Binary frames of UTF-8 JSON are events too.
    mirror.sendBinary(newMessage(7).toUtf8());
    // Message 7 is sent last over the same connection, so once it has started the frames before it
    // have been gone through, and the counts below are final.
    ASSERT_TRUE(waitFor([&] { return started.size() == 1; }));
    spin(30);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(std::get<MirrorNewMessage>(started[0].kind()).message.id, 7);
    ASSERT_EQ(uncaught.size(), 1);
    EXPECT_TRUE(uncaught[0].contains(QStringLiteral("long_name")));
    // One connection from start to end: neither an unusable frame nor a record that fails to be
    // read costs the feed its socket.
    EXPECT_TRUE(connected());
    EXPECT_EQ(mirror.feedsOpened(), 1);
}

TEST_F(MirrorRealtimeTest, ACloseRightAfterConnectingIsJournalledWithoutAnErrorPart) {
    mirror.setCloseOnConnect(true);
    MirrorRealtime& rt = make();
    rt.start();
    // The feed goes on reconnecting, so further lines may follow at any time. At least two are
    // awaited and only the first two are compared.
    ASSERT_TRUE(waitFor([&] { return logTexts().size() >= 2; }));
    EXPECT_EQ(logTexts().mid(0, 2),
              (QStringList{QStringLiteral("Зеркало: подключено"), QStringLiteral("Зеркало: соединение закрыто")}));
    // Which of the two states is seen depends on how far the 2 ms wait has got.
    EXPECT_TRUE(rt.state() == MirrorState::waiting || rt.state() == MirrorState::connecting);
    rt.dispose();
}

TEST_F(MirrorRealtimeTest, AnUnansweredPingEndsTheConnection) {
    MirrorRealtime::Timings timings = fast();
    timings.pingInterval = std::chrono::milliseconds(50);
    // The long second keeps the feed in its first wait, so no later attempt can change lastError()
    // or add to the journal before the checks.
    timings.second = std::chrono::milliseconds(60000);
    // The connection does open in this mode, as the first journal line shows; what is missing is
    // the answer to pings.
    mirror.setFeedMode(FakeMirror::FeedMode::silent);
    MirrorRealtime& rt = make(timings);
    rt.start();
    ASSERT_TRUE(waitFor([&] { return rt.state() == MirrorState::waiting; }));
    EXPECT_EQ(rt.lastError(), QStringLiteral("сервер не ответил на пинг"));
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Зеркало: подключено"),
                                       QStringLiteral("Зеркало: соединение закрыто (сервер не ответил на пинг)")}));
}

TEST_F(MirrorRealtimeTest, AnsweredPingsKeepTheConnection) {
    MirrorRealtime::Timings timings = fast();
    timings.pingInterval = std::chrono::milliseconds(400);
    MirrorRealtime& rt = make(timings);
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // Long enough for pings at 400, 800 and 1200 ms. After an unanswered one the feed would
    // reconnect within milliseconds, and feedsOpened() would be 2.
    spin(1500);
    EXPECT_TRUE(connected());
    EXPECT_EQ(mirror.feedsOpened(), 1);
    EXPECT_EQ(rt.lastError(), std::nullopt);
}

TEST_F(MirrorRealtimeTest, OpeningIsCutByItsTimeLimit) {
    MirrorRealtime::Timings timings = fast();
    timings.openTimeout = std::chrono::milliseconds(100);
    timings.second = std::chrono::milliseconds(60000);
    // The opening never completes in this mode, so the 100 ms limit is what ends the attempt.
    mirror.setFeedMode(FakeMirror::FeedMode::stall);
    MirrorRealtime& rt = make(timings);
    rt.start();
    ASSERT_TRUE(waitFor([&] { return rt.state() == MirrorState::waiting; }));
    ASSERT_TRUE(rt.lastError());
    EXPECT_TRUE(rt.lastError()->startsWith(QStringLiteral("нет ответа за")));
    // An attempt that never opened leaves its reason in lastError() only; the journal stays empty.
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(MirrorRealtimeTest, ASocketOfASupersededAttemptIsClosedAndNeverFeedsEvents) {
    // Only the first upgrade is held, so the attempt made by reconnectNow() opens normally and
    // overtakes it.
    mirror.setFeedMode(FakeMirror::FeedMode::hold, 1);
    MirrorRealtime& rt = make();
    rt.start();
    // The first upgrade must have reached the mirror before it is superseded, or there would be
    // nothing to release later.
    ASSERT_TRUE(waitFor([&] { return mirror.upgrades().size() == 1; }));
    // A new attempt while the first one is still opening.
    rt.reconnectNow();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // The first attempt completes now: it is closed with 1001 and feeds nothing.
    mirror.releaseHeldFeeds();
    // The whole list is compared, so this also proves that the socket in use was not closed.
    ASSERT_TRUE(waitFor([&] { return mirror.closeCodes() == QList<int>{1001}; }));
    EXPECT_EQ(mirror.openFeeds(), 1);
    mirror.sendText(newMessage(1));
    ASSERT_TRUE(waitFor([&] { return started.size() == 1; }));
    spin(50);
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(connected());
}

TEST_F(MirrorRealtimeTest, DisposeClosesTheSocketWithGoingAwayAndStops) {
    MirrorRealtime& rt = make();
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // The number of steps before dispose(). It must not grow afterwards: disposing reports no
    // further state and no countdown.
    const int notes = steps.size();
    rt.dispose();
    // The feed object still exists here, so the closing handshake can run while the test waits.
    ASSERT_TRUE(waitFor([&] { return mirror.closeCodes() == QList<int>{1001}; }));
    EXPECT_FALSE(rt.running());
    spin(30);
    EXPECT_EQ(steps.size(), notes);
    EXPECT_EQ(mirror.feedsOpened(), 1);
    rt.start();  // disposed for good
    rt.reconnectNow();
    spin(30);
    EXPECT_EQ(mirror.upgrades().size(), 1);
}

TEST_F(MirrorRealtimeTest, AnAttemptThatOpensAfterDisposeIsClosedAtOnce) {
    mirror.setFeedMode(FakeMirror::FeedMode::hold, 1);
    MirrorRealtime& rt = make();
    rt.start();
    ASSERT_TRUE(waitFor([&] { return mirror.upgrades().size() == 1; }));
    rt.dispose();
    mirror.releaseHeldFeeds();
    ASSERT_TRUE(waitFor([&] { return mirror.closeCodes() == QList<int>{1001}; }));
    // An opening that completes after dispose() is not journalled as a connection either.
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(MirrorRealtimeTest, AHandlingThatWasCancelledDoesNotStallTheChain) {
    holdEvents = true;
    MirrorRealtime& rt = make();
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    mirror.sendText(newMessage(1));
    mirror.sendText(newMessage(2));
    ASSERT_TRUE(waitFor([&] { return started.size() == 1; }));
    std::shared_ptr<QPromise<void>> first = pending.takeFirst();
    // A then() continuation is skipped when its future is cancelled, so a queue advanced by then()
    // alone would stop here with message 2 still waiting. The local pointer keeps the promise
    // alive between cancel() and finish().
    first->future().cancel();
    first->finish();
    ASSERT_TRUE(waitFor([&] { return started.size() == 2; }));
    pending.takeFirst()->finish();
}

TEST_F(MirrorRealtimeTest, AMessageAboveTheSizeLimitEndsTheConnectionUnread) {
    MirrorRealtime& rt = make();
    MirrorRealtime::Limits limits;
    // The default message limit, checked at the end of this test, is 1 MiB and would admit a text
    // of 200 KB, so the limits are lowered. They are set before start() to hold from the first
    // connection.
    limits.frameBytes = 64 * 1024;
    limits.messageBytes = 64 * 1024;
    rt.setLimits(limits);
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // The 256 MB message, scaled: 200 KB against 64 KB.
    const QString huge =
        QStringLiteral(R"({"type":"new_message","message":{"id":1,"from_id":"!00000001","text":"%1","channel":"c"}})")
            .arg(QString(200 * 1024, QLatin1Char('x')));
    mirror.sendText(huge);
    // The refused message costs the connection, but the feed comes back by itself after its wait.
    ASSERT_TRUE(waitFor([&] { return mirror.feedsOpened() == 2 && connected(); }));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(
        logTexts().contains(QStringLiteral("Зеркало: соединение закрыто (сообщение сервера больше допустимого)")))
        << logTexts().join('\n').toStdString();
    // What fits goes on as before.
    mirror.sendText(newMessage(2));
    ASSERT_TRUE(waitFor([&] { return started.size() == 1; }));
    EXPECT_EQ(MirrorRealtime::Limits().messageBytes, 1024 * 1024);
}

TEST_F(MirrorRealtimeTest, AServerWhoseEveryFrameIsRefusedIsReconnectedToLessAndLessOften) {
    MirrorRealtime& rt = make();
    MirrorRealtime::Limits limits;
    limits.frameBytes = 64 * 1024;
    limits.messageBytes = 64 * 1024;
    rt.setLimits(limits);
    const QString huge =
        QStringLiteral(R"({"type":"new_message","message":{"id":1,"from_id":"!00000001","text":"%1","channel":"c"}})")
            .arg(QString(200 * 1024, QLatin1Char('x')));
    // Each connection is greeted by a frame above the limit.
    bool greetHuge = true;
    // The lambda reads greetHuge by reference at each opening, so the test can stop the greeting
    // later without disconnecting it.
    QObject::connect(&mirror, &FakeMirror::feedOpened, &mirror, [&] {
        if (greetHuge) mirror.sendText(huge);
    });
    rt.start();
    // Five openings have four waits between them, 1 + 2 + 4 + 8 = 15 values, exactly the length of
    // growing. More may have been added by the time of the check, hence mid().
    ASSERT_TRUE(waitFor([&] { return mirror.feedsOpened() >= 5; }));
    // The waits grow as after failed attempts: 1, 2, 4, 8 seconds, not one second each time.
    const QList<int> growing{1, 2, 1, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(countdown().mid(0, growing.size()), growing);
    EXPECT_TRUE(started.isEmpty());

    // A frame taken ends the series: the next close waits one second again.
    greetHuge = false;
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    mirror.sendText(newMessage(2));
    ASSERT_TRUE(waitFor([&] { return started.size() == 1; }));
    // Drops the long waits recorded so far, so that the first value is the one after the coming
    // close.
    steps.clear();
    mirror.closeFeeds();
    ASSERT_TRUE(waitFor([&] { return !countdown().isEmpty(); }));
    EXPECT_EQ(countdown().first(), 1);
}

TEST_F(MirrorRealtimeTest, AFullQueueDropsTheConnectionAndAsksForAResynchronisation) {
    holdEvents = true;
    MirrorRealtime& rt = make();
    MirrorRealtime::Limits limits;
    // Message 1 is held by the handler and the rest pile up behind it, so 40 messages go far
    // beyond 5.
    limits.queuedEvents = 5;
    rt.setLimits(limits);
    int resyncs = 0;
    rt.setResyncHandler([&resyncs] { ++resyncs; });
    rt.start();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // 200 000 relay events against a slow handler, scaled: 40 against a queue of 5.
    for (int i = 1; i <= 40; ++i) mirror.sendText(newMessage(i));
    // Many messages exceed the limit, yet the handler is asked only once for the whole overflow.
    ASSERT_TRUE(waitFor([&] { return resyncs == 1 && mirror.feedsOpened() == 2 && connected(); }));
    EXPECT_TRUE(logTexts().contains(
        QStringLiteral("Зеркало: событий больше, чем успевают обработаться; пропущенное загружается заново")));
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Зеркало: соединение закрыто (очередь событий переполнена)")));
    // The event being applied finishes; what waited was dropped.
    holdEvents = false;
    pending.takeFirst()->finish();
    spin(50);
    // Still only message 1: nothing queued before the overflow is started once the handler is free
    // again.
    EXPECT_EQ(started.size(), 1);
    // An id outside 1 to 40 cannot be mistaken for a leftover of the dropped queue.
    mirror.sendText(newMessage(100));
    ASSERT_TRUE(waitFor([&] { return started.size() == 2; }));
    EXPECT_EQ(std::get<MirrorNewMessage>(started.last().kind()).message.id, 100);
    EXPECT_EQ(resyncs, 1);
}
