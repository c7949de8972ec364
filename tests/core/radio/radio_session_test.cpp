/*
 * Takes a session through its whole life: handshake, node-database watchdog, heartbeats, drops,
 * reconnection, switching, incoming frames and the send queue. Checks are made on the announced
 * states, the journal's screen and file lines, the published packets and the bytes that reached
 * the radio. Most tests talk to the fake radio over a real local TCP connection; those that must
 * stop a connect, send or close halfway use HeldTarget. Time is a clock advanced by hand but
 * socket traffic is not, so a test waits for traffic to arrive before it moves the clock across a
 * deadline.
 */
#include "core/radio/radio_session.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "core/proto/wire.h"
#include "core/radio/frame_description.h"
#include "session_fixture.h"

using namespace std::chrono_literals;

namespace {

// The expected bytes are written out so that the checks do not lean on the encoder under test. 18
// and 38 are the varint tags of fields 3 and 7, and ac 9e 04 is 44 + 30 × 128 + 4 × 16384 = 69420.
// For 69421 the first group alone grows by one, to ad.
const QByteArray wantConfig69420 = QByteArray::fromHex("18ac9e04");
const QByteArray wantConfig69421 = QByteArray::fromHex("18ad9e04");
const QByteArray complete69420 = QByteArray::fromHex("38ac9e04");
// The varint tag of field 4, followed by 1 for true.
const QByteArray disconnectNotice = QByteArray::fromHex("2001");

// An id of 0 leaves the choice to sendPacket, which writes the id it picks into the caller's
// packet. The payload is six Cyrillic letters, so 12 bytes in UTF-8.
durazodaze::MeshPacket textPacket(quint32 id, bool wantAck) {
    durazodaze::MeshPacket packet;
    packet.set_to(0x10000001);
    packet.set_id(id);
    packet.set_want_ack(wantAck);
    packet.mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    packet.mutable_decoded()->set_payload("привет");
    return packet;
}

// Handles the pending events first, so a call can itself let a result arrive. Gives nothing while
// the future is open, and also when it ended without a result, since result() may only be called
// when there is one.
std::optional<DeliveryResult> outcome(const QFuture<DeliveryResult>& result) {
    drainEvents();
    if (!result.isFinished() || result.resultCount() == 0) return std::nullopt;
    return result.result();
}

}  // namespace

using RadioSessionTest = SessionFixture;

// --- Handshake -----------------------------------------------------------------------------

TEST_F(RadioSessionTest, HandshakeAsksForConfigurationThenNodeDatabase) {
    // What the radio had sent when the node-database request reached it.
    QList<QByteArray> sentBeforeNodesRequest;
    // The copy must be taken at the moment the request arrives. After the handshake the list of
    // sent frames also holds the node entries and the second completion, and the order could no
    // longer be told.
    QObject::connect(&radio, &FakeRadio::toRadioReceived, [this, &sentBeforeNodesRequest](int index) {
        if (radio.received().at(index).bytes == wantConfig69421) sentBeforeNodesRequest = radio.sentFrames();
    });

    connectReady();

    // The quiet disconnect that starts every connect announces idle first.
    EXPECT_EQ(states, QList<RadioState>({RadioState::idle, RadioState::connecting, RadioState::configuring,
                                         RadioState::loadingNodes, RadioState::ready}));
    ASSERT_GE(radio.received().size(), 2);
    EXPECT_EQ(radio.received().at(0).bytes, wantConfig69420);
    EXPECT_EQ(radio.received().at(1).bytes, wantConfig69421);
    ASSERT_FALSE(sentBeforeNodesRequest.isEmpty());
    // The node database may be asked for only after the first download is complete, so the first
    // completion has to be the last thing the radio had sent by then.
    EXPECT_EQ(sentBeforeNodesRequest.last(), complete69420);

    EXPECT_TRUE(
        inOrder({QStringLiteral("Попытка #1: TCP %1").arg(server.address()),
                 QStringLiteral("want_config: конфигурация (69420)"), QStringLiteral("моя нода !a1b2c3d4"),
                 QStringLiteral("прошивка 2.6.11.fake"),
                 // The completion is handled (the next request goes out) before its
                 // own line is written.
                 QStringLiteral("want_config: база нод (69421)"), QStringLiteral("конфигурация получена (id 69420)"),
                 QStringLiteral("!a1b2c3d4 Fake Radio (FAKE)"), QStringLiteral("конфигурация получена (id 69421)")}))
        << screen().join('\n').toStdString();

    // Own-node facts, counters and times.
    ASSERT_TRUE(session.myNodeNum());
    EXPECT_EQ(*session.myNodeNum(), 0xA1B2C3D4u);
    ASSERT_TRUE(session.myInfo());
    EXPECT_EQ(session.myInfo()->pio_env(), "fake-radio");
    ASSERT_TRUE(session.myUser());
    EXPECT_EQ(session.myUser()->long_name(), "Fake Radio");
    ASSERT_TRUE(session.metadata());
    EXPECT_EQ(session.metadata()->firmware_version(), "2.6.11.fake");
    // The clock stands still during the handshake, so both times equal the present.
    EXPECT_EQ(session.connectedAt(), clock->now());
    EXPECT_EQ(session.lastRxAt(), clock->now());
    EXPECT_EQ(session.attempt(), 1);
    EXPECT_EQ(session.dropCount(), 0);
    ASSERT_TRUE(session.target());
    EXPECT_EQ(session.target()->title(), QStringLiteral("TCP fake"));

    // Every frame reaches the packet stream, in the order the radio sent it.
    const QList<QByteArray> frames = radio.sentFrames();
    ASSERT_EQ(packets.size(), frames.size());
    // Protobuf messages have no equality operator, so each published frame is written back to
    // bytes and compared with what the radio sent.
    for (int i = 0; i < frames.size(); ++i) EXPECT_EQ(writeToBuffer(packets[i]), frames[i]) << i;
    EXPECT_EQ(session.framesReceived(), frames.size());
}

TEST_F(RadioSessionTest, ACompletionThatDoesNotFitTheStateChangesNothing) {
    connectReady();
    durazodaze::FromRadio stray;
    // The first stray repeats a completion that was already handled, and the second answers a
    // request that was never made. Neither may restart the handshake or send a new request.
    stray.set_config_complete_id(69420);
    radio.sendFrame(stray);
    stray.set_config_complete_id(69422);
    radio.sendFrame(stray);
    // The line of the later stray shows that both have been handled, because frames arrive in
    // order.
    ASSERT_TRUE(waitUntil([&] { return countLines(QStringLiteral("конфигурация получена (id 69422)")) == 1; }));
    EXPECT_EQ(session.state(), RadioState::ready);
    EXPECT_EQ(states.last(), RadioState::ready);
    EXPECT_EQ(radio.wantConfigIds(), QList<quint32>({69420, 69421}));
}

// --- Node-database watchdog ----------------------------------------------------------------

