/*
 * Runs the commands of NodeActions against a real node table and a scripted radio, and checks both
 * ends: the packets handed to the sender and the rows left afterwards. A test sets the radio's own
 * number, status, script or failure, starts a command, waits for its future and then reads
 * radio.sent and the tables. The callbacks given to NodeActions point at the fixture's radio, so a
 * change to it also reaches a NodeActions that already exists. awaitResult serves where a result
 * is expected, errorOf where the error text is compared and an empty text means success.
 */
#include "actions_fixture.h"

#include "core/proto/wire.h"
#include "mesh/node_action_error.h"
#include "mesh/node_actions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using durazodaze::MeshPacket;

// Every test starts with two rows, the own node 100 with position and names and the peer 200 with
// only a long name, so a command fails for missing data only where a test takes that data away.
class NodeActionsTest : public ActionsFixture {
protected:
    // Each call builds a new object over the same database and radio, so packet ids keep counting
    // up across objects. The callbacks hold a plain pointer to the radio, so the object must not
    // be used after the fixture is gone.
    NodeActions actions() { return NodeActions(*db, radio.sender(), radio.ownNum(), radio.nextId(), clock); }

    // The base SetUp has to run first because it opens the database that putOwnNode and putNode
    // write to.
    void SetUp() override {
        ActionsFixture::SetUp();
        putOwnNode();
        Node other = node(peer);
        other.longName = QStringLiteral("Соседка");
        putNode(other);
    }

    // Protobuf bytes do not name their message type, so the caller must choose the T that belongs
    // to the packet's port; a wrong choice may parse without an error and give misleading fields.
    template <class T>
    static T payloadOf(const MeshPacket& packet) {
        return fromBuffer<T>(QByteArray::fromStdString(packet.decoded().payload()));
    }
};

