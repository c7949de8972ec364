/*
 * Builds frames like those a radio sends and gives router tests a fixture that feeds them to a
 * PacketRouter and reads back the rows. A test wraps its payload with a helper from `frames`,
 * passes the frame to feed() or feedFailing() and then checks the tables. The helpers text(),
 * answer() and payload() stack: received() makes the mesh packet and packet() puts it in the outer
 * frame. Both feed functions make a new router for each frame, so what carries over between frames
 * is the database, the journal and the clock, not the router's memory.
 */
#pragma once

#include "core/proto/message_builders.h"
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "core/radio/journal.h"
#include "mesh/packet_router.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/my_node_table.h"
#include "store/tables/neighbors_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/positions_table.h"
#include "store/tables/store_fixture.h"
#include "store/tables/telemetry_log_table.h"
#include "store/tables/traceroutes_table.h"

#include <QDateTime>

#include <exception>
#include <optional>

// Frames as the radio sends them.
namespace frames {

inline constexpr quint32 broadcast = 0xFFFFFFFFu;

inline durazodaze::FromRadio myInfo(quint32 num, quint32 rebootCount = 0) {
    durazodaze::FromRadio frame;
    // mutable_my_info() creates the submessage, so the frame carries it even when both values are
    // 0.
    frame.mutable_my_info()->set_my_node_num(num);
    frame.mutable_my_info()->set_reboot_count(rebootCount);
    return frame;
}

inline durazodaze::FromRadio nodeInfo(const durazodaze::NodeInfo& info) {
    durazodaze::FromRadio frame;
    *frame.mutable_node_info() = info;
    return frame;
}

inline durazodaze::FromRadio config(const durazodaze::Config& config) {
    durazodaze::FromRadio frame;
    *frame.mutable_config() = config;
    return frame;
}

inline durazodaze::FromRadio moduleConfig(const durazodaze::ModuleConfig& config) {
    durazodaze::FromRadio frame;
    *frame.mutable_module_config() = config;
    return frame;
}

inline durazodaze::FromRadio channel(const durazodaze::Channel& channel) {
    durazodaze::FromRadio frame;
    *frame.mutable_channel() = channel;
    return frame;
}

inline durazodaze::FromRadio metadata(const QString& firmware) {
    durazodaze::FromRadio frame;
    frame.mutable_metadata()->set_firmware_version(firmware.toStdString());
    return frame;
}

inline durazodaze::FromRadio packet(const durazodaze::MeshPacket& packet) {
    durazodaze::FromRadio frame;
    *frame.mutable_packet() = packet;
    return frame;
}

// A received packet with a decoded payload: from, to, id, channel and receive time set.
inline durazodaze::MeshPacket received(quint32 from, quint32 to, quint32 id, durazodaze::PortNum port,
                                       const QByteArray& payload, quint32 rxTime = 0, quint32 channel = 0) {
    durazodaze::MeshPacket packet = makeMeshPacket(
        {.to = to, .id = id, .decoded = makeData({.portnum = port, .payload = payload}), .channel = channel});
    packet.set_from(from);
    // With 0 the field stays unset, so the packet has no receive time instead of one in 1970.
    if (rxTime != 0) packet.set_rx_time(rxTime);
    return packet;
}

inline durazodaze::FromRadio text(quint32 from, quint32 to, quint32 id, const QString& body, quint32 rxTime = 0,
                                  quint32 channel = 0) {
    return packet(received(from, to, id, durazodaze::TEXT_MESSAGE_APP, body.toUtf8(), rxTime, channel));
}

// A packet from `from` to `to` whose payload answers the request `requestId`.
inline durazodaze::FromRadio answer(quint32 from, quint32 to, durazodaze::PortNum port,
                                    const google::protobuf::Message& payload, quint32 requestId, quint32 rxTime = 0) {
    // The packet id is derived from the request: request 7 is answered by packet 0x1007. Two
    // answers to one request therefore share an id.
    durazodaze::MeshPacket p = received(from, to, 0x1000 + requestId, port, writeToBuffer(payload), rxTime);
    p.mutable_decoded()->set_request_id(requestId);
    return packet(p);
}

inline durazodaze::FromRadio payload(quint32 from, quint32 to, durazodaze::PortNum port,
                                     const google::protobuf::Message& message, quint32 rxTime = 0) {
    // The id depends on the sender alone, 0x2005 for node 5, so repeated payloads from one node
    // carry the same id. Where ids must differ, build the packet with received().
    return packet(received(from, to, 0x2000 + from, port, writeToBuffer(message), rxTime));
}

inline durazodaze::Routing routingError(durazodaze::Routing_Error error) {
    durazodaze::Routing routing;
    routing.set_error_reason(error);
    return routing;
}

}  // namespace frames

// A node database (node 5) linked to its application database, and a router on it whose clock
// stands still at `now` unless a test moves it.
class RouterFixture : public StoreFixture {
protected:
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    Journal radioJournal;

    // The clock reads `now` through the captured fixture, so a change of `now` also reaches a
    // router already made, and the router must not outlive the fixture.
    PacketRouter router() {
        return PacketRouter(*node, &radioJournal, [this] { return now; });
    }

    // Hands the frame to a new router and waits; a failure of the frame fails the test.
    void feed(const durazodaze::FromRadio& frame) {
        // The router stays alive until the wait is over, so the frame is fully handled before it
        // is destroyed.
        PacketRouter r = router();
        awaitResult(r.handle(frame));
    }

    // Hands the frame to a new router and waits; the frame's failure, none when it succeeded.
    std::exception_ptr feedFailing(const durazodaze::FromRadio& frame) {
        PacketRouter r = router();
        try {
            awaitResult(r.handle(frame));
        } catch (...) {
            // Keeps the exception with its type, so a test can rethrow and examine it.
            return std::current_exception();
        }
        return nullptr;
    }

    static QDateTime at(quint32 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }

    std::optional<Node> nodeRow(qint64 num) {
        return awaitResult(node->nodes().selectOne(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)})));
    }
    // A missing row is recorded as a failure, and the default Node lets the test go on without
    // dereferencing an empty optional.
    Node nodeOf(qint64 num) {
        const std::optional<Node> row = nodeRow(num);
        EXPECT_TRUE(row.has_value()) << "no node row " << num;
        return row.value_or(Node{});
    }
    // Sorted by id, because SQL promises no row order by itself and tests compare rows by
    // position.
    QList<Message> messageRows() { return awaitResult(node->messages().select({}, QStringLiteral("\"id\""))); }
    std::optional<ConfigBlob> blob(const QString& key) { return awaitResult(node->configBlobs().get(key)); }
    QList<MyNodeRecord> myNodeRows() { return awaitResult(node->myNode().select({}, QStringLiteral("\"id\""))); }
};
