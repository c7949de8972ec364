/*
 * Runs a radio session over serial, Bluetooth LE and hand-held transports, and covers how a link
 * ends: a closed port, failed writes, failed attempts, disposal and destruction. The fixture
 * brings the session, the fake radio, the journal and a clock that the tests advance by hand. A
 * test moves the clock to make a timer due, then waits for the effect to travel through the event
 * loop before checking it. Heartbeat and drop rules differ by kind of link, so their numbers here
 * are not those of TCP.
 */
#include "core/radio/radio_session.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/proto/wire.h"
#include "core/transport/fakes/fake_ble_central.h"
#include "core/transport/link_backends.h"
#include "fake_radio/fake_radio_ble.h"
#include "fake_radio/fake_radio_serial.h"
#include "session_fixture.h"

using namespace std::chrono_literals;

namespace {

// Builds the frame that ends a configuration download. The number has to repeat the one the
// session asked with; a completion that does not fit the state leaves the state alone.
durazodaze::FromRadio completion(quint32 number) {
    durazodaze::FromRadio frame;
    frame.set_config_complete_id(number);
    return frame;
}

}  // namespace

using RadioSessionLinksTest = SessionFixture;

TEST(FormatDuration, HoursMinutesSeconds) {
    struct Case {
        std::chrono::milliseconds duration;
        const char* text;
    };
    // Part seconds are cut off, and hours do not roll over into days: 90061 s is 25 × 3600 + 61,
    // so 25 hours, 1 minute, 1 second. Once a larger unit appears, the smaller ones follow even
    // when zero (3600 s), and a negative duration counts as zero.
    const Case cases[] = {
        {3725s, "1ч 2м 5с"}, {3723s, "1ч 2м 3с"}, {59s, "59с"},  {60s, "1м 0с"},        {3600s, "1ч 0м 0с"},
        {240s, "4м 0с"},     {7s, "7с"},          {999ms, "0с"}, {90061s, "25ч 1м 1с"}, {-5s, "0с"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDuration(c.duration), QString::fromUtf8(c.text)) << c.duration.count();
}

// --- Serial ----------------------------------------------------------------------------------

TEST_F(RadioSessionLinksTest, SerialRadioHandshakesAndIsNeverDroppedForSilence) {
    FakeRadioSerial serial(radio);
    LinkBackends backends;
    backends.serialLinkFactory = serial.linkFactory();
    session.connectTo(
        Endpoint(EndpointKind::serial, QStringLiteral("COM7"), QStringLiteral("Fake")).toTarget(backends));
    ASSERT_TRUE(waitState(RadioState::ready));
    // The serial link has to open with 32 bytes of 0xC3, ahead of the first request. The fake
    // hands over what came outside frames as text, so they show up here.
    EXPECT_TRUE(serial.textReceived().startsWith(QByteArray(32, char(0xC3))));
    EXPECT_EQ(radio.wantConfigIds(), QList<quint32>({69420, 69421}));
    EXPECT_TRUE(session.myUser());
    ASSERT_EQ(linesStarting(QStringLiteral("Попытка #1: ")).size(), 1);

    // Debug text of the radio becomes node lines.
    radio.sendText(QStringLiteral("boot ok\r\nhalf"));
    radio.sendText(QStringLiteral(" line\n"));
    ASSERT_TRUE(waitLine(QStringLiteral("half line")));
    EXPECT_TRUE(hasLine(QStringLiteral("boot ok")));

    // Heartbeats every 60 s; the radio answers the first, then falls silent: kept anyway.
    radio.heartbeatAnswers = 1;
    // One millisecond short of the interval shows that the heartbeat is not early; the next
    // millisecond makes it due.
    clock->advance(59999ms);
    EXPECT_EQ(radio.heartbeatCount(), 0);
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 1; }));
    // Five more intervals give 1 + 5 = 6 heartbeats. Over TCP, silence after an answered heartbeat
    // would drop the link; a serial link must stay ready.
    clock->advance(300s);
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 6; }));
    EXPECT_EQ(session.state(), RadioState::ready);
    EXPECT_EQ(session.dropCount(), 0);

    // The end of the port's data is a drop.
    radio.closeConnection();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    EXPECT_EQ(linesStarting(QStringLiteral("Разрыв: ")).size(), 1);
    clock->advance(5s);
    ASSERT_TRUE(waitState(RadioState::ready));
    EXPECT_EQ(session.attempt(), 2);
}