// Every command: where its one packet goes, on which port, and which flags it carries.
TEST_F(NodeActionsTest, EachCommandSendsOnePacketWithItsAddressPortAndFlags) {
    // The command runs through errorOf, so one function type covers commands whose futures carry
    // different results, and only the error text comes back.
    struct Case {
        const char* name;
        std::function<QString(NodeActions&)> run;
        quint32 to;
        durazodaze::PortNum port;
        bool asks;  // wantResponse and wantAck set to true; otherwise both unset
        bool reliable;
    };
    // The lambdas need no capture because peer, ownNum and errorOf are static. Admin commands are
    // addressed to the own node even though they concern the peer, which is named inside the
    // payload; the two broadcasts go to 0xFFFFFFFF.
    const QList<Case> cases = {
        {"requestTelemetry", [](NodeActions& a) { return errorOf(a.requestTelemetry(peer, TelemetryKind::device)); },
         peer, durazodaze::TELEMETRY_APP, true, false},
        {"requestLocalStats", [](NodeActions& a) { return errorOf(a.requestLocalStats(peer)); }, peer,
         durazodaze::TELEMETRY_APP, true, false},
        {"exchangePosition", [](NodeActions& a) { return errorOf(a.exchangePosition(peer)); }, peer,
         durazodaze::POSITION_APP, true, false},
        {"exchangeNodeInfo", [](NodeActions& a) { return errorOf(a.exchangeNodeInfo(peer)); }, peer,
         durazodaze::NODEINFO_APP, true, false},
        {"traceroute", [](NodeActions& a) { return errorOf(a.traceroute(peer)); }, peer, durazodaze::TRACEROUTE_APP,
         true, false},
        {"broadcastPosition", [](NodeActions& a) { return errorOf(a.broadcastPosition()); }, 0xFFFFFFFFu,
         durazodaze::POSITION_APP, false, false},
        {"broadcastNodeInfo", [](NodeActions& a) { return errorOf(a.broadcastNodeInfo()); }, 0xFFFFFFFFu,
         durazodaze::NODEINFO_APP, false, false},
        {"setFavorite", [](NodeActions& a) { return errorOf(a.setFavorite(peer, true)); }, ownNum,
         durazodaze::ADMIN_APP, true, true},
        {"setIgnored", [](NodeActions& a) { return errorOf(a.setIgnored(peer, true, true)); }, ownNum,
         durazodaze::ADMIN_APP, true, true},
        {"remove", [](NodeActions& a) { return errorOf(a.remove(peer)); }, ownNum, durazodaze::ADMIN_APP, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one radio, so the list is emptied to make the count of one below belong
        // to this command alone.
        radio.sent.clear();
        NodeActions a = actions();
        EXPECT_EQ(c.run(a), QString());
        ASSERT_EQ(radio.sent.size(), 1);
        const MeshPacket& p = radio.sent.first();
        EXPECT_EQ(p.to(), c.to);
        // nextId raises the counter before returning it, so lastId is the id handed out most
        // recently: 5001 for the first case, 5002 for the second.
        EXPECT_EQ(p.id(), radio.lastId);
        EXPECT_EQ(p.decoded().portnum(), c.port);
        // An unset field also reads as false, so the value alone could not tell "left out" from
        // "set to false". Broadcasts must leave the field out.
        EXPECT_EQ(p.decoded().has_want_response(), c.asks);
        EXPECT_EQ(p.decoded().want_response(), c.asks);
        EXPECT_EQ(p.has_want_ack(), c.asks);
        EXPECT_EQ(p.want_ack(), c.asks);
        EXPECT_EQ(p.has_priority(), c.reliable);
        if (c.reliable) {
            EXPECT_EQ(p.priority(), durazodaze::MeshPacket_Priority_RELIABLE);
        }
        // The radio fills in the rest; the primary channel is the default.
        EXPECT_FALSE(p.has_from());
        EXPECT_FALSE(p.has_channel());
        EXPECT_FALSE(p.has_hop_limit());
        EXPECT_FALSE(p.decoded().has_request_id());
    }
}

TEST_F(NodeActionsTest, RequestsCarryAnEmptyMetricsMessageOfTheirKind) {
    NodeActions a = actions();
    awaitResult(a.requestTelemetry(peer, TelemetryKind::environment));
    awaitResult(a.requestLocalStats(peer));
    ASSERT_EQ(radio.sent.size(), 2);

    // The metrics message is empty, yet choosing it in the oneof still puts its tag on the wire,
    // and that tag alone tells the receiver which kind is wanted.
    const auto environment = payloadOf<durazodaze::Telemetry>(radio.sent[0]);
    EXPECT_EQ(environment.variant_case(), durazodaze::Telemetry::kEnvironmentMetrics);
    EXPECT_EQ(environment.environment_metrics().ByteSizeLong(), 0u);
    EXPECT_FALSE(environment.has_time());

    const auto local = payloadOf<durazodaze::Telemetry>(radio.sent[1]);
    EXPECT_EQ(local.variant_case(), durazodaze::Telemetry::kLocalStats);
    EXPECT_EQ(local.local_stats().ByteSizeLong(), 0u);
}

TEST_F(NodeActionsTest, PositionPacketsCarryTheOwnRowInUnitsOfTenMillionthsAndTheTimeOfSending) {
    NodeActions a = actions();
    awaitResult(a.exchangePosition(peer));
    awaitResult(a.broadcastPosition());
    ASSERT_EQ(radio.sent.size(), 2);
    for (const MeshPacket& p : radio.sent) {
        const auto position = payloadOf<durazodaze::Position>(p);
        // Degrees times 10,000,000: 55.75 becomes 557500000 and -37.6 becomes -376000000.
        EXPECT_EQ(position.latitude_i(), 557500000);
        EXPECT_EQ(position.longitude_i(), -376000000);
        ASSERT_TRUE(position.has_altitude());
        EXPECT_EQ(position.altitude(), 150);
        // The clock is read again here, after both sends, so the comparison relies on the manual
        // clock standing still during the test.
        EXPECT_EQ(position.time(), quint32(clock->now().toSecsSinceEpoch()));
        EXPECT_FALSE(position.has_timestamp());
        EXPECT_FALSE(position.has_location_source());
    }

    // No stored altitude: none in the packet. Latitude 0 is a position when the longitude is not.
    putOwnNode(0.0, 5.0, std::nullopt);
    radio.sent.clear();
    // The same NodeActions must see the replaced row, so the position has to be read for each
    // command and not kept from an earlier one. Longitude 5.0 gives 50000000.
    awaitResult(a.exchangePosition(peer));
    ASSERT_EQ(radio.sent.size(), 1);
    const auto position = payloadOf<durazodaze::Position>(radio.sent.first());
    EXPECT_EQ(position.latitude_i(), 0);
    EXPECT_EQ(position.longitude_i(), 50000000);
    EXPECT_FALSE(position.has_altitude());
}

TEST_F(NodeActionsTest, NodeInfoPacketsCarryTheOwnUser) {
    NodeActions a = actions();
    awaitResult(a.exchangeNodeInfo(peer));
    awaitResult(a.broadcastNodeInfo());
    ASSERT_EQ(radio.sent.size(), 2);
    for (const MeshPacket& p : radio.sent) {
        // Both commands must give the same user, whether it goes to one peer or to all. The id is
        // the own number 100 in hex, padded to eight digits.
        const auto user = payloadOf<durazodaze::User>(p);
        EXPECT_EQ(user.id(), "!00000064");
        EXPECT_EQ(QString::fromStdString(user.long_name()), QStringLiteral("Моя нода"));
        EXPECT_EQ(user.short_name(), "MY");
        EXPECT_EQ(int(user.hw_model()), 43);
        // The row stores the role as the plain number 2, which is ROUTER in the protobuf enum.
        EXPECT_EQ(user.role(), durazodaze::Config_DeviceConfig_Role_ROUTER);
    }
}

TEST_F(NodeActionsTest, AdminMessagesNameTheNodeConcerned) {
    NodeActions a = actions();
    awaitResult(a.setFavorite(peer, true));
    awaitResult(a.setFavorite(peer, false));
    awaitResult(a.setIgnored(peer, true, true));
    awaitResult(a.setIgnored(peer, false, true));
    awaitResult(a.remove(peer));
    ASSERT_EQ(radio.sent.size(), 5);
    using Admin = durazodaze::AdminMessage;
    // In the order of the five calls above, so variants[i] belongs to sent[i]. Setting and
    // clearing a mark are separate message variants, not one variant with a flag.
    const QList<Admin::PayloadVariantCase> variants = {Admin::kSetFavoriteNode, Admin::kRemoveFavoriteNode,
                                                       Admin::kSetIgnoredNode, Admin::kRemoveIgnoredNode,
                                                       Admin::kRemoveByNodenum};
    for (int i = 0; i < variants.size(); ++i) {
        const auto admin = payloadOf<Admin>(radio.sent[i]);
        EXPECT_EQ(admin.payload_variant_case(), variants[i]) << i;
    }
    // Reading a oneof member that is not the chosen one gives 0, so a match with 200 also confirms
    // the variant.
    EXPECT_EQ(payloadOf<Admin>(radio.sent[0]).set_favorite_node(), peer);
    EXPECT_EQ(payloadOf<Admin>(radio.sent[1]).remove_favorite_node(), peer);
    EXPECT_EQ(payloadOf<Admin>(radio.sent[2]).set_ignored_node(), peer);
    EXPECT_EQ(payloadOf<Admin>(radio.sent[3]).remove_ignored_node(), peer);
    EXPECT_EQ(payloadOf<Admin>(radio.sent[4]).remove_by_nodenum(), peer);
}

// While the radio is not ready nothing is sent and nothing is stored, except the ignore mark,
// which is written before the radio is asked.
TEST_F(NodeActionsTest, WithoutALinkEveryRadioCommandFailsBeforeSending) {
    // The own number is asked for through a callback, and an empty one is how the commands learn
    // that there is no link.
    radio.own = std::nullopt;
    NodeActions a = actions();
    const QString noLink = QStringLiteral("Bad state: нет соединения с нодой");
    EXPECT_EQ(errorOf(a.requestTelemetry(peer, TelemetryKind::power)), noLink);
    EXPECT_EQ(errorOf(a.requestLocalStats(peer)), noLink);
    EXPECT_EQ(errorOf(a.exchangePosition(peer)), noLink);
    EXPECT_EQ(errorOf(a.exchangeNodeInfo(peer)), noLink);
    EXPECT_EQ(errorOf(a.broadcastPosition()), noLink);
    EXPECT_EQ(errorOf(a.broadcastNodeInfo()), noLink);
    EXPECT_EQ(errorOf(a.traceroute(peer)), noLink);
    EXPECT_EQ(errorOf(a.setFavorite(peer, true)), noLink);
    EXPECT_EQ(errorOf(a.remove(peer)), noLink);
    EXPECT_EQ(errorOf(a.setIgnored(peer, true, true)), noLink);
    EXPECT_TRUE(radio.sent.isEmpty());
    EXPECT_TRUE(traceRows().isEmpty());
    // The remove command failed before reaching the database, so the row must still be there.
    ASSERT_TRUE(nodeRow(peer).has_value());
    EXPECT_FALSE(nodeRow(peer)->isFavorite);
    EXPECT_TRUE(nodeRow(peer)->isIgnored);

    // The error keeps its reason apart for callers that word it themselves.
    try {
        // what() carries the "Bad state: " prefix compared above, while message() gives the bare
        // text. FAIL returns from the test instead of throwing, so the catch below cannot swallow
        // it.
        awaitResult(a.traceroute(peer));
        FAIL() << "no error";
    } catch (const NodeActionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("нет соединения с нодой"));
    }
}