TEST_F(RadioSessionTest, WatchdogRetriesThenAsksForEverythingThenGoesOnWithoutNodes) {
    // The radio ignores both requests that bring nodes, so each of the three 10-second waits runs
    // out: the request is repeated at 10 s, everything is asked for at 20 s, and at 30 s the
    // session becomes ready without nodes.
    radio.ignoredConfigRequests = {69421, 69422};
    session.connectTo(target());
    ASSERT_TRUE(waitState(RadioState::loadingNodes));
    // The request leaves through a socket, so it must be seen at the radio before time moves; the
    // counts below build on it.
    ASSERT_TRUE(waitUntil([&] { return radio.wantConfigIds().size() == 2; }));

    const QString retry = QStringLiteral("Нет ответа на запрос базы нод — повтор");
    const QString everything = QStringLiteral("Нет ответа — запрашиваю полную конфигурацию");
    const QString without = QStringLiteral("База нод не получена — работаем без неё");

    // Each step is tested from both sides: nothing at 9999 ms, the action one millisecond later.
    // Each wait starts anew when the previous one runs out.
    clock->advance(9999ms);
    EXPECT_FALSE(hasLine(retry));
    clock->advance(1ms);
    EXPECT_TRUE(hasLine(retry));
    ASSERT_TRUE(waitUntil([&] { return radio.wantConfigIds().size() == 3; }));
    EXPECT_EQ(radio.wantConfigIds().last(), 69421u);

    clock->advance(9999ms);
    EXPECT_FALSE(hasLine(everything));
    clock->advance(1ms);
    EXPECT_TRUE(hasLine(everything));
    EXPECT_TRUE(hasLine(QStringLiteral("want_config: полная конфигурация (69422)")));
    ASSERT_TRUE(waitUntil([&] { return radio.wantConfigIds().size() == 4; }));
    EXPECT_EQ(radio.wantConfigIds().last(), 69422u);

    clock->advance(9999ms);
    EXPECT_EQ(session.state(), RadioState::loadingNodes);
    // While nodes are loading there is no connection time yet; it is set together with ready, at
    // 30 s and not at the start of the link.
    EXPECT_FALSE(session.connectedAt());
    clock->advance(1ms);
    EXPECT_EQ(session.state(), RadioState::ready);
    EXPECT_EQ(session.connectedAt(), clock->now());
    EXPECT_EQ(clock->elapsed(), 30s);
    EXPECT_TRUE(inOrder({retry, everything, without}));
    EXPECT_EQ(countLines(retry), 1);
    EXPECT_FALSE(session.myUser());  // no node entries came
}

TEST_F(RadioSessionTest, WatchdogAcceptsTheAnswerToEverything) {
    radio.ignoredConfigRequests = {69421};
    session.connectTo(target());
    ASSERT_TRUE(waitState(RadioState::loadingNodes));
    // One advance passes two deadlines: the repeat at 10 s, which is ignored, and the request for
    // everything at 20 s, which the radio answers. The completion of 69422 is then accepted in
    // place of that of 69421.
    clock->advance(20s);
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_TRUE(hasLine(QStringLiteral("конфигурация получена (id 69422)")));
    EXPECT_FALSE(hasLine(QStringLiteral("База нод не получена — работаем без неё")));
    ASSERT_TRUE(session.myUser());
    EXPECT_EQ(session.connectedAt(), clock->now());
}

TEST_F(RadioSessionTest, NodeEntriesPushTheWatchdogBack) {
    radio.ignoredConfigRequests = {69421, 69422};
    session.connectTo(target());
    ASSERT_TRUE(waitState(RadioState::loadingNodes));
    const QString retry = QStringLiteral("Нет ответа на запрос базы нод — повтор");

    // Stops one second before the first deadline, so that an entry can still move it.
    clock->advance(9s);
    const qint64 before = session.framesReceived();
    durazodaze::FromRadio entry;
    *entry.mutable_node_info() = radio.nodes.at(1);
    radio.sendFrame(entry);
    // The entry has to be handled before the clock moves, or the old deadline at 10 s would fire.
    ASSERT_TRUE(waitUntil([&] { return session.framesReceived() == before + 1; }));

    // The deadline is now 10 s after the entry (19 s), not 10 s after the request.
    clock->advance(9999ms);
    EXPECT_FALSE(hasLine(retry));
    clock->advance(1ms);
    EXPECT_TRUE(hasLine(retry));
}

// --- Node-entry batching -------------------------------------------------------------------

TEST_F(RadioSessionTest, NodeDatabaseIsOneFileLineButEveryEntryOnScreen) {
    // With 150 entries, one file line for each would swamp the log. The screen shows them all,
    // while the file gets a single summary.
    radio.setNodeCount(150);
    connectReady();

    int screenEntries = 0;
    for (const durazodaze::NodeInfo& node : std::as_const(radio.nodes)) {
        durazodaze::FromRadio frame;
        *frame.mutable_node_info() = node;
        // The expected text comes from the same description function, called once for the screen
        // form and, with true, for the form meant for the file. Searching the file for the screen
        // form would prove nothing, as the two can differ.
        const QString text = describeFromRadio(frame);
        screenEntries += countLines(text);
        EXPECT_FALSE(files().contains(describeFromRadio(frame, true))) << text.toStdString();
    }
    EXPECT_EQ(screenEntries, 150);
    EXPECT_EQ(files().count(QStringLiteral("база нод: 150 записей")), 1);
    EXPECT_FALSE(screen().contains(QStringLiteral("база нод: 150 записей")));
    // The summary is written when the download completes, before the completion's own line.
    const qsizetype summary = files().indexOf(QStringLiteral("база нод: 150 записей"));
    EXPECT_LT(summary, files().indexOf(QStringLiteral("конфигурация получена (id 69421)")));

    // Once ready, entries (after refreshNodes) go to the file one by one.
    session.refreshNodes();
    // The second completion line marks the end of the refresh, because the first one is still in
    // the journal from the handshake.
    ASSERT_TRUE(waitUntil([&] { return countLines(QStringLiteral("конфигурация получена (id 69421)")) == 2; }));
    EXPECT_TRUE(hasLine(QStringLiteral("want_config: база нод (69421)")));
    EXPECT_EQ(session.state(), RadioState::ready);
    durazodaze::FromRadio own;
    *own.mutable_node_info() = radio.nodes.at(0);
    // Exactly one line: none from the first download, which was folded into the summary, and one
    // from the refresh. The summary count stays at one for the same reason.
    EXPECT_EQ(files().count(describeFromRadio(own, true)), 1);
    EXPECT_EQ(files().count(QStringLiteral("база нод: 150 записей")), 1);
}

// --- Heartbeat and reconnection ------------------------------------------------------------

TEST_F(RadioSessionTest, SilentTcpRadioIsDroppedAndReconnected) {
    connectReady();
    // One answer is enough to show that this radio does answer heartbeats. From then on its
    // silence counts as a dead link.
    radio.heartbeatAnswers = 1;
    const qint64 framesAtReady = session.framesReceived();

    clock->advance(15s);  // first heartbeat, answered
    // Waits for both directions, the heartbeat at the radio and its answer at the session. If the
    // clock moved on before the answer was handled, the answer window would close and the link
    // would be dropped too early.
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 1 && session.framesReceived() > framesAtReady; }));
    drainEvents();
    clock->advance(15s);  // its answer window closes at 20 s; the second heartbeat at 30 s
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 2; }));
    drainEvents();
    EXPECT_EQ(session.state(), RadioState::ready);

    // The second heartbeat went out at 30 s and its answer window is 5 s, so the drop is due at 35
    // s. That is also the duration in the line, as the link became ready at 0 s.
    clock->advance(4999ms);
    EXPECT_EQ(session.dropCount(), 0);
    clock->advance(1ms);
    EXPECT_EQ(session.dropCount(), 1);
    EXPECT_TRUE(hasLine(QStringLiteral("Разрыв: нода не ответила на heartbeat (держалось 35с)")))
        << screen().join('\n').toStdString();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    EXPECT_TRUE(hasLine(QStringLiteral("Переподключение через 5 с")));
    EXPECT_FALSE(session.connectedAt());
    EXPECT_TRUE(session.myNodeNum());  // own-node facts survive a drop
    // The old socket must be gone before the next attempt, so that the count of one at the end
    // means the new link.
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));

    // The reconnection delay of 5 s runs from the drop; the attempt counter shows the very
    // millisecond at which it ends.
    clock->advance(4999ms);
    EXPECT_EQ(session.attempt(), 1);
    clock->advance(1ms);
    EXPECT_EQ(session.attempt(), 2);
    EXPECT_TRUE(hasLine(QStringLiteral("Попытка #2: TCP %1").arg(server.address())));
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_EQ(server.acceptedConnections(), 2);
    EXPECT_EQ(sessionSockets(), 1);
}

