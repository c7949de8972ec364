// Node commands and position sharing through a real radio session, talking to the fake radio
// over TCP on 127.0.0.1.
#include "core/proto/wire.h"
#include "core/radio/session_fixture.h"
#include "mesh/node_actions.h"
#include "mesh/position_sharer.h"
#include "nodes/traceroute_result.h"
#include "store/app_database.h"
#include "store/sql/wait_for.h"
#include "store/tables/nodes_table.h"
#include "store/tables/qt_print.h"
#include "store/tables/traceroutes_table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the commands against a database file and a connected session. A test can therefore compare
// three places: the packets the fake radio received, the radio's own node list and the rows in the
// database.
class RadioFlowTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        db = AppDatabase::onFile(dir.filePath(QStringLiteral("node.sqlite")));
        own = radio.ownNodeNum();
        target = radio.nodes[1].num();
        other = radio.nodes[2].num();
        // The rows exist before any command, so that changing a mark or removing a node has
        // something to act on.
        for (quint32 num : {own, target, other}) {
            Node n;
            n.num = num;
            n.onRadio = true;
            awaitResult(db->nodes().upsertRow(n));
        }
        // The commands need a session that is ready; without one they fail, as
        // CommandsFailWithoutAReadyRadio shows.
        connectReady();
        actions = std::make_unique<NodeActions>(*db, session, clock);
    }

    void TearDown() override {
        // The actions refer to the database, so they go first.
        actions.reset();
        db.reset();
    }

    std::optional<Node> nodeRow(quint32 num) {
        // Node numbers are unsigned 32-bit values; widening to 64 bits keeps those above
        // 2147483647 positive in SQL.
        return awaitResult(db->nodes().selectOne(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qint64(num))})));
    }

    template <class T>
    T finished(QFuture<T> future) {
        // EXPECT instead of ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(waitForFuture(future));
        return future.result();
    }

    // Looks in the fake radio's list, not in the database. The pointer leads into that list, so it
    // must not be kept across a command that changes it; nullptr means the radio does not have the
    // node.
    const durazodaze::NodeInfo* radioNode(quint32 num) const {
        for (const durazodaze::NodeInfo& node : radio.nodes) {
            if (node.num() == num) return &node;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<NodeActions> actions;
    quint32 own = 0;
    quint32 target = 0;
    quint32 other = 0;
};

TEST_F(RadioFlowTest, TracerouteIsStoredUnansweredAndItsAnswerParses) {
    const TracerouteSent sent = finished(actions->traceroute(target));
    // The acknowledgement covers only delivery of the request; the route arrives later as a packet
    // of its own.
    EXPECT_EQ(sent.delivery.status(), DeliveryStatus::acked);

    // The packet as the radio got it.
    const QList<durazodaze::MeshPacket> received = radio.meshPackets();
    ASSERT_FALSE(received.isEmpty());
    const durazodaze::MeshPacket& request = received.last();
    EXPECT_EQ(request.id(), sent.requestId);
    EXPECT_EQ(request.to(), target);
    EXPECT_EQ(request.decoded().portnum(), durazodaze::TRACEROUTE_APP);
    EXPECT_TRUE(request.want_ack());
    EXPECT_TRUE(request.decoded().want_response());
    EXPECT_TRUE(request.decoded().payload().empty());

    // The row is there before any answer, with empty data, and the request id is what will tie the
    // answer to it.
    QList<TracerouteRecord> rows = awaitResult(db->traceroutes().select());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().requestId, qint64(sent.requestId));
    EXPECT_EQ(rows.first().targetNum, qint64(target));
    EXPECT_EQ(rows.first().time, clock->now());
    EXPECT_FALSE(rows.first().answered);
    EXPECT_TRUE(rows.first().data.isEmpty());
    EXPECT_EQ(traceSummary(TracerouteResult::parse(rows.first(), own), instantOf(clock->now())),
              QStringLiteral("ждём ответ"));

    // The target answers by the route A, B.
    constexpr quint32 a = 0x0A0A0A0A;
    constexpr quint32 b = 0x0B0B0B0B;
    durazodaze::RouteDiscovery route;
    route.add_route(a);
    route.add_route(b);
    // One value for each link on the way out: own node to A, A to B, and B to the target. Two
    // intermediate nodes therefore need three values.
    for (qint32 snr : {-128, 10, 40}) route.add_snr_towards(snr);
    durazodaze::FromRadio answer;
    durazodaze::MeshPacket* packet = answer.mutable_packet();
    packet->set_from(target);
    packet->set_to(own);
    packet->set_id(radio.nextPacketId());
    packet->mutable_decoded()->set_portnum(durazodaze::TRACEROUTE_APP);
    // The answer has a packet id of its own, so this field is the only link back to the request.
    packet->mutable_decoded()->set_request_id(sent.requestId);
    packet->mutable_decoded()->set_payload(route.SerializeAsString());
    radio.sendFrame(answer);
    // The frame travels over TCP, so the test waits until the session has delivered it. The port
    // is checked because the last packet heard may still be an earlier one.
    ASSERT_TRUE(waitUntil([&] {
        return !packets.isEmpty() && packets.last().has_packet() &&
               packets.last().packet().decoded().portnum() == durazodaze::TRACEROUTE_APP;
    }));
    const durazodaze::Data& heard = packets.last().packet().decoded();
    EXPECT_EQ(heard.request_id(), sent.requestId);

    // The answer written into the request's row, as the packet router does.
    TraceroutesCompanion answered;
    answered.data = QByteArray::fromStdString(heard.payload());
    answered.answered = true;
    // Only the data and the answered mark are set. The target parsed below still comes from the
    // row as the request wrote it.
    awaitResult(db->traceroutes().update(
        answered, SqlExpr(QStringLiteral("\"request_id\" = ?"), {QVariant(qint64(sent.requestId))})));
    rows = awaitResult(db->traceroutes().select());
    ASSERT_EQ(rows.size(), 1);

    const TracerouteResult result = TracerouteResult::parse(rows.first(), own);
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(result.target, target);
    // Each hop carries the signal with which it was reached, in quarters of a decibel: 10 / 4 =
    // 2.5 for B and 40 / 4 = 10 for the target. The -128 for A means unknown, and the own node, as
    // the start, has none.
    const QList<RouteHop> forward = {{own, std::nullopt}, {a, std::nullopt}, {b, 2.5}, {target, 10.0}};
    EXPECT_EQ(result.forward, forward);
    EXPECT_TRUE(result.back.isEmpty());
    // Only the nodes in between are counted, A and B, not the two ends.
    EXPECT_EQ(traceSummary(result, instantOf(clock->now())), QStringLiteral("туда 2 хопа"));
}