TEST_F(NodeActionsTest, IgnoreWithoutTellingTheRadioIsStoredAndNeedsNoLink) {
    radio.own = std::nullopt;
    NodeActions a = actions();
    // With the last argument false the result is true although no radio confirmed anything: it
    // then stands for the stored mark, not for a delivery.
    EXPECT_TRUE(awaitResult(a.setIgnored(peer, true, false)));
    EXPECT_TRUE(nodeRow(peer)->isIgnored);
    EXPECT_TRUE(awaitResult(a.setIgnored(peer, false, false)));
    EXPECT_FALSE(nodeRow(peer)->isIgnored);
    EXPECT_TRUE(radio.sent.isEmpty());
}

TEST_F(NodeActionsTest, MissingOwnDataStopsTheExchangesWithTheirTexts) {
    const QString noPosition = QStringLiteral("Bad state: у своей ноды нет координат");
    const QString notLoaded = QStringLiteral("Bad state: своя нода ещё не загружена");
    NodeActions a = actions();

    // Only the row goes; radio.own is still 100. The link check therefore passes and the error
    // comes from the missing data.
    awaitResult(db->nodes().remove(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qint64(ownNum))})));
    // A missing row is reported differently by purpose: position commands say there are no
    // coordinates, node information commands say the own node is not loaded yet.
    EXPECT_EQ(errorOf(a.exchangePosition(peer)), noPosition);
    EXPECT_EQ(errorOf(a.broadcastPosition()), noPosition);
    EXPECT_EQ(errorOf(a.exchangeNodeInfo(peer)), notLoaded);
    EXPECT_EQ(errorOf(a.broadcastNodeInfo()), notLoaded);
    EXPECT_TRUE(radio.sent.isEmpty());

    // A row without coordinates, or at 0, 0: no position, but the node information goes out.
    struct Case {
        std::optional<double> lat, lon;
    };
    for (const Case& c : {Case{std::nullopt, 37.6}, Case{55.75, std::nullopt}, Case{0.0, 0.0}}) {
        // The altitude keeps its default of 150 in these rows, so an altitude alone does not count
        // as a position.
        putOwnNode(c.lat, c.lon);
        radio.sent.clear();
        EXPECT_EQ(errorOf(a.exchangePosition(peer)), noPosition);
        EXPECT_EQ(errorOf(a.broadcastPosition()), noPosition);
        EXPECT_TRUE(radio.sent.isEmpty());
        EXPECT_EQ(errorOf(a.exchangeNodeInfo(peer)), QString());
        EXPECT_EQ(radio.sent.size(), 1);
    }

    // A stored coordinate outside the earth's ranges cannot be sent either.
    putOwnNode(95.0, 10.0);
    // Latitude 95 lies beyond the limit of 90 while longitude 10 is valid, so one bad coordinate
    // is enough to refuse the packet.
    radio.sent.clear();
    EXPECT_EQ(errorOf(a.exchangePosition(peer)), noPosition);
    EXPECT_TRUE(radio.sent.isEmpty());
}