TEST_F(RadioSessionTest, RadioThatNeverAnswersHeartbeatsIsKept) {
    // A radio that has not answered a single heartbeat may simply not support answers, so its
    // silence is no sign of a dead link.
    radio.heartbeatAnswers = 0;
    connectReady();
    // Goes one interval at a time and waits for each heartbeat to arrive, so that every one is
    // sent over a working link and has its own chance of a wrong drop.
    for (int i = 0; i < 8; ++i) {
        clock->advance(15s);
        ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == i + 1; }));
        drainEvents();
    }
    // Closes the answer window of the last heartbeat too, at 125 s in all.
    clock->advance(5s);
    EXPECT_EQ(session.state(), RadioState::ready);
    EXPECT_EQ(session.dropCount(), 0);
}

TEST_F(RadioSessionTest, WithoutAutomaticReconnectionADropEndsIdle) {
    connectReady();
    QList<bool> flags;
    QObject::connect(&session, &RadioSession::autoReconnectChanged, [&flags](bool on) { flags.append(on); });
    // The flag must change before the connection closes, because it decides whether the drop leads
    // to a wait or to idle.
    session.setAutoReconnect(false);
    EXPECT_EQ(flags, QList<bool>({false}));

    radio.closeConnection();
    ASSERT_TRUE(waitState(RadioState::idle));
    // The duration is zero because the clock has not moved since the session became ready.
    EXPECT_TRUE(hasLine(QStringLiteral("Разрыв: TCP: нода закрыла соединение (держалось 0с)")));
    EXPECT_TRUE(linesStarting(QStringLiteral("Переподключение")).isEmpty());
    EXPECT_EQ(session.dropCount(), 1);
    // Far longer than the reconnection delay, so a timer started in spite of the flag would show
    // as a second attempt.
    clock->advance(60s);
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(session.attempt(), 1);
    EXPECT_EQ(sessionSockets(), 0);

    // reconnect acts from idle, with the counters kept.
    session.setAutoReconnect(true);
    session.reconnect();
    ASSERT_TRUE(waitState(RadioState::ready));
    // An explicit reconnect continues the count, whereas connectTo starts it again at one.
    EXPECT_EQ(session.attempt(), 2);
    EXPECT_EQ(session.dropCount(), 1);
}

TEST_F(RadioSessionTest, AResetConnectionIsADropToo) {
    connectReady();
    radio.resetConnection();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    const QStringList drops = linesStarting(QStringLiteral("Разрыв: "));
    ASSERT_EQ(drops.size(), 1);
    // The rest of the text depends on how the socket reports the reset, so the start of the line
    // is what gets checked.
    EXPECT_TRUE(drops[0].startsWith(QStringLiteral("Разрыв: TCP"))) << drops[0].toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("Переподключение через 5 с")));
}

TEST_F(RadioSessionTest, AFailedAttemptIsRetriedEveryFiveSeconds) {
    // Nothing listens at the address any more, so the attempt fails by itself and no timer of the
    // session is needed.
    server.stopListening();
    session.connectTo(target());
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    const QStringList errors = linesStarting(QStringLiteral("Ошибка подключения: "));
    ASSERT_EQ(errors.size(), 1);
    // The pairing hint belongs to time-outs; a refused connection must not carry it.
    EXPECT_FALSE(errors[0].contains(QStringLiteral("PIN")));
    EXPECT_TRUE(hasLine(QStringLiteral("Переподключение через 5 с")));
    EXPECT_EQ(session.dropCount(), 0);  // a failed attempt is not a drop

    clock->advance(5s);
    // The second error line proves that the second attempt has ended. The state alone could still
    // be the wait after the first one.
    ASSERT_TRUE(waitUntil([&] { return linesStarting(QStringLiteral("Ошибка подключения: ")).size() == 2; }));
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    EXPECT_EQ(session.attempt(), 2);

    // The server is back before the third attempt, so this one succeeds. The counter goes on
    // through failed and successful attempts alike: two failures and one success make 3.
    ASSERT_TRUE(server.listen());
    clock->advance(5s);
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_EQ(session.attempt(), 3);
}

TEST_F(RadioSessionTest, AnErrorMentioning133RetriesAfterOneSecondAndATimeOutHintsAtThePin) {
    struct Case {
        EndpointKind kind;
        LinkError error;
        QString line;
        QString wait;
        std::chrono::milliseconds delay;
    };
    const QString pin = QStringLiteral(" (возможно, ждали ввода PIN при сопряжении)");
    // The delay depends on the text alone: 133 anywhere gives 1 s, even as the end of an address,
    // while "13 3" does not match and gives 5 s. The pairing hint depends on the error's kind
    // alone, whatever the endpoint.
    const Case cases[] = {
        {EndpointKind::ble, LinkError(QStringLiteral("GATT 133")), QStringLiteral("Ошибка подключения: GATT 133"),
         QStringLiteral("Переподключение через 1 с"), 1s},
        // The text decides, wherever the digits stand in it.
        {EndpointKind::tcp, LinkError(QStringLiteral("TCP: нет ответа от 10.0.0.133")),
         QStringLiteral("Ошибка подключения: TCP: нет ответа от 10.0.0.133"),
         QStringLiteral("Переподключение через 1 с"), 1s},
        {EndpointKind::serial, LinkError(QStringLiteral("не удалось открыть COM3: 13 3")),
         QStringLiteral("Ошибка подключения: не удалось открыть COM3: 13 3"),
         QStringLiteral("Переподключение через 5 с"), 5s},
        // Every time-out carries the hint, not only a Bluetooth one; other failures do not.
        {EndpointKind::ble, LinkError(QStringLiteral("BLE: нет соединения за 20 с"), LinkError::Kind::timeout),
         QStringLiteral("Ошибка подключения: BLE: нет соединения за 20 с") + pin,
         QStringLiteral("Переподключение через 5 с"), 5s},
        {EndpointKind::tcp, LinkError(QStringLiteral("TCP: нет соединения за 10 с"), LinkError::Kind::timeout),
         QStringLiteral("Ошибка подключения: TCP: нет соединения за 10 с") + pin,
         QStringLiteral("Переподключение через 5 с"), 5s},
        {EndpointKind::ble, LinkError(QStringLiteral("сервис Durazodaze не найден")),
         QStringLiteral("Ошибка подключения: сервис Durazodaze не найден"), QStringLiteral("Переподключение через 5 с"),
         5s},
    };
    HeldTarget held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        journal.clear();
        // Transports of earlier cases stay in the list, so the count is taken first to tell the
        // new one from them.
        const qsizetype made = held.made.size();
        session.connectTo(held.target(c.kind));
        ASSERT_TRUE(waitUntil([&] { return held.made.size() > made && held.made.last()->connectPending(); }));
        held.made.last()->failConnect(c.error);
        ASSERT_TRUE(waitState(RadioState::waitingReconnect));
        EXPECT_TRUE(hasLine(c.line)) << screen().join('\n').toStdString();
        EXPECT_TRUE(hasLine(c.wait)) << screen().join('\n').toStdString();
        const int attempts = session.attempt();
        // The attempt must not start a millisecond early, and must start on the last one. For a
        // text with 133 that is 999 ms and then 1000 ms.
        clock->advance(c.delay - 1ms);
        EXPECT_EQ(session.attempt(), attempts);
        clock->advance(1ms);
        EXPECT_EQ(session.attempt(), attempts + 1);
        // The check above has started a further attempt whose connect is still pending. It has to
        // be ended here, or the next case would begin in the middle of it.
        ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    }
}

