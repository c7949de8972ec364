/*
 * Runs the trace alert watcher against the fixture's node database and checks which stored answers
 * raise an alert. A test inserts an unanswered request, waits until the watcher lists it as
 * waiting, then updates the row to answered and runs the event loop until the callback has
 * appended to `alerts`. Tests that expect silence call settle() first, because an empty list
 * proves nothing while the watcher may still have writes to look at.
 */
#include "notify/trace_alert_watcher.h"
#include "alert_db_fixture.h"

#include <gtest/gtest.h>

namespace {

class TraceAlertWatcherTest : public AlertDbFixture {
protected:
    // The callbacks read `own`, `enabled` and `now` at the moment they are called, so a test can
    // change these members while the watcher runs. Anything to be treated as present before the
    // start must be stored before this call, which returns once the start has finished.
    void startWatcher() {
        watcher = std::make_unique<TraceAlertWatcher>(
            *node, [this] { return own; }, [this] { return enabled; },
            [this](const TraceAlert& alert) { alerts.append(alert); }, [this] { return now; });
        awaitResult(watcher->start());
    }

    // A request stored as the traceroute command stores it: unanswered, no data.
    qint64 request(qint64 target, const QDateTime& time) {
        TraceroutesCompanion row = TraceroutesCompanion::insert(nextRequest++, target, time, QByteArray());
        // A row inserted without this counts as answered, which is what foreignAnswer() relies on,
        // so a request has to clear the flag itself.
        row.answered = false;
        return awaitResult(node->traceroutes().insert(row));
    }
    // Sends a request and waits until the watcher has seen it waiting.
    qint64 requestSeen(qint64 target, const QDateTime& time) {
        // The wait matters: if the answer were written before the watcher had seen the request,
        // the row would look like one that arrived already answered, and such rows stay silent.
        const qint64 id = request(target, time);
        EXPECT_TRUE(waitFor([&] { return watcher->isWaitingFor(id); }));
        return id;
    }

    // Packs a protobuf answer. No hops with a single SNR value is a direct route; one hop comes
    // with two values, one for each link.
    static QByteArray route(const QList<quint32>& hops, const QList<int>& snrTowards, const QList<quint32>& back = {},
                            const QList<int>& snrBack = {}) {
        durazodaze::RouteDiscovery discovery;
        for (quint32 hop : hops) discovery.add_route(hop);
        for (int snr : snrTowards) discovery.add_snr_towards(snr);
        for (quint32 hop : back) discovery.add_route_back(hop);
        for (int snr : snrBack) discovery.add_snr_back(snr);
        const std::string bytes = discovery.SerializeAsString();
        // The size is passed along because serialized bytes may contain zeros, at which a plain C
        // string would end.
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }

    // Works on a connection that is already open, so several answers can share one transaction.
    // Only the data and the flag are set; the other columns keep their values.
    static void answer(SqlConnection& c, qint64 id, const QByteArray& data) {
        TraceroutesCompanion values;
        values.data = data;
        values.answered = true;
        TraceroutesTable::updateOn(c, values, SqlExpr(QStringLiteral("\"id\" = ?"), {qlonglong(id)}));
    }
    void answer(qint64 id, const QByteArray& data) {
        awaitResult(node->run([id, data](SqlConnection& c) { answer(c, id, data); }));
    }

    // An answer stored for a request that was not made here: inserted answered.
    qint64 foreignAnswer(qint64 target, const QDateTime& time) {
        return awaitResult(
            node->traceroutes().insert(TraceroutesCompanion::insert(nextRequest++, target, time, route({}, {24}))));
    }

    // Lets every pending write reach the watcher and its checks finish.
    void settle() {
        // The marker is written after everything the test did, so once the watcher has seen it,
        // the earlier writes have reached it too. It is never answered and therefore raises no
        // alert itself. Waiting for the checks to end as well covers an alert still being
        // prepared.
        const qint64 marker = request(999, now.addDays(-1));
        ASSERT_TRUE(waitFor([&] { return watcher->isWaitingFor(marker) && !watcher->isChecking(); }));
    }

    std::optional<quint32> own = ownNum;
    bool enabled = true;
    QList<TraceAlert> alerts;
    // Declared after the values its callbacks use, so it is destroyed before them, and before the
    // database, which belongs to the base class.
    std::unique_ptr<TraceAlertWatcher> watcher;
    qint64 nextRequest = 5000;
};

TEST_F(TraceAlertWatcherTest, OneAlertPerAnswerStartedHere) {
    startWatcher();
    const qint64 id = requestSeen(bob, now.addSecs(-5));
    answer(id, route({}, {24}));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts.first(),
              (TraceAlert{QStringLiteral("туда напрямую"), id, QStringLiteral("Трассировка маршрута: Bob Long")}));