// Only an acknowledged admin message changes the stored favourite mark or removes the node.
TEST_F(NodeActionsTest, FavouriteAndRemoveChangeTheRowOnlyWhenAcknowledged) {
    const QList<DeliveryStatus> statuses = {DeliveryStatus::acked, DeliveryStatus::failed, DeliveryStatus::rejected,
                                            DeliveryStatus::timeout, DeliveryStatus::disconnected};
    for (DeliveryStatus status : statuses) {
        SCOPED_TRACE(deliveryStatusName(status).toStdString());
        const bool acked = status == DeliveryStatus::acked;
        radio.status = status;
        // The acknowledged pass ends with the peer removed, so each pass writes the row afresh
        // with the mark cleared.
        Node other = node(peer);
        other.isFavorite = false;
        putNode(other);
        NodeActions a = actions();

        EXPECT_EQ(awaitResult(a.setFavorite(peer, true)), acked);
        EXPECT_EQ(nodeRow(peer)->isFavorite, acked);

        // Sets the mark with an acknowledged send first, so that clearing it has something to
        // change. With a timeout, for example, the mark must then still be true after the attempt
        // to clear it.
        radio.status = DeliveryStatus::acked;
        awaitResult(a.setFavorite(peer, true));
        radio.status = status;
        EXPECT_EQ(awaitResult(a.setFavorite(peer, false)), acked);
        EXPECT_EQ(nodeRow(peer)->isFavorite, !acked);

        EXPECT_EQ(awaitResult(a.remove(peer)), acked);
        EXPECT_EQ(nodeRow(peer).has_value(), !acked);
    }
}