// --- Disconnecting and switching ------------------------------------------------------------

TEST_F(RadioSessionTest, AStalledDisconnectNoticeIsGivenUpAfterTwoSecondsAndNothingIsHandledMeanwhile) {
    HeldTarget held;
    session.connectTo(held.target());
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made.last()->connectPending(); }));
    // A guarded pointer, because the session destroys the transport at the end of the disconnect.
    const QPointer<HeldTransport> transport = held.made.last();
    transport->completeConnect();
    ASSERT_TRUE(waitUntil([&] { return !transport->sent.isEmpty(); }));
    // Set after the first request has gone out, so that it is the disconnect notice that hangs.
    transport->holdSends = true;
    const qsizetype sentBefore = transport->sent.size();
    const qsizetype packetsBefore = packets.size();

    const QFuture<void> done = session.disconnectRadio();
    ASSERT_TRUE(waitUntil([&] { return transport->sent.size() == sentBefore + 1; }));
    // A complete and valid packet comes in while the notice is stuck. It would be published in any
    // other state of the link, so an unchanged count shows that the session has stopped listening.
    durazodaze::FromRadio frame;
    frame.set_id(7);
    frame.mutable_packet()->set_from(0x1234);
    frame.mutable_packet()->mutable_decoded()->set_portnum(durazodaze::PortNum::TEXT_MESSAGE_APP);
    transport->emitFrame(writeToBuffer(frame));
    // Until the 2 seconds are over the session gives the notice its chance: the transport is not
    // closed and the future stays open.
    clock->advance(1999ms);
    EXPECT_EQ(transport->closeCount, 0);
    EXPECT_FALSE(done.isFinished());
    EXPECT_EQ(packets.size(), packetsBefore);
    // One write was added, the notice itself; the incoming frame has caused no other.
    EXPECT_EQ(transport->sent.size(), sentBefore + 1);

    clock->advance(1ms);
    // The pending write is given up, and the disconnect still finishes normally.
    ASSERT_TRUE(waitForFuture(done));
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(packets.size(), packetsBefore);
    EXPECT_FALSE(session.hasTransport());
}

TEST_F(RadioSessionTest, DisconnectTellsTheRadioAndForgetsTheOwnNode) {
    connectReady();
    const QFuture<void> done = session.disconnectRadio();
    // The future finishes when the session's side is done. The radio may read the notice later, so
    // its counter needs a wait of its own.
    ASSERT_TRUE(waitForFuture(done));
    EXPECT_EQ(session.state(), RadioState::idle);
    ASSERT_TRUE(waitUntil([&] { return radio.disconnectCount() == 1; }));
    EXPECT_EQ(radio.received().last().bytes, disconnectNotice);
    EXPECT_EQ(countLines(QStringLiteral("Отключено")), 1);
    // A disconnect by request forgets the facts of the own node, unlike a drop, which keeps them.
    EXPECT_FALSE(session.myNodeNum());
    EXPECT_FALSE(session.myInfo());
    EXPECT_FALSE(session.myUser());
    EXPECT_FALSE(session.metadata());
    EXPECT_FALSE(session.connectedAt());
    EXPECT_FALSE(session.hasTransport());
    EXPECT_TRUE(session.target());  // kept for reconnect
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(sessionSockets(), 0);

    // A second disconnect finds no link: it finishes, but writes no further line and sends no
    // further notice.
    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    EXPECT_EQ(countLines(QStringLiteral("Отключено")), 1);
    EXPECT_EQ(radio.disconnectCount(), 1);

    // Nothing comes back by itself.
    clock->advance(120s);
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(RadioSessionTest, ConnectingToAnotherRadioClosesTheFirstQuietly) {
    connectReady();
    // The second radio has its own node number, and that is how the test tells which of the two
    // the session is talking to.
    FakeRadio other(2, 0xB0B0B0B0);
    FakeRadioServer otherServer(other);
    ASSERT_TRUE(otherServer.listen());

    session.connectTo(Endpoint(EndpointKind::tcp, otherServer.address(), QStringLiteral("other")).toTarget());
    // Ready alone would not do, because the session is still ready with the first radio when the
    // wait may begin. The own node number shows that the state belongs to the second one.
    ASSERT_TRUE(waitUntil([&] {
        return session.state() == RadioState::ready && session.myNodeNum() && *session.myNodeNum() == 0xB0B0B0B0u;
    }));
    // The first radio still gets its notice; what is left out when switching is the journal line.
    ASSERT_TRUE(waitUntil([&] { return radio.disconnectCount() == 1; }));
    EXPECT_EQ(countLines(QStringLiteral("Отключено")), 0);
    // A new target starts the attempt counter again, and leaving the old one is not counted as a
    // drop.
    EXPECT_EQ(session.attempt(), 1);
    EXPECT_EQ(session.dropCount(), 0);
    EXPECT_TRUE(hasLine(QStringLiteral("Попытка #1: TCP %1").arg(otherServer.address())));
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(otherServer.openConnections(), 1);
    EXPECT_EQ(sessionSockets(), 1);
    EXPECT_EQ(other.wantConfigIds(), QList<quint32>({69420, 69421}));
}

TEST_F(RadioSessionTest, DisconnectDuringAPendingTcpConnectLeavesNothingBehind) {
    // This transport gives up its pending connect when it is closed. The session must take that as
    // its own doing and not report a failed attempt.
    HeldTarget held(/*abortOnClose=*/true);
    session.connectTo(held.target());
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made[0]->connectPending(); }));
    EXPECT_EQ(session.state(), RadioState::connecting);

    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    drainEvents();
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(countLines(QStringLiteral("Отключено")), 1);
    EXPECT_TRUE(linesStarting(QStringLiteral("Ошибка подключения")).isEmpty());
    // The guarded pointer turns null when the transport is destroyed, so nothing has kept it
    // alive.
    EXPECT_TRUE(held.made[0].isNull());  // closed and dropped
    EXPECT_EQ(states.count(RadioState::configuring), 0);

    // An aborted attempt must not lead to a retry; a second one would add a transport to the list.
    clock->advance(60s);
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(held.made.size(), 1);
}