TEST_F(RadioFlowTest, AdminCommandsGoToTheOwnNodeAndFollowItsAcknowledgement) {
    EXPECT_TRUE(finished(actions->setFavorite(target, true)));
    EXPECT_TRUE(nodeRow(target)->isFavorite);
    const durazodaze::MeshPacket admin = radio.meshPackets().last();
    // A command about another node is still addressed to the own one, which carries it out on its
    // node list.
    EXPECT_EQ(admin.to(), own);
    EXPECT_EQ(admin.decoded().portnum(), durazodaze::ADMIN_APP);
    EXPECT_EQ(admin.priority(), durazodaze::MeshPacket_Priority_RELIABLE);
    EXPECT_TRUE(admin.want_ack());
    EXPECT_TRUE(admin.decoded().want_response());
    // Stops the test if the node is missing, because the next line dereferences the pointer.
    ASSERT_TRUE(radioNode(target));
    EXPECT_TRUE(radioNode(target)->is_favorite());

    // The mesh answers with an error: unconfirmed, the mark stays as it was.
    radio.routingError = durazodaze::Routing_Error_MAX_RETRANSMIT;
    // An unconfirmed command ends in false, not in an exception, and the database keeps its old
    // state so that it does not run ahead of the radio.
    EXPECT_FALSE(finished(actions->setFavorite(other, true)));
    EXPECT_FALSE(nodeRow(other)->isFavorite);
    EXPECT_FALSE(finished(actions->remove(other)));
    EXPECT_TRUE(nodeRow(other).has_value());

    // The radio refuses the packet.
    radio.routingError = durazodaze::Routing_Error_NONE;
    // The routing error was cleared first, so the refusal is the only possible cause of the
    // failure.
    radio.queueResult = 3;
    EXPECT_FALSE(finished(actions->setFavorite(other, true)));
    EXPECT_FALSE(nodeRow(other)->isFavorite);

    radio.queueResult = 0;
    EXPECT_TRUE(finished(actions->remove(target)));
    EXPECT_FALSE(nodeRow(target).has_value());
    EXPECT_EQ(radioNode(target), nullptr);
    // The other node survives, so the deletion was limited to its target.
    EXPECT_TRUE(nodeRow(other).has_value());
}

TEST_F(RadioFlowTest, CommandsFailWithoutAReadyRadio) {
    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    // Forgets the packets exchanged while connecting, so that the list shows only what the command
    // sends.
    radio.clearRecords();
    QFuture<TracerouteSent> traced = actions->traceroute(target);
    ASSERT_TRUE(waitForFuture(traced));
    EXPECT_EQ(futureErrorText(traced), QStringLiteral("Bad state: нет соединения с нодой"));
    // A request that could not go out must leave no row, which would otherwise wait for an answer
    // that cannot come.
    EXPECT_TRUE(awaitResult(db->traceroutes().select()).isEmpty());
    EXPECT_TRUE(radio.meshPackets().isEmpty());
}

TEST_F(RadioFlowTest, PositionSharingReachesTheOwnRadio) {
    PositionSharer sharer(*db, session);
    const PositionFix fix{42.0, 55.75, 37.6, clock->now()};
    EXPECT_TRUE(finished(sharer.onFix(fix)));
    const durazodaze::MeshPacket packet = radio.meshPackets().last();
    EXPECT_EQ(packet.to(), own);
    EXPECT_EQ(packet.decoded().portnum(), durazodaze::POSITION_APP);
    EXPECT_EQ(packet.decoded().payload(), positionOf(fix).SerializeAsString());
    EXPECT_EQ(nodeRow(own)->latitude, 55.75);
    EXPECT_EQ(nodeRow(own)->altitude, 42);

    // Refused by the radio: not remembered.
    radio.queueResult = 3;
    // An hour later and one degree further north, the fix meets both the time and the distance
    // rule, so only the refusal can keep it from being shared.
    const PositionFix later{42.0, 56.75, 37.6, clock->now().addSecs(3600)};
    EXPECT_FALSE(finished(sharer.onFix(later)));
    EXPECT_EQ(sharer.lastFix(), fix);
    EXPECT_EQ(nodeRow(own)->latitude, 55.75);
}

}  // namespace