TEST_F(NodeActionsTest, IgnoreMarkStaysWhateverTheRadioAnswers) {
    const QList<DeliveryStatus> statuses = {DeliveryStatus::acked, DeliveryStatus::failed, DeliveryStatus::rejected,
                                            DeliveryStatus::timeout, DeliveryStatus::disconnected};
    for (DeliveryStatus status : statuses) {
        SCOPED_TRACE(deliveryStatusName(status).toStdString());
        radio.status = status;
        NodeActions a = actions();
        // The result tells whether the radio acknowledged, the row tells what the user chose, and
        // here the two may differ. Favourites behave the other way: there the row follows the
        // acknowledgement.
        EXPECT_EQ(awaitResult(a.setIgnored(peer, true, true)), status == DeliveryStatus::acked);
        EXPECT_TRUE(nodeRow(peer)->isIgnored);
        EXPECT_EQ(awaitResult(a.setIgnored(peer, false, true)), status == DeliveryStatus::acked);
        EXPECT_FALSE(nodeRow(peer)->isIgnored);
    }
}

TEST_F(NodeActionsTest, FavouriteWritesOnlyItsColumn) {
    Node other = node(peer);
    other.longName = QStringLiteral("Соседка");
    // Values other than the defaults in unrelated columns would expose a write of the whole row
    // from a blank or partial node.
    other.isIgnored = true;
    other.latitude = 10.5;
    other.longitude = 20.25;
    other.batteryLevel = 77;
    putNode(other);
    NodeActions a = actions();
    EXPECT_TRUE(awaitResult(a.setFavorite(peer, true)));
    Node expected = other;
    expected.isFavorite = true;
    // Compares the whole row, so a change to any compared column besides the favourite mark fails
    // the test.
    EXPECT_EQ(nodeRow(peer), expected);
}