#ifdef Q_OS_LINUX
TEST_F(RadioSessionTest, DisconnectDuringAPendingTcpConnectLeavesNoSocket) {
    // A loopback listener whose accept queue is full: the kernel drops further connection
    // requests, so a TCP connect to it stays pending.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // The port is left at 0, so the kernel picks a free one at bind, and getsockname reads it back
    // afterwards.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);
    // Takes the one place that Linux still grants with a backlog of 0. It is never accepted, so
    // the queue stays full for the session's own attempt.
    QTcpSocket filler;
    filler.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(filler.waitForConnected(5000));

    session.connectTo(Endpoint(EndpointKind::tcp, QStringLiteral("127.0.0.1:%1").arg(port)).toTarget());
    ASSERT_TRUE(waitState(RadioState::connecting));
    // How a full queue behaves is up to the system. If the attempt ends within 300 ms, there is no
    // pending connect to test, and the case is skipped instead of failing.
    if (waitUntil([&] { return session.state() != RadioState::connecting; }, 300)) {
        ::close(listener);
        GTEST_SKIP() << "the loopback connection was accepted despite the full queue";
    }
    // One socket is open for the pending attempt. The filler is not counted here, which is what
    // lets the zero below mean that the session has left nothing open.
    EXPECT_EQ(sessionSockets(), 1);

    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(sessionSockets(), 0);
    EXPECT_TRUE(linesStarting(QStringLiteral("Ошибка подключения")).isEmpty());
    EXPECT_FALSE(hasLine(QStringLiteral("want_config: конфигурация (69420)")));
    // Configuring is the state that follows a completed connect, so its absence shows that the
    // attempt never got that far.
    EXPECT_EQ(states.count(RadioState::configuring), 0);
    ::close(listener);
}
#endif

TEST_F(RadioSessionTest, ALateConnectOfAnAbandonedAttemptOnlyClosesItsOwnTransport) {
    // A transport that ignores the close while connecting, and closes slowly: its connect
    // completes after the session has given the attempt up.
    HeldTarget held(/*abortOnClose=*/false, /*holdClose=*/true);
    session.connectTo(held.target());
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made[0]->connectPending(); }));
    // A guarded pointer, because the test must notice when the session destroys the transport it
    // has left behind.
    QPointer<HeldTransport> abandoned = held.made[0];

    // Switch to the fake radio while the first attempt still waits.
    const QFuture<void> switched = session.connectTo(target());
    // The close has been asked for but is held, so the old transport is neither connected nor gone
    // when the connect completes. That is the moment in which a late result could be taken for the
    // new attempt's.
    ASSERT_TRUE(waitUntil([&] { return abandoned && abandoned->closeCount == 1; }));
    abandoned->completeConnect();  // too late
    abandoned->completeClose();
    ASSERT_TRUE(waitForFuture(switched));
    ASSERT_TRUE(waitState(RadioState::ready));
    drainEvents();

    EXPECT_TRUE(abandoned.isNull() || abandoned->sent.isEmpty());
    EXPECT_TRUE(abandoned.isNull());
    // One pair of requests reached the fake radio, and the journal has a single first request. Had
    // the late connect been taken as valid, there would be a second request line or one sent on
    // the old transport.
    EXPECT_EQ(radio.wantConfigIds(), QList<quint32>({69420, 69421}));
    EXPECT_EQ(countLines(QStringLiteral("want_config: конфигурация (69420)")), 1);
    EXPECT_TRUE(linesStarting(QStringLiteral("Ошибка подключения")).isEmpty());
    EXPECT_EQ(session.attempt(), 1);
    EXPECT_EQ(sessionSockets(), 1);
}

TEST_F(RadioSessionTest, ALateConnectAfterDisconnectDoesNotRevive) {
    HeldTarget held(/*abortOnClose=*/false, /*holdClose=*/true);
    session.connectTo(held.target());
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made[0]->connectPending(); }));
    QPointer<HeldTransport> abandoned = held.made[0];

    // The disconnect cannot finish yet, as the close is held. The late connect below falls into
    // this gap.
    const QFuture<void> stopped = session.disconnectRadio();
    ASSERT_TRUE(waitUntil([&] { return abandoned && abandoned->closeCount == 1; }));
    abandoned->completeConnect();
    drainEvents();
    // The session closes the transport that connected late; it sends nothing on it.
    EXPECT_EQ(abandoned->closeCount, 2);
    EXPECT_TRUE(abandoned->sent.isEmpty());
    abandoned->completeClose();
    ASSERT_TRUE(waitForFuture(stopped));
    drainEvents();
    // Once the close is complete, no one may hold the transport any longer.
    EXPECT_TRUE(abandoned.isNull());
    EXPECT_EQ(session.state(), RadioState::idle);
    EXPECT_EQ(states.count(RadioState::configuring), 0);
    EXPECT_FALSE(session.hasTransport());
}

TEST_F(RadioSessionTest, ReconnectActsOnlyWhenIdleOrWaiting) {
    connectReady();
    // With a working link there is nothing to do, so the future is already finished when the call
    // returns, and neither the attempt counter nor the socket changes.
    EXPECT_TRUE(session.reconnect().isFinished());
    drainEvents();
    EXPECT_EQ(session.attempt(), 1);
    EXPECT_EQ(server.acceptedConnections(), 1);
    EXPECT_EQ(sessionSockets(), 1);

    // While waiting it connects at once.
    radio.closeConnection();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    // No clock is moved here: the attempt starts without waiting for the 5-second delay.
    session.reconnect();
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_EQ(session.attempt(), 2);
    clock->advance(5s);  // the reconnection timer was cancelled
    EXPECT_EQ(session.attempt(), 2);
}

// --- Frames ----------------------------------------------------------------------------------

TEST_F(RadioSessionTest, AnUnparsableFrameIsJournalledAndNotPublished) {
    connectReady();
    // Moves the present away from the time of the last frame. Otherwise a reception time wrongly
    // set by the first bad frame would look unchanged.
    clock->advance(1s);
    struct Case {
        const char* what;
        const char* bytes;
        QString line;
    };
    // In the last two cases the bytes are well formed but the wire type is wrong: 0d is field 1 as
    // a fixed32, and inside the packet 08 is field 1 as a varint. A plain protobuf parser would
    // set such fields aside as unknown and succeed, so the session has to check for them itself.
    const Case cases[] = {
        {"a length past the end", "ffffff", QStringLiteral("Не разобран FromRadio (3 байт): ")},
        // The frame's id is a varint.
        {"a fixed32 under a varint tag", "0d01000000", QStringLiteral("Не разобран FromRadio (5 байт): ")},
        // The packet's sender is fixed32.
        {"a varint under a fixed32 tag of the packet", "12020805", QStringLiteral("Не разобран FromRadio (4 байт): ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        const qint64 frames = session.framesReceived();
        const int published = packets.size();
        // The values are taken anew for each case, because the good frame at the end of a case
        // changes all three.
        const auto lastRx = session.lastRxAt();
        radio.sendFramePayload(QByteArray::fromHex(c.bytes));
        ASSERT_TRUE(waitUntil([&] { return !linesStarting(c.line).isEmpty(); }));
        EXPECT_TRUE(linesStarting(c.line).first().contains(QStringLiteral("Invalid protocol message")));
        // A frame that cannot be parsed leaves no trace except its journal line: it is not
        // counted, not published and not taken as a sign of life.
        EXPECT_EQ(session.framesReceived(), frames);
        EXPECT_EQ(packets.size(), published);
        EXPECT_EQ(session.lastRxAt(), lastRx);
        EXPECT_EQ(session.state(), RadioState::ready);

        // The link goes on: the next frame is handled and published.
        radio.pushRebooted();
        ASSERT_TRUE(waitLine(QStringLiteral("нода перезагрузилась")));
        EXPECT_EQ(session.framesReceived(), frames + 1);
        ASSERT_EQ(packets.size(), published + 1);
        EXPECT_TRUE(packets.last().rebooted());
    }

    // An empty frame is a valid FromRadio with nothing set.
    const qint64 frames = session.framesReceived();
    const int published = packets.size();
    // Unlike the broken frames, this one is counted, published and sets the reception time,
    // although it carries nothing.
    radio.sendFramePayload(QByteArray());
    ASSERT_TRUE(waitLine(QStringLiteral("FromRadio notSet")));
    EXPECT_EQ(session.framesReceived(), frames + 1);
    EXPECT_EQ(packets.size(), published + 1);
    EXPECT_EQ(session.lastRxAt(), clock->now());
}

TEST_F(RadioSessionTest, ALogRecordThatDoesNotParseIsOneLineOfItsOwn) {
    HeldTarget held;
    session.connectTo(held.target(EndpointKind::ble));
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made.last()->connectPending(); }));
    held.made.last()->completeConnect();
    // No completion is ever sent, so the session stays in this state, and log records must be
    // accepted before it is ready.
    ASSERT_TRUE(waitState(RadioState::configuring));
    struct Case {
        const char* what;
        const char* bytes;
        QString line;
    };
    // 0a 05 promises five bytes and ends there. 25 is field 4 as a fixed32, the wrong wire type
    // for the level, and must be refused instead of being skipped as unknown. 0a 02 6f 6b is the
    // message "ok", and without a level or source the line is just that text.
    const Case cases[] = {
        {"cut off", "0a05", QStringLiteral("LogRecord (2 байт) не разобран")},
        // The level is an enumeration, a varint.
        {"a fixed32 under the level's tag", "2519000000", QStringLiteral("LogRecord (5 байт) не разобран")},
        {"whole", "0a026f6b", QStringLiteral("ok")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        held.made.last()->emitLog(NodeLogRecord{QByteArray::fromHex(c.bytes)});
        ASSERT_TRUE(waitLine(c.line)) << screen().join('\n').toStdString();
        // Broken and whole records alike are lines of the node, and each is the last in the
        // journal when checked, so nothing else was written after it.
        EXPECT_EQ(journal.lines().last().kind(), JournalKind::node);
    }
    EXPECT_EQ(session.state(), RadioState::configuring);
}

