#include "core/radio/radio_session.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "core/radio/journal.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"

namespace {

// Sleeps in the event loop until the condition holds (checked every 20 ms) or the guard
// passes; true when it holds.
bool waitIdle(const std::function<bool()>& condition, int guardMs) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
    return condition();
}

}  // namespace

// The session on the system clock with the program's own timings, against the fake radio on
// 127.0.0.1: it connects, gets a packet acknowledged, keeps the link through its first
// heartbeat (15 s over TCP) and disconnects.
TEST(RadioSessionSmoke, RealTimingsOverTcp) {
    Journal journal;
    FakeRadio radio(5);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    RadioSession session(journal);

    session.connectTo(Endpoint(EndpointKind::tcp, server.address()).toTarget());
    ASSERT_TRUE(waitIdle([&] { return session.state() == RadioState::ready; }, 15000));
    ASSERT_TRUE(session.myUser());

    durazodaze::MeshPacket packet;
    packet.set_to(radio.nodes.at(1).num());
    packet.set_want_ack(true);
    packet.mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    packet.mutable_decoded()->set_payload("проверка");
    const QFuture<DeliveryResult> result = session.sendPacket(packet);
    ASSERT_TRUE(waitIdle([&] { return result.isFinished(); }, 15000));
    EXPECT_EQ(result.result().status(), DeliveryStatus::acked);
    EXPECT_TRUE(result.result().acceptanceObserved());

    const qint64 frames = session.framesReceived();
    ASSERT_TRUE(waitIdle([&] { return radio.heartbeatCount() == 1 && session.framesReceived() > frames; }, 30000));
    EXPECT_EQ(session.state(), RadioState::ready);
    EXPECT_EQ(session.dropCount(), 0);

    const QFuture<void> stopped = session.disconnectRadio();
    ASSERT_TRUE(waitIdle([&] { return stopped.isFinished(); }, 15000));
    EXPECT_EQ(session.state(), RadioState::idle);
    ASSERT_TRUE(waitIdle([&] { return radio.disconnectCount() == 1; }, 15000));
    int disconnected = 0;
    for (const JournalLine& line : journal.lines()) disconnected += line.text() == QStringLiteral("Отключено") ? 1 : 0;
    EXPECT_EQ(disconnected, 1);
}