TEST_F(NodeActionsTest, TracerouteStoresAnUnansweredRequestAndKeepsItWhateverTheStatus) {
    radio.status = DeliveryStatus::timeout;
    NodeActions a = actions();
    const TracerouteSent sent = awaitResult(a.traceroute(peer));
    // One id links three places: the returned result, the packet and the stored row. They have to
    // stay equal for the row to be found by its request id.
    EXPECT_EQ(sent.requestId, radio.lastId);
    EXPECT_EQ(sent.delivery.status(), DeliveryStatus::timeout);
    ASSERT_EQ(radio.sent.size(), 1);
    EXPECT_EQ(radio.sent.first().id(), sent.requestId);
    EXPECT_TRUE(radio.sent.first().decoded().payload().empty());

    const QList<TracerouteRecord> rows = traceRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().requestId, qint64(sent.requestId));
    EXPECT_EQ(rows.first().targetNum, qint64(peer));
    EXPECT_EQ(rows.first().time, clock->now());
    EXPECT_TRUE(rows.first().data.isEmpty());
    EXPECT_FALSE(rows.first().answered);
}

// A packet that never left takes its stored request with it, and the error reaches the caller.
TEST_F(NodeActionsTest, TracerouteWhoseSenderFailsLeavesNoRow) {
    // Three ways for a send to end without a status: an exception from the call itself, a future
    // holding an exception, and a promise destroyed unfinished, which Qt turns into a cancelled
    // future. The last one has no error of its own, so the caller gets a fixed text.
    const QList<std::pair<ScriptedRadio::Failure, QString>> failures = {
        {ScriptedRadio::Failure::throws, QStringLiteral("sender broke")},
        {ScriptedRadio::Failure::failedFuture, QStringLiteral("link broke")},
        {ScriptedRadio::Failure::dropped, QStringLiteral("операция прервана")},
    };
    // An older request stays untouched.
    NodeActions a = actions();
    // Sent while the radio still works. A cleanup that matched by target instead of by request id
    // would delete this row too, since both requests go to the same peer.
    const TracerouteSent earlier = awaitResult(a.traceroute(peer));
    for (const auto& [failure, text] : failures) {
        SCOPED_TRACE(text.toStdString());
        radio.failure = failure;
        EXPECT_EQ(errorOf(a.traceroute(peer)), text);
        const QList<TracerouteRecord> rows = traceRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().requestId, qint64(earlier.requestId));
    }
}

TEST_F(NodeActionsTest, DeliveryOutcomesAndSenderErrorsReachTheCallerUnchanged) {
    NodeActions a = actions();
    // Each send takes one status from the front, so the first command gets rejected and the second
    // disconnected. Neither is an error: the future succeeds and carries the status.
    radio.script = {DeliveryStatus::rejected, DeliveryStatus::disconnected};
    EXPECT_EQ(awaitResult(a.requestTelemetry(peer, TelemetryKind::device)).status(), DeliveryStatus::rejected);
    EXPECT_EQ(awaitResult(a.exchangeNodeInfo(peer)).status(), DeliveryStatus::disconnected);

    radio.failure = ScriptedRadio::Failure::throws;
    EXPECT_EQ(errorOf(a.requestLocalStats(peer)), QStringLiteral("sender broke"));
    EXPECT_EQ(errorOf(a.setFavorite(peer, true)), QStringLiteral("sender broke"));
    // A send that ends in an error counts as not acknowledged, so the mark stays off, and further
    // down the peer's row survives the failed remove.
    EXPECT_FALSE(nodeRow(peer)->isFavorite);
    radio.failure = ScriptedRadio::Failure::failedFuture;
    EXPECT_EQ(errorOf(a.broadcastPosition()), QStringLiteral("link broke"));
    EXPECT_EQ(errorOf(a.remove(peer)), QStringLiteral("link broke"));
    EXPECT_TRUE(nodeRow(peer).has_value());
}

// A command started before its NodeActions was replaced still finishes on its database.
TEST_F(NodeActionsTest, ACommandOutlivesTheActionsThatStartedIt) {
    // Declared outside the block so that the future outlives the object that created it.
    QFuture<bool> favourite;
    {
        NodeActions a = actions();
        // The command may still be running when the block ends and destroys a. What its later
        // steps need must therefore be held by those steps and not reached through the object; the
        // database and the radio belong to the fixture and live on.
        favourite = a.setFavorite(peer, true);
    }
    EXPECT_TRUE(awaitResult(favourite));
    EXPECT_TRUE(nodeRow(peer)->isFavorite);
}

}  // namespace