TEST_F(RadioSessionTest, StreamFaultsAndDebugOutputAreSortedOut) {
    connectReady();
    durazodaze::FromRadio rebooted;
    rebooted.set_rebooted(true);
    // The frame arrives in pieces and has to be put together again before it is parsed.
    radio.sendSplit(rebooted, 3);
    radio.sendText(QStringLiteral("\x1b[32mINFO  | lat=55.7512 ok\x1b[0m\r\n"));
    // A header that announces too long a frame must be discarded. The frames sent after it show
    // that the reader finds the start of the next one again.
    radio.sendOversizeHeader("tail\n");
    radio.sendLogRecord(durazodaze::LogRecord_Level_WARNING, QStringLiteral("GPS"), QStringLiteral("lon=37.61 fix"));
    radio.pushText(0x10000002, QStringLiteral("привет"));

    // This line comes from the last thing sent. The stream keeps its order, so everything before
    // it has been handled and the checks below need no waits.
    ASSERT_TRUE(waitLine(QStringLiteral("!10000002 → ^all TEXT_MESSAGE_APP: привет rssi -97")));
    EXPECT_TRUE(hasLine(QStringLiteral("нода перезагрузилась")));
    EXPECT_TRUE(hasLine(QStringLiteral("INFO  | lat=55.7512 ok")));
    EXPECT_TRUE(hasLine(QStringLiteral("WARNING [GPS] lon=37.61 fix")));
    // The file gets the reduced forms.
    EXPECT_TRUE(files().contains(QStringLiteral("INFO  | lat=… ok")));
    EXPECT_TRUE(files().contains(QStringLiteral("WARNING [GPS] lon=… fix")));
    // The file names the size in place of the message text: six Cyrillic letters of two bytes each
    // make 12.
    EXPECT_TRUE(files().contains(QStringLiteral("!10000002 → ^all TEXT_MESSAGE_APP (текст, 12 байт) rssi -97")));
    for (const JournalLine& line : journal.lines()) {
        if (line.text().startsWith(QStringLiteral("WARNING [GPS]")) ||
            line.text().startsWith(QStringLiteral("INFO  |"))) {
            EXPECT_EQ(line.kind(), JournalKind::node);
        }
        // The reboot notice arrives as a frame and not as debug output, so it is a line of the
        // radio.
        if (line.text() == QStringLiteral("нода перезагрузилась")) {
            EXPECT_EQ(line.kind(), JournalKind::radio);
        }
    }
}

// What a listener of `changed` reads when it is called.
struct Announced {
    RadioState state;
    bool hasTarget;
    int attempt;
    int drops;
    bool connected;
    std::optional<quint32> own;
    std::optional<QString> firmware;
};

// Only a state set and a change of the reconnection flag are announced. The target, the counters,
// the times and the own node's facts change without a word, and each is in place when the state
// set that follows it is announced, so a listener that reads them then shows nothing stale.
TEST_F(RadioSessionTest, OnlyStateSetsAndTheReconnectionFlagAreAnnounced) {
    QList<Announced> seen;
    int stateSets = 0;
    int flagChanges = 0;
    QObject::connect(&session, &RadioSession::changed, [&] {
        seen.append({session.state(), session.target().has_value(), session.attempt(), session.dropCount(),
                     session.connectedAt().has_value(), session.myNodeNum(),
                     session.metadata()
                         ? std::optional<QString>(QString::fromStdString(session.metadata()->firmware_version()))
                         : std::nullopt});
    });
    QObject::connect(&session, &RadioSession::stateChanged, [&] { ++stateSets; });
    QObject::connect(&session, &RadioSession::autoReconnectChanged, [&] { ++flagChanges; });
    // Finds the first snapshot with the given state at or after an index. The index matters
    // because states come round again: without it, the second connecting would be taken for the
    // first.
    const auto firstIn = [&](RadioState state, qsizetype from = 0) -> std::optional<Announced> {
        for (qsizetype i = from; i < seen.size(); ++i)
            if (seen[i].state == state) return seen[i];
        return std::nullopt;
    };
    const quint32 own = radio.myInfo.my_node_num();

    // Connecting: the new target and attempt, then the own node, are seen with the states.
    connectReady();
    // Each announcement must belong to a state set or a flag change. Equal sums show that there
    // were no others.
    EXPECT_EQ(seen.size(), stateSets + flagChanges);
    const std::optional<Announced> connecting = firstIn(RadioState::connecting);
    ASSERT_TRUE(connecting);
    EXPECT_TRUE(connecting->hasTarget);
    EXPECT_EQ(connecting->attempt, 1);
    // The first download has already brought the own node's number and firmware, so they must be
    // readable as soon as loadingNodes is announced.
    const std::optional<Announced> loading = firstIn(RadioState::loadingNodes);
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->own, own);
    EXPECT_EQ(loading->firmware, QString::fromStdString(radio.metadata.firmware_version()));
    ASSERT_EQ(seen.last().state, RadioState::ready);
    EXPECT_TRUE(seen.last().connected);

    // Frames and debug output, also ones that bring the own node's facts with other values, are
    // taken without a word.
    const qsizetype atReady = seen.size();
    // Makes the reception time checked below differ from that of the handshake.
    clock->advance(1s);
    qint64 frames = session.framesReceived();
    for (int i = 0; i < 30; ++i) radio.sendFramePayload(QByteArray());
    radio.pushText(0x10000002, QStringLiteral("привет"));
    radio.pushRebooted();
    radio.sendText(QStringLiteral("INFO  | boot\n"));
    durazodaze::DeviceMetadata updated = radio.metadata;
    // The facts must differ from the known ones; with equal values a missing announcement would
    // prove nothing.
    updated.set_firmware_version("2.7.0.fake");
    durazodaze::FromRadio fact;
    *fact.mutable_metadata() = updated;
    radio.sendFrame(fact);
    fact.Clear();
    fact.mutable_node_info()->set_num(own);
    *fact.mutable_node_info()->mutable_user() = radio.ownUser();
    fact.mutable_node_info()->mutable_user()->set_long_name("Другое имя");
    radio.sendFrame(fact);
    // 30 empty frames, the text packet, the reboot notice, the metadata and the node entry make
    // 34. The debug text is no frame and has to be waited for by its line.
    frames += 34;
    ASSERT_TRUE(waitUntil([&] { return session.framesReceived() >= frames; }));
    ASSERT_TRUE(waitLine(QStringLiteral("INFO  | boot")));
    EXPECT_EQ(session.lastRxAt(), clock->now());
    ASSERT_TRUE(session.metadata());
    EXPECT_EQ(session.metadata()->firmware_version(), "2.7.0.fake");
    ASSERT_TRUE(session.myUser());
    EXPECT_EQ(session.myUser()->long_name(), "Другое имя");
    EXPECT_EQ(seen.size(), atReady);

    // A drop: counted and `connectedAt` cleared before the state after the teardown is announced;
    // the next attempt is seen with its state.
    radio.closeConnection();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    EXPECT_EQ(seen.size(), stateSets + flagChanges);
    // The search starts behind the first handshake, and the snapshot has to show the drop as
    // already counted and the connection time as already cleared.
    const std::optional<Announced> waiting = firstIn(RadioState::waitingReconnect, atReady);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->drops, 1);
    EXPECT_FALSE(waiting->connected);
    EXPECT_EQ(waiting->own, own) << "the own node survives a drop";
    clock->advance(5s);
    ASSERT_TRUE(waitState(RadioState::ready));
    drainEvents();
    EXPECT_EQ(seen.size(), stateSets + flagChanges);
    const std::optional<Announced> again = firstIn(RadioState::connecting, atReady);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->attempt, 2);

    // The reconnection flag set to what it is already, then changed.
    const qsizetype beforeFlag = seen.size();
    // The flag is on by default, so this sets what is already there and must stay silent.
    session.setAutoReconnect(true);
    EXPECT_EQ(seen.size(), beforeFlag);
    session.setAutoReconnect(false);
    EXPECT_EQ(seen.size(), beforeFlag + 1);
    EXPECT_EQ(flagChanges, 1);

    // Without reconnection a drop ends idle with the own node kept; a disconnection then forgets
    // it, and the state set to idle once more tells the listeners so.
    radio.closeConnection();
    ASSERT_TRUE(waitState(RadioState::idle));
    ASSERT_EQ(seen.last().state, RadioState::idle);
    EXPECT_EQ(seen.last().own, own);
    // There is no link left to close, but the disconnect still has to forget the own node and
    // announce idle again. Without that second announcement listeners would go on showing the old
    // node.
    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    EXPECT_EQ(seen.last().state, RadioState::idle);
    EXPECT_EQ(seen.last().own, std::nullopt);
    EXPECT_EQ(seen.last().firmware, std::nullopt);
    EXPECT_EQ(seen.size(), stateSets + flagChanges);
}