// --- Bluetooth LE ------------------------------------------------------------------------------

TEST_F(RadioSessionLinksTest, BluetoothRadioHandshakesAndSendsItsLogOnItsOwnChannel) {
    // The fake radio and the session's backend have to share this central, or the session would
    // find no device under the radio's id.
    auto central = std::make_shared<FakeBleCentral>();
    FakeRadioBle ble(radio, central, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    LinkBackends backends;
    backends.bleCentral = central;
    session.connectTo(Endpoint(EndpointKind::ble, ble.deviceId(), QStringLiteral("Fake")).toTarget(backends));
    ASSERT_TRUE(waitState(RadioState::ready));
    // The request is the varint tag 0x18 followed by 69420 in groups of seven bits: 44 + 30 × 128
    // + 4 × 16384.
    EXPECT_EQ(radio.received().at(0).bytes, QByteArray::fromHex("18ac9e04"));
    ASSERT_TRUE(session.myNodeNum());
    EXPECT_EQ(*session.myNodeNum(), radio.ownNodeNum());

    radio.sendLogRecord(durazodaze::LogRecord_Level_INFO, QStringLiteral("GPS"), QStringLiteral("fix ok lat=55.75"),
                        false);
    ASSERT_TRUE(waitLine(QStringLiteral("INFO [GPS] fix ok lat=55.75")));
    // The screen keeps the position, while the file gets the same line with the latitude cut out.
    EXPECT_TRUE(files().contains(QStringLiteral("INFO [GPS] fix ok lat=…")));
    // Both bytes announce a further byte that never comes, so the record cannot be parsed. It
    // becomes one line giving its size, and the link stays up.
    central->sendLogRecord(ble.deviceId(), QByteArray::fromHex("ffff"));
    ASSERT_TRUE(waitLine(QStringLiteral("LogRecord (2 байт) не разобран")));
    for (const JournalLine& line : journal.lines()) {
        if (line.text().startsWith(QStringLiteral("LogRecord (")) ||
            line.text().startsWith(QStringLiteral("INFO [GPS]"))) {
            EXPECT_EQ(line.kind(), JournalKind::node);
        }
    }

    // Heartbeats every 60 s, never a drop for silence.
    radio.heartbeatAnswers = 1;
    clock->advance(60s);
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 1; }));
    // Three more intervals without an answer: 1 + 3 = 4 heartbeats and still no drop.
    clock->advance(180s);
    ASSERT_TRUE(waitUntil([&] { return radio.heartbeatCount() == 4; }));
    EXPECT_EQ(session.state(), RadioState::ready);

    radio.closeConnection();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    EXPECT_EQ(linesStarting(QStringLiteral("Разрыв: BLE")).size(), 1) << screen().join('\n').toStdString();
}

// --- Failures to send ------------------------------------------------------------------------

TEST_F(RadioSessionLinksTest, FailedWritesAreJournalledWhereTheyHappen) {
    HeldTarget held;
    const QFuture<void> connected = session.connectTo(held.target());
    // The connect must be pending before the test completes it by hand, and the transport is made
    // only in the course of connectTo.
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made[0]->connectPending(); }));
    HeldTransport* transport = held.made[0];
    transport->completeConnect();
    // connect completes once the first request is out, long before the radio is ready.
    ASSERT_TRUE(waitForFuture(connected));
    EXPECT_EQ(session.state(), RadioState::configuring);
    ASSERT_EQ(transport->sent.size(), 1);
    EXPECT_EQ(transport->sent[0], QByteArray::fromHex("18ac9e04"));

    // Writes fail from here on, but frames still come in. The completion moves the state to
    // loadingNodes even though the request that goes with it cannot be written; the failure is a
    // journal line and no drop.
    transport->failSends = true;
    transport->emitFrame(writeToBuffer(completion(69420)));
    ASSERT_TRUE(waitLine(QStringLiteral("want_config не отправлен: held: запись не удалась")));
    EXPECT_EQ(session.state(), RadioState::loadingNodes);

    // At 15 s the heartbeat is due and fails as well. The node-database watchdog has run once by
    // then, at 10 s, and gives up at 30 s, so the state is still loadingNodes.
    clock->advance(15s);
    ASSERT_TRUE(waitLine(QStringLiteral("heartbeat не отправлен: held: запись не удалась")));
    EXPECT_EQ(session.state(), RadioState::loadingNodes);

    // A packet that cannot be written is disconnected, not lost.
    durazodaze::MeshPacket packet;
    packet.set_want_ack(true);
    const QFuture<DeliveryResult> result = session.sendPacket(packet);
    ASSERT_TRUE(waitForFuture(result));
    EXPECT_EQ(result.result().status(), DeliveryStatus::disconnected);

    // The link reports its end: a drop, then a new attempt.
    transport->end(QStringLiteral("held: конец"));
    ASSERT_TRUE(waitLine(QStringLiteral("Разрыв: held: конец")));
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
}