    // Later writes re-run the watch with the same answered row in it.
    requestSeen(bob, now);
    // This write brings a row answered from the beginning, while the request above it brings a
    // waiting one; neither may raise the first alert again.
    foreignAnswer(bob, now);
    settle();
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(TraceAlertWatcherTest, AnswersOfRequestsMadeElsewhereAreSilent) {
    startWatcher();
    foreignAnswer(bob, now);
    settle();
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TraceAlertWatcherTest, AnswersBeforeStartAreSilent) {
    // Only the second request is still open when the watcher starts. The first was answered
    // earlier, so it must neither be listed as waiting nor be reported later.
    const qint64 answeredBefore = request(bob, now.addSecs(-10));
    answer(answeredBefore, route({}, {24}));
    const qint64 waiting = request(bob, now.addSecs(-5));
    startWatcher();
    EXPECT_TRUE(watcher->isWaitingFor(waiting));
    EXPECT_FALSE(watcher->isWaitingFor(answeredBefore));
    settle();
    EXPECT_TRUE(alerts.isEmpty());

    // A request that was waiting at start is one of ours.
    answer(waiting, route({}, {24}));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts.first().id, waiting);
}

TEST_F(TraceAlertWatcherTest, TwoAnswersInOneWriteAlertNewestFirst) {
    startWatcher();
    const qint64 first = requestSeen(bob, now);
    const qint64 second = requestSeen(bob, now);
    // One transaction makes both answers show up in the same run of the watch. The two requests
    // carry the same time, so the time cannot decide the order: the later row has to come first.
    awaitResult(node->transaction([&](SqlConnection& c) {
        answer(c, first, route({}, {24}));
        answer(c, second, route({0x300}, {8, 12}, {0x300}, {8, 12}));
    }));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }));
    EXPECT_EQ(alerts.at(0).id, second);
    EXPECT_EQ(alerts.at(0).body, QStringLiteral("туда 1 хоп · обратно 1 хоп"));
    EXPECT_EQ(alerts.at(1).id, first);
}

TEST_F(TraceAlertWatcherTest, SwitchedOffAnswersStaySilentForGood) {
    startWatcher();
    const qint64 id = requestSeen(bob, now);
    // The switch is read when the answer is seen. That answer is then used up, so turning alerts
    // on again must not bring it back.
    enabled = false;
    answer(id, route({}, {24}));
    settle();
    enabled = true;
    settle();
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TraceAlertWatcherTest, NoOwnNumberNoAlert) {
    // Same rule as for the switch: an answer seen without an own number is dropped, not kept until
    // the number is known.
    own.reset();
    startWatcher();
    const qint64 id = requestSeen(bob, now);
    answer(id, route({}, {24}));
    settle();
    own = ownNum;
    settle();
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TraceAlertWatcherTest, AgeOfTheRequest) {
    startWatcher();
    // The limit is inclusive: a request 600 seconds old still alerts, one of 601 seconds does not.
    const qint64 at600 = requestSeen(bob, now.addSecs(-600));
    const qint64 at601 = requestSeen(bob, now.addSecs(-601));
    answer(at601, route({}, {24}));
    answer(at600, route({}, {24}));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    // The wait above stops at the first alert, so a second one could still be on its way; settle
    // and count again.
    settle();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().id, at600);
}

TEST_F(TraceAlertWatcherTest, TargetNames) {
    // Node 301 has only a short name, which is used when there is no long one. 0x12c is 300, a
    // number without a stored name, and is shown as "!" with eight hex digits.
    addNode(301, QString(), QStringLiteral("SHRT"));
    startWatcher();
    const qint64 unknown = requestSeen(0x12c, now);
    answer(unknown, route({}, {24}));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts.last().title, QStringLiteral("Трассировка маршрута: !0000012c"));
    const qint64 shortName = requestSeen(301, now);
    answer(shortName, route({}, {24}));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }));
    EXPECT_EQ(alerts.last().title, QStringLiteral("Трассировка маршрута: SHRT"));
}

TEST_F(TraceAlertWatcherTest, DisposedWatcherStaysQuiet) {
    startWatcher();
    const qint64 id = requestSeen(bob, now);
    watcher->dispose();
    answer(id, route({}, {24}));
    // settle() needs a live watcher to notice its marker, so here the event loop just runs for a
    // fixed time.
    spinEventLoop(100);
    EXPECT_TRUE(alerts.isEmpty());
}

// As at the program's end: the watcher is disposed while its start is under way and outlives the
// database (it is deleted later); the start's answer must not reach the closed database.
TEST_F(TraceAlertWatcherTest, DisposedBeforeItsStartFinishedLeavesTheDatabaseAlone) {
    watcher = std::make_unique<TraceAlertWatcher>(
        *node, [this] { return own; }, [this] { return enabled; },
        [this](const TraceAlert& alert) { alerts.append(alert); }, [this] { return now; });
    // The result is not awaited on purpose: dispose() has to arrive while the start is still
    // pending.
    watcher->start();
    watcher->dispose();
    // The watcher was given a reference to this database, so from here on touching it would be a
    // use after destruction.
    node.reset();
    spinEventLoop(200);
    EXPECT_FALSE(watcher->isChecking());
    EXPECT_TRUE(alerts.isEmpty());
}

}  // namespace