// --- Send queue over the link -----------------------------------------------------------------

TEST_F(RadioSessionTest, WithoutALinkAPacketIsDisconnectedAtOnce) {
    durazodaze::MeshPacket packet = textPacket(0, true);
    const QFuture<DeliveryResult> result = session.sendPacket(packet);
    // No event loop has run since the call, so the result must be there already when sendPacket
    // returns.
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result().status(), DeliveryStatus::disconnected);
    EXPECT_FALSE(result.result().sent());

    // A bare message has no delivery result to carry the outcome, so the missing link is reported
    // as an error of the future.
    const QFuture<void> sent = session.send(durazodaze::ToRadio());
    ASSERT_TRUE(waitForFuture(sent));
    EXPECT_EQ(futureErrorText(sent), QStringLiteral("нет соединения с нодой"));
}

TEST_F(RadioSessionTest, PacketsAreHeldUntilTheQueueReportOrFiveSeconds) {
    connectReady();
    // The radio takes packets but does not report them. The second packet may not follow until the
    // first is reported or its 5 seconds are over.
    radio.queueReport = FakeRadio::QueueReport::none;
    durazodaze::MeshPacket first = textPacket(11, false);
    durazodaze::MeshPacket second = textPacket(12, false);
    const auto a = session.sendPacket(first);
    const auto b = session.sendPacket(second);
    ASSERT_TRUE(waitUntil([&] { return radio.meshPackets().size() == 1; }));
    // The write of the first packet has to be handled completely before the clock moves, since its
    // 5-second wait belongs to that write.
    drainEvents();
    clock->advance(4999ms);
    EXPECT_EQ(session.queue().queuedCount(), 1);
    EXPECT_EQ(radio.meshPackets().size(), 1);
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return radio.meshPackets().size() == 2; }));
    // No acknowledgement was asked for, so being taken by the radio is enough. Here that was
    // merely assumed after 5 s, and acceptanceObserved tells the two cases apart.
    EXPECT_EQ(outcome(a)->status(), DeliveryStatus::acked);
    EXPECT_FALSE(outcome(a)->acceptanceObserved());

    // With reports, the next packet follows the report at once.
    radio.queueReport = FakeRadio::QueueReport::normal;
    // The second packet was also sent without a report. Its own wait must run out before the third
    // can go.
    clock->advance(5s);
    durazodaze::MeshPacket third = textPacket(13, false);
    durazodaze::MeshPacket fourth = textPacket(14, false);
    const auto c = session.sendPacket(third);
    const auto d = session.sendPacket(fourth);
    // The last packet is finished last, so its outcome implies that of the third. The clock stands
    // still meanwhile, which shows that the report releases the next packet and not the timer.
    ASSERT_TRUE(waitUntil([&] { return outcome(d).has_value(); }));
    EXPECT_EQ(outcome(c)->status(), DeliveryStatus::acked);
    EXPECT_TRUE(outcome(c)->acceptanceObserved());
    const QList<durazodaze::MeshPacket> sent = radio.meshPackets();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[2].id(), 13u);
    EXPECT_EQ(sent[3].id(), 14u);
}

TEST_F(RadioSessionTest, DeliveryOutcomesFromTheRadio) {
    connectReady();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        DeliveryStatus status;
        QString text;
        std::optional<durazodaze::MeshPacket_AckProofStatus> proof;
    };
    // The cases build on each other, because the radio keeps its settings: the second has to undo
    // the refusal of the first, and the third changes just the acknowledgement's error. A refused
    // packet has no proof, as no acknowledgement comes for it.
    const Case cases[] = {
        {"refused", [this] { radio.queueResult = 1; }, DeliveryStatus::rejected, "rejected", std::nullopt},
        {"acknowledged",
         [this] {
             radio.queueResult = 0;
             radio.routingError = durazodaze::Routing_Error_NONE;
         },
         DeliveryStatus::acked, "acked", durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID},
        {"retransmissions ran out", [this] { radio.routingError = durazodaze::Routing_Error_MAX_RETRANSMIT; },
         DeliveryStatus::failed, "failed(MAX_RETRANSMIT)", durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        durazodaze::MeshPacket packet = textPacket(0, true);
        const auto result = session.sendPacket(packet);
        // The packet was made with id 0. The queue has to choose an id and write it back, so that
        // the caller can recognise the packet at the radio.
        EXPECT_NE(packet.id(), 0u);
        ASSERT_TRUE(waitUntil([&] { return outcome(result).has_value(); }));
        EXPECT_EQ(outcome(result)->status(), c.status);
        EXPECT_EQ(outcome(result)->toString(), c.text);
        EXPECT_EQ(outcome(result)->ackProof(), c.proof);
        EXPECT_EQ(radio.meshPackets().last().id(), packet.id());
    }
}