TEST_F(RadioSessionLinksTest, AFailedFirstRequestFailsTheAttempt) {
    HeldTarget held;
    session.connectTo(held.target());
    ASSERT_TRUE(waitUntil([&] { return !held.made.isEmpty() && held.made[0]->connectPending(); }));
    // This has to be set before the connect completes, because the first request goes out right
    // then. A failure of that request belongs to the attempt, so it is reported as a connection
    // error and not counted as a drop.
    held.made[0]->failSends = true;
    held.made[0]->completeConnect();
    ASSERT_TRUE(waitState(RadioState::waitingReconnect));
    EXPECT_TRUE(hasLine(QStringLiteral("Ошибка подключения: held: запись не удалась")));
    EXPECT_EQ(session.dropCount(), 0);
    EXPECT_EQ(states, QList<RadioState>({RadioState::idle, RadioState::connecting, RadioState::configuring,
                                         RadioState::waitingReconnect}));
}

TEST_F(RadioSessionLinksTest, AFactoryThatFailsIsAFailedAttempt) {
    // With reconnection off, a failed attempt ends in idle and not in a wait for the next one.
    session.setAutoReconnect(false);
    session.connectTo(RadioTarget(QStringLiteral("broken"), Endpoint(EndpointKind::ble, QStringLiteral("x")),
                                  [](const Transport::LogAction&) -> std::unique_ptr<Transport> {
                                      // The factory throws before there is a transport. The
                                      // session has to turn that into a failed attempt, with the
                                      // error's text in the journal.
                                      throw LinkError(QStringLiteral("Bluetooth выключен"));
                                  }));
    ASSERT_TRUE(waitLine(QStringLiteral("Ошибка подключения: Bluetooth выключен")));
    ASSERT_TRUE(waitState(RadioState::idle));
    EXPECT_FALSE(session.hasTransport());
}

// --- Disposal ----------------------------------------------------------------------------------

TEST_F(RadioSessionLinksTest, DisposeEndsTheLinkAndThePacketStream) {
    connectReady();
    // The spies are attached after the handshake, so the counts below cover the disposal alone.
    QSignalSpy closed(&session, &RadioSession::packetsClosed);
    QSignalSpy changed(&session, &RadioSession::changed);
    const int published = packets.size();

    session.dispose();
    // The second call must do nothing; otherwise packetsClosed would be emitted twice.
    session.dispose();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(sessionSockets(), 0);
    radio.pushText(0x10000001, QStringLiteral("поздно"));
    // A minute outlasts both the heartbeat interval and the reconnection delay, so a timer left
    // running would show up as a new connection or a signal.
    clock->advance(60s);
    EXPECT_EQ(packets.size(), published);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(server.acceptedConnections(), 1);
    EXPECT_TRUE(session.isDisposed());

    // A disposed session connects no more.
    session.connectTo(target());
    clock->advance(10s);
    EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(RadioSessionLinksTest, DestroyingAConnectedSessionReleasesTheLink) {
    auto own = std::make_unique<RadioSession>(journal, clock);
    own->connectTo(target());
    ASSERT_TRUE(waitUntil([&] { return own->state() == RadioState::ready; }));
    durazodaze::MeshPacket packet;
    packet.set_want_ack(true);
    // Without an acknowledgement the packet stays in the queue, so its future is still open when
    // the session is destroyed.
    radio.ackMode = FakeRadio::AckMode::none;
    const QFuture<DeliveryResult> result = own->sendPacket(packet);
    ASSERT_TRUE(waitUntil([&] { return own->queue().awaitingCount() == 1; }));

    // The destructor has to finish the open future, or its holder would wait for ever.
    own.reset();
    ASSERT_TRUE(waitForFuture(result));
    EXPECT_EQ(result.result().status(), DeliveryStatus::disconnected);
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    // Passes the deadlines of the destroyed session's timers; none of them may still call into it.
    clock->advance(60s);
}