TEST_F(RadioSessionTest, NoAcknowledgementTimesOutAfterFiveMinutes) {
    connectReady();
    radio.ackMode = FakeRadio::AckMode::none;
    durazodaze::MeshPacket packet = textPacket(21, true);
    const auto result = session.sendPacket(packet);
    // The five minutes belong to the wait for the acknowledgement, so the packet must have reached
    // that stage before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return session.queue().awaitingCount() == 1; }));
    clock->advance(299999ms);
    EXPECT_FALSE(outcome(result));
    clock->advance(1ms);
    ASSERT_TRUE(outcome(result));
    EXPECT_EQ(outcome(result)->status(), DeliveryStatus::timeout);

    // An answer that does not parse never reaches the queue: that packet times out too.
    radio.ackMode = FakeRadio::AckMode::unparsable;
    durazodaze::MeshPacket other = textPacket(22, true);
    const auto unparsable = session.sendPacket(other);
    // The outer packet parses and is published; it is the answer inside that does not. Waiting for
    // it here makes sure that the queue has had its chance to react before the checks.
    ASSERT_TRUE(waitUntil([&] {
        for (const durazodaze::FromRadio& frame : std::as_const(packets)) {
            if (frame.has_packet() && frame.packet().decoded().request_id() == 22) return true;
        }
        return false;
    }));
    EXPECT_EQ(session.queue().awaitingCount(), 1);
    EXPECT_FALSE(outcome(unparsable));
    // The packet is still waiting and ends like one that was never answered.
    clock->advance(300s);
    EXPECT_EQ(outcome(unparsable)->status(), DeliveryStatus::timeout) << screen().join('\n').toStdString();

    // Nor does one whose error reason (an enumeration, a varint) comes as a fixed32: read as an
    // acknowledgement without error, it would report a packet delivered that may not have been.
    radio.ackMode = FakeRadio::AckMode::none;
    durazodaze::MeshPacket third = textPacket(23, true);
    const auto misplaced = session.sendPacket(third);
    ASSERT_TRUE(waitUntil([&] { return session.queue().awaitingCount() == 1; }));
    durazodaze::FromRadio answer;
    durazodaze::MeshPacket* routing = answer.mutable_packet();
    routing->set_from(third.to());
    routing->set_to(radio.ownNodeNum());
    // Marks the answer so that it can be recognised among the published packets.
    routing->set_id(9023);
    routing->mutable_decoded()->set_portnum(durazodaze::ROUTING_APP);
    routing->mutable_decoded()->set_request_id(23);
    // 1d is the tag of field 3 with the wire type of a fixed32, followed by four zero bytes. The
    // length is given because the string would otherwise end at the first zero.
    routing->mutable_decoded()->set_payload(std::string("\x1d\x00\x00\x00\x00", 5));
    radio.sendFrame(answer);
    ASSERT_TRUE(waitUntil([&] { return packets.last().packet().id() == 9023; }));
    EXPECT_EQ(session.queue().awaitingCount(), 1);
    EXPECT_FALSE(outcome(misplaced));
    clock->advance(300s);
    EXPECT_EQ(outcome(misplaced)->status(), DeliveryStatus::timeout);
}

TEST_F(RadioSessionTest, ADropFinishesWaitingPacketsByWhatTheRadioHadTaken) {
    connectReady();
    // Keeps packets 31 to 33 waiting: the radio reports them as taken but does not acknowledge
    // them.
    radio.ackMode = FakeRadio::AckMode::none;
    QList<QFuture<DeliveryResult>> awaiting;
    for (quint32 id = 31; id <= 33; ++id) {
        durazodaze::MeshPacket packet = textPacket(id, true);
        awaiting.append(session.sendPacket(packet));
    }
    ASSERT_TRUE(waitUntil([&] { return session.queue().awaitingCount() == 3; }));
    // Changed after the first three are reported, so the fourth reaches the radio but stays in
    // flight without a report.
    radio.queueReport = FakeRadio::QueueReport::none;
    durazodaze::MeshPacket last = textPacket(34, true);
    const auto queued = session.sendPacket(last);
    ASSERT_TRUE(waitUntil([&] { return radio.meshPackets().size() == 4; }));
    ASSERT_TRUE(session.queue().hasInFlight());

    radio.closeConnection();
    ASSERT_TRUE(waitUntil([&] { return outcome(queued).has_value(); }));
    for (const auto& result : awaiting) {
        ASSERT_TRUE(outcome(result));
        EXPECT_EQ(outcome(result)->status(), DeliveryStatus::disconnected);
        // These three were reported as taken by the radio, so they count as sent although their
        // fate on the way is unknown.
        EXPECT_TRUE(outcome(result)->sent());
    }
    EXPECT_EQ(outcome(queued)->status(), DeliveryStatus::disconnected);
    // The radio did receive this one, but the session has no report of it and may not claim so.
    EXPECT_FALSE(outcome(queued)->sent());
}

TEST_F(RadioSessionTest, AnAssumedAcceptanceIsNotSentWhenTheLinkDrops) {
    connectReady();
    // A configuration write whose queue report never comes; the radio reboots and the link
    // drops before its acknowledgement.
    radio.queueReport = FakeRadio::QueueReport::none;
    radio.ackMode = FakeRadio::AckMode::none;
    durazodaze::MeshPacket packet = textPacket(41, true);
    const auto result = session.sendPacket(packet);
    ASSERT_TRUE(waitUntil([&] { return radio.meshPackets().size() == 1; }));
    drainEvents();
    // After 5 s without a report the queue assumes acceptance and goes on to wait for the
    // acknowledgement.
    clock->advance(5s);
    ASSERT_EQ(session.queue().awaitingCount(), 1);
    radio.pushRebooted();
    radio.closeConnection();
    ASSERT_TRUE(waitUntil([&] { return outcome(result).has_value(); }));
    EXPECT_EQ(outcome(result)->status(), DeliveryStatus::disconnected);
    // The assumption moves the queue on but is no evidence. When the link drops, the packet counts
    // as not sent, because the radio never confirmed it.
    EXPECT_FALSE(outcome(result)->sent());
}

TEST_F(RadioSessionTest, HeartbeatAnswersDoNotDisturbTheQueue) {
    connectReady();
    // With -1 the heartbeat is answered, and the answer is a queue report that could be mistaken
    // for the packet's.
    radio.heartbeatAnswers = -1;
    radio.queueReport = FakeRadio::QueueReport::none;
    // The packet goes out at 11 s; the heartbeat at 15 s falls inside its 5-second wait.
    clock->advance(11s);
    durazodaze::MeshPacket packet = textPacket(51, true);
    const auto result = session.sendPacket(packet);
    ASSERT_TRUE(waitUntil([&] { return radio.meshPackets().size() == 1; }));
    drainEvents();
    const qint64 frames = session.framesReceived();
    // 11 + 4 = 15 s, when the heartbeat is due, and still one second before the packet's wait ends
    // at 16 s.
    clock->advance(4s);
    // The higher frame count shows that the answer has been handled. Without it the checks could
    // run before the report had any chance to do harm.
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 1 && session.framesReceived() > frames; }));
    EXPECT_TRUE(session.queue().hasInFlight());  // the heartbeat's report names no packet
    EXPECT_FALSE(outcome(result));
}
