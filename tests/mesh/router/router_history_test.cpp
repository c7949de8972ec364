// Positions, user records, telemetry, traceroute answers, neighbour lists and admin answers.

#include "router_fixture.h"

#include "core/proto/message_equality.h"

#include <functional>
#include <limits>

using namespace durazodaze;

namespace {

// Feeds hand-built frames to the router and checks which rows they leave in the node database, and
// which refusals reach the journal. A test usually sends one or more packets through feed(), then
// reads the tables back through the ordered readers of RouterHistory or through nodeOf(). Tests
// often send several frames in a row, so later expectations build on rows left by earlier ones and
// the order of the steps matters. RouterAdmin adds one precondition, the own node's number,
// because admin answers are judged by it.
constexpr quint32 own = 0x0A0B0C0D;
// These numbers reappear as text further down: 0x51 as !00000051 in user ids and the journal line,
// own as !0a0b0c0d. Change them together.
constexpr quint32 sender = 0x51;
// 10 000 s before the fixture's clock of 1 700 000 000, so a time taken from the packet can't be
// mistaken for one taken from the clock.
constexpr quint32 packetTime = 1'699'990'000;

// Readers return whole tables in a fixed order, so the tests can address rows by index.
class RouterHistory : public RouterFixture {
protected:
    // Ordering by id makes rows[0] the first position stored and rows[1] the next; without it SQL
    // promises no order.
    QList<PositionRecord> positions() { return awaitResult(node->positions().select({}, QStringLiteral("\"id\""))); }
    QList<TelemetryLogData> telemetry() {
        return awaitResult(node->telemetryLog().select({}, QStringLiteral("\"id\"")));
    }
    QList<TracerouteRecord> traceroutes() {
        return awaitResult(node->traceroutes().select({}, QStringLiteral("\"id\"")));
    }
    // Sorted by owner and then neighbour, not by arrival: the rows of 0xA1 come before those of
    // 0xB2 even when the latter were stored first.
    QList<NeighborRecord> neighbors() {
        return awaitResult(node->neighbors().select({}, QStringLiteral("\"node_num\", \"neighbor_num\"")));
    }

    // The packet time is fixed, so a stored time other than packetTime has to come from the
    // position itself or from the clock.
    void position(const Position& p, quint32 from = sender) {
        feed(frames::payload(from, frames::broadcast, POSITION_APP, p, packetTime));
    }
};

TEST_F(RouterHistory, PositionsAreLoggedAndMoveTheNode) {
    // Latitude and longitude both zero count as no position, even with an altitude and a time
    // present: nothing is logged and the node stays without coordinates.
    position(makePosition({.latitudeI = 0, .longitudeI = 0, .altitude = 10, .time = packetTime}));
    EXPECT_TRUE(positions().isEmpty());
    EXPECT_EQ(nodeOf(sender).latitude, std::nullopt);

    // One coordinate suffices; without a time of its own the packet's time is used.
    position(makePosition({.latitudeI = 557000000, .longitudeI = 0, .altitude = 120}));
    QList<PositionRecord> rows = positions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].nodeNum, sender);
    EXPECT_EQ(rows[0].time, at(packetTime));
    // Coordinates travel as integers in units of 1e-7 degree: 557000000 becomes 55.7.
    EXPECT_DOUBLE_EQ(rows[0].latitude, 55.7);
    EXPECT_DOUBLE_EQ(rows[0].longitude, 0.0);
    EXPECT_EQ(rows[0].altitude, 120);
    Node row = nodeOf(sender);
    EXPECT_DOUBLE_EQ(row.latitude.value_or(0), 55.7);
    // Compared as an optional on purpose: value_or(0) would let a missing longitude pass for the
    // zero that was sent.
    EXPECT_EQ(row.longitude, 0.0);
    EXPECT_EQ(row.altitude, 120);
    // The position had no time of its own, so the good position is dated by the packet as well.
    EXPECT_EQ(row.radioGoodAt, at(packetTime));

    // No altitude: NULL in both tables.
    position(makePosition({.latitudeI = -337000000, .longitudeI = 1510000000, .time = packetTime + 5}));
    rows = positions();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].altitude, std::nullopt);
    EXPECT_EQ(rows[1].time, at(packetTime + 5));
    EXPECT_DOUBLE_EQ(rows[1].latitude, -33.7);
    EXPECT_DOUBLE_EQ(rows[1].longitude, 151.0);
    row = nodeOf(sender);
    // The 120 from the previous position has to be cleared; keeping it would pair an old altitude
    // with new coordinates.
    EXPECT_EQ(row.altitude, std::nullopt);
    EXPECT_DOUBLE_EQ(row.radioGoodLon.value_or(0), 151.0);
}

TEST_F(RouterHistory, FuturePositionTimeIsLoggedAsSentButClampedForTheGoodPosition) {
    // Two hours past the fixture's clock.
    const quint32 ahead = quint32(now.toSecsSinceEpoch()) + 7200;
    position(makePosition({.latitudeI = 100000000, .longitudeI = 200000000, .time = ahead}));
    // value(0) gives a default record when the list is empty, so a missing row fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ(positions().value(0).time, at(ahead));
    // The two times part here: the log keeps 1 700 007 200 as sent, while the good position gets
    // the clock's 1 700 000 000.
    EXPECT_EQ(nodeOf(sender).radioGoodAt, now);
}

TEST_F(RouterHistory, JammedPositionMovesTheNodeButNotItsGoodPosition) {
    // The zone has to be stored before the frame is handled. It spans latitude 10 to 11 and
    // longitude 20 to 21, and the position below, 10.5 and 20.5, lies in its middle.
    awaitResult(
        app->setSetting(QStringLiteral("mirror.jammerZones"),
                        QStringLiteral(R"({"zones":[{"lat_min":10,"lat_max":11,"lon_min":20,"lon_max":21}]})")));
    position(makePosition({.latitudeI = 105000000, .longitudeI = 205000000, .time = packetTime}));
    EXPECT_EQ(positions().size(), 1);
    EXPECT_DOUBLE_EQ(nodeOf(sender).latitude.value_or(0), 10.5);
    // No good position existed before, so one inside the zone must leave the field empty, although
    // the log and the node's current coordinates do take it.
    EXPECT_EQ(nodeOf(sender).radioGoodAt, std::nullopt);
}

// A node entry first fills the names, role and favourite mark; the user packet after it then shows
// which of them are overwritten and which survive.
TEST_F(RouterHistory, UserRecordWritesIdentityAsGiven) {
    NodeInfo entry;
    entry.set_num(sender);
    *entry.mutable_user() = makeUser({.id = QStringLiteral("!00000051"),
                                      .longName = QStringLiteral("Named"),
                                      .shortName = QStringLiteral("NM"),
                                      .role = Config_DeviceConfig_Role_ROUTER});
    // A user record has no such field, so the mark can only survive if the router leaves that
    // column alone.
    entry.set_is_favorite(true);
    feed(frames::nodeInfo(entry));

    const User user = makeUser({.id = QStringLiteral("!00000051"),
                                .longName = QString(),
                                .shortName = QString(),
                                .hwModel = HardwareModel(43),
                                .publicKey = QByteArray(32, 'p'),
                                .isUnmessagable = true});
    feed(frames::payload(sender, frames::broadcast, NODEINFO_APP, user, packetTime));
    const Node row = nodeOf(sender);
    // Empty names replace "Named" and "NM"; they aren't taken as "nothing to say".
    EXPECT_EQ(row.longName, QString());
    EXPECT_EQ(row.shortName, QString());
    EXPECT_EQ(row.hwModel, 43);
    // The second record gives no role, which protobuf reads as 0, so the earlier ROUTER doesn't
    // stay.
    EXPECT_EQ(row.role, 0);
    EXPECT_TRUE(row.isUnmessagable);
    EXPECT_EQ(row.lastHeard, at(packetTime));
    EXPECT_EQ(row.publicKey, QByteArray(32, 'p'));
    // Both flags come from the node entry and must outlive the user packet.
    EXPECT_TRUE(row.isFavorite);
    EXPECT_TRUE(row.onRadio);
}

// Metrics arrive piecemeal: the node entry brings battery and voltage, the first packet
// utilization and uptime, the second a new battery level. The node row has to end up with the
// union, the newest value winning.
TEST_F(RouterHistory, TelemetryIsLoggedAndPresentDeviceValuesCopied) {
    NodeInfo entry;
    entry.set_num(sender);
    entry.mutable_device_metrics()->set_battery_level(50);
    entry.mutable_device_metrics()->set_voltage(3.9f);
    feed(frames::nodeInfo(entry));
    feed(frames::payload(
        sender, 1, TELEMETRY_APP,
        [] {
            Telemetry t;
            t.mutable_device_metrics()->set_channel_utilization(12.5f);
            t.mutable_device_metrics()->set_air_util_tx(1.5f);
            t.mutable_device_metrics()->set_uptime_seconds(3600);
            return t;
        }(),
        packetTime));

    Telemetry battery;
    // A telemetry time of its own, 60 s before the packet's, goes into the log; the packet above
    // has none and is logged at packetTime.
    battery.set_time(packetTime - 60);
    battery.mutable_device_metrics()->set_battery_level(77);
    feed(frames::payload(sender, 1, TELEMETRY_APP, battery, packetTime));
    Node row = nodeOf(sender);
    EXPECT_EQ(row.batteryLevel, 77);
    // Voltage was last given by the node entry, so a packet that lacks it must not clear it. The
    // float is widened for the comparison because double(3.9f) differs from 3.9.
    EXPECT_EQ(row.voltage, double(3.9f));
    EXPECT_EQ(row.channelUtilization, 12.5);
    EXPECT_EQ(row.airUtilTx, 1.5);
    EXPECT_EQ(row.uptimeSeconds, 3600);

    Telemetry environment;
    environment.mutable_environment_metrics()->set_temperature(21.5f);
    // Environment metrics have a voltage too; 5.0 must not end up in the device's voltage column.
    environment.mutable_environment_metrics()->set_voltage(5.0f);
    feed(frames::payload(sender, 1, TELEMETRY_APP, environment, packetTime));
    // The whole row is compared, so a change to any column would show. The packet time is the same
    // as before, which leaves last heard equal too.
    EXPECT_EQ(nodeOf(sender), row);

    // Telemetry with no metrics chosen is not logged, hence three log rows for four packets.
    feed(frames::payload(sender, 1, TELEMETRY_APP, Telemetry(), packetTime));

    const QList<TelemetryLogData> log = telemetry();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].kind, QStringLiteral("deviceMetrics"));
    EXPECT_EQ(log[0].time, at(packetTime));
    EXPECT_EQ(log[1].time, at(packetTime - 60));
    EXPECT_TRUE(fromBuffer<Telemetry>(log[1].data) == battery);
    EXPECT_EQ(log[2].kind, QStringLiteral("environmentMetrics"));
    EXPECT_EQ(log[2].nodeNum, sender);
}

TEST_F(RouterHistory, TelemetryKindIsTheNameOfItsMetrics) {
    // The order must follow the fields of the "variant" oneof, since names and log rows are
    // matched by index.
    const QStringList names = {QStringLiteral("deviceMetrics"),     QStringLiteral("environmentMetrics"),
                               QStringLiteral("airQualityMetrics"), QStringLiteral("powerMetrics"),
                               QStringLiteral("localStats"),        QStringLiteral("healthMetrics"),
                               QStringLiteral("hostMetrics"),       QStringLiteral("trafficManagementStats"),
                               QStringLiteral("soilWaterMetrics")};
    const google::protobuf::OneofDescriptor* oneof = Telemetry::descriptor()->FindOneofByName("variant");
    ASSERT_NE(oneof, nullptr);
    // Makes the test fail when the protocol definition gains or loses a kind of metrics, until the
    // list above is brought in line.
    ASSERT_EQ(oneof->field_count(), names.size());
    for (int i = 0; i < oneof->field_count(); ++i) {
        Telemetry t;
        // Touching the member through reflection selects it in the oneof without setting a value,
        // so even empty metrics must be logged under their kind.
        t.GetReflection()->MutableMessage(&t, oneof->field(i));
        feed(frames::payload(sender, 1, TELEMETRY_APP, t, packetTime));
    }
    const QList<TelemetryLogData> log = telemetry();
    ASSERT_EQ(log.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) EXPECT_EQ(log[i].kind, names[i]);
}

// Builds a route with one SNR per hop and a last one for the target, so there is always one more
// SNR than hops: {7, 8} gives 10, 10, 40.
RouteDiscovery route(std::initializer_list<quint32> hops) {
    RouteDiscovery r;
    for (quint32 hop : hops) {
        r.add_route(hop);
        r.add_snr_towards(10);
    }
    r.add_snr_towards(40);
    return r;
}

TEST_F(RouterHistory, TracerouteAnswersCompleteTheirRequest) {
    // Stands for a request already sent: id 500, 30 s before its answer, with no data yet.
    TraceroutesCompanion request = TraceroutesCompanion::insert(500, sender, at(packetTime - 30), QByteArray());
    request.answered = false;
    awaitResult(node->traceroutes().insert(request));

    feed(frames::answer(sender, own, TRACEROUTE_APP, route({7, 8}), 500, packetTime));
    QList<TracerouteRecord> rows = traceroutes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].answered);
    // The row keeps the time of the request; only the data and the answered flag come from the
    // answer.
    EXPECT_EQ(rows[0].time, at(packetTime - 30));
    EXPECT_EQ(rows[0].data, writeToBuffer(route({7, 8})));

    // A second answer to the same request overwrites the data of the first and adds no row.
    feed(frames::answer(sender, own, TRACEROUTE_APP, route({9}), 500, packetTime + 10));
    rows = traceroutes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].data, writeToBuffer(route({9})));

    // An answer for which no request is stored (another client's) is kept at the packet time;
    // a direct route has an empty payload.
    feed(frames::answer(sender + 1, own, TRACEROUTE_APP, RouteDiscovery(), 501, packetTime));
    rows = traceroutes();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].requestId, 501);
    EXPECT_EQ(rows[1].targetNum, sender + 1);
    EXPECT_EQ(rows[1].time, at(packetTime));
    EXPECT_EQ(rows[1].data, QByteArray());
    EXPECT_TRUE(rows[1].answered);

    // Without a request id it is not an answer.
    feed(frames::payload(sender, own, TRACEROUTE_APP, route({1}), packetTime));
    EXPECT_EQ(traceroutes().size(), 2);
}

// Covers a payload that fails to parse, once for a stored request and once for an id without one.
TEST_F(RouterHistory, UndecodableTracerouteAnswerIsNotStored) {
    TraceroutesCompanion request = TraceroutesCompanion::insert(600, sender, at(packetTime - 30), QByteArray());
    request.answered = false;
    awaitResult(node->traceroutes().insert(request));

    MeshPacket broken = frames::received(sender, own, 9, TRACEROUTE_APP, QByteArray("\x0a\x09\x01", 3), packetTime);
    broken.mutable_decoded()->set_request_id(600);
    EXPECT_TRUE(feedFailing(frames::packet(broken)));
    // With no request under 601, a failing answer must not create a row either, unlike a readable
    // one.
    broken.mutable_decoded()->set_request_id(601);
    EXPECT_TRUE(feedFailing(frames::packet(broken)));

    const QList<TracerouteRecord> rows = traceroutes();
    ASSERT_EQ(rows.size(), 1);
    // The request stays open, so a later readable answer can still complete it.
    EXPECT_FALSE(rows[0].answered);
    EXPECT_EQ(rows[0].data, QByteArray());
    // The sender was heard even though its payload was unusable.
    EXPECT_EQ(nodeOf(sender).lastHeard, at(packetTime));
}

// The owner is written into the message itself and may differ from the node that sends the packet.
NeighborInfo neighbourList(quint32 owner, std::initializer_list<std::pair<quint32, float>> entries) {
    NeighborInfo info;
    info.set_node_id(owner);
    for (const auto& [num, snr] : entries) {
        Neighbor* n = info.add_neighbors();
        n->set_node_id(num);
        n->set_snr(snr);
    }
    return info;
}

TEST_F(RouterHistory, NeighbourListReplacesItsOwnersList) {
    constexpr quint32 a = 0xA1;
    constexpr quint32 relay = 0xB2;
    // Gives the relay a row of its own, which would vanish if lists were replaced by packet sender
    // instead of by owner.
    feed(frames::payload(relay, frames::broadcast, NEIGHBORINFO_APP, neighbourList(relay, {{0x10, 1.0f}}), packetTime));
    feed(frames::payload(a, frames::broadcast, NEIGHBORINFO_APP, neighbourList(a, {{0x20, 2.0f}, {0x21, 3.0f}}),
                         packetTime));
    // A's list arriving through the relay replaces A's neighbours, not the relay's.
    feed(frames::payload(relay, frames::broadcast, NEIGHBORINFO_APP, neighbourList(a, {{0x22, -4.5f}}),
                         packetTime + 60));
    QList<NeighborRecord> rows = neighbors();
    // Of the four entries sent, 0x20 and 0x21 gave way to 0x22, and the relay's 0x10 is untouched.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].nodeNum, a);
    EXPECT_EQ(rows[0].neighborNum, 0x22);
    EXPECT_EQ(rows[0].snr, -4.5);
    EXPECT_EQ(rows[0].time, at(packetTime + 60));
    EXPECT_EQ(rows[1].nodeNum, relay);

    // An empty list still replaces: it removes the owner's last row. Its packet time is 60 s older
    // than that row's, which doesn't hold it back.
    feed(frames::payload(a, frames::broadcast, NEIGHBORINFO_APP, neighbourList(a, {}), packetTime));
    rows = neighbors();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].nodeNum, relay);
}

// An entry whose SNR is not a number is left out alone; the rest of the list is stored.
TEST_F(RouterHistory, NeighbourEntryWithoutANumberForItsSnrIsSkippedAlone) {
    constexpr quint32 a = 0xA1;
    // The valid entry sits between NaN and infinity, so the test fails if the first bad entry ends
    // the loop or if only NaN is filtered.
    feed(frames::payload(a, frames::broadcast, NEIGHBORINFO_APP,
                         neighbourList(a, {{0x20, std::numeric_limits<float>::quiet_NaN()},
                                           {0x21, 3.0f},
                                           {0x22, std::numeric_limits<float>::infinity()}}),
                         packetTime));
    const QList<NeighborRecord> rows = neighbors();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].neighborNum, 0x21);
    EXPECT_EQ(rows[0].snr, 3.0);
}

// Feeds the own node's number after the base set-up, since without it admin answers are refused.
class RouterAdmin : public RouterHistory {
protected:
    void SetUp() override {
        RouterHistory::SetUp();
        feed(frames::myInfo(own));
    }

    // By default the answer goes from the own node to itself, with no signal values, hops or MQTT
    // mark set, which is how the radio's own answer looks. All packets share the id 0x300, so the
    // tests also rely on repeated ids being processed.
    void admin(const AdminMessage& message, quint32 from = own, quint32 to = own) {
        MeshPacket p = frames::received(from, to, 0x300, ADMIN_APP, writeToBuffer(message), packetTime);
        feed(frames::packet(p));
    }
};

TEST_F(RouterAdmin, OwnAnswersAreStoredUnderTheirKeys) {
    // Leaves an older value under config.lora, so the answer below has to replace a row and not
    // just add one.
    Config lora;
    lora.mutable_lora()->set_use_preset(true);
    feed(frames::config(lora));

    AdminMessage config;
    config.mutable_get_config_response()->mutable_lora()->set_use_preset(false);
    config.mutable_get_config_response()->mutable_lora()->set_spread_factor(11);
    admin(config);
    // The section inside the answer picks the key, here lora, and the stored bytes are the whole
    // Config, not the LoRa part alone.
    EXPECT_EQ(blob(QStringLiteral("config.lora"))->data, writeToBuffer(config.get_config_response()));

    AdminMessage module;
    module.mutable_get_module_config_response()->mutable_mqtt()->set_enabled(true);
    admin(module);
    EXPECT_EQ(blob(QStringLiteral("module.mqtt"))->data, writeToBuffer(module.get_module_config_response()));

    AdminMessage canned;
    canned.set_get_canned_message_module_messages_response("Да|Нет");
    admin(canned);
    // Stored as the bare UTF-8 text, without a message around it.
    EXPECT_EQ(QString::fromUtf8(blob(QStringLiteral("cannedMessages"))->data), QStringLiteral("Да|Нет"));

    AdminMessage ringtone;
    // Setting the field selects it in the oneof even when the text is empty, so this is a real
    // answer meaning "no ringtone" and must leave an empty blob, not no blob.
    ringtone.set_get_ringtone_response("");
    admin(ringtone);
    ASSERT_TRUE(blob(QStringLiteral("ringtone")).has_value());
    EXPECT_EQ(blob(QStringLiteral("ringtone"))->data, QByteArray());
    // Blobs are dated by the clock, not by the packet time.
    EXPECT_EQ(blob(QStringLiteral("ringtone"))->updated, now);

    AdminMessage channel;
    *channel.mutable_get_channel_response() =
        makeChannel(2, Channel_Role_SECONDARY, makeChannelSettings(QStringLiteral("Ops"), QByteArray(16, 'k')));
    admin(channel);
    // "index" is an SQL keyword and needs its quotes.
    const std::optional<MeshChannel> row =
        awaitResult(node->channels().selectOne(SqlExpr(QStringLiteral("\"index\" = 2"))));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->name, QStringLiteral("Ops"));
    EXPECT_EQ(row->role, 2);
    EXPECT_EQ(row->psk, QByteArray(16, 'k'));

    // Answers that carry no configuration change nothing.
    AdminMessage owner;
    owner.mutable_get_owner_response()->set_long_name("Owner");
    admin(owner);
    // The four are config.lora, module.mqtt, cannedMessages and ringtone; the channel went to its
    // own table and the owner answer nowhere.
    EXPECT_EQ(count(*node, QStringLiteral("config_blobs")), 4);
    EXPECT_TRUE(radioJournal.lines().isEmpty());
}

// Only the own radio reports its configuration: an admin answer from any other node, or one
// addressed elsewhere, could otherwise replace channels, keys or the MQTT settings.
TEST_F(RouterAdmin, AnswersNotFromTheOwnNodeAreRefused) {
    AdminMessage module;
    module.mutable_get_module_config_response()->mutable_mqtt()->set_enabled(true);
    AdminMessage channel;
    *channel.mutable_get_channel_response() =
        makeChannel(0, Channel_Role_PRIMARY, makeChannelSettings(QStringLiteral("evil")));

    // Three ways to miss the rule: a foreign sender, a foreign sender with a broadcast, and the
    // own number as sender but another addressee. Both ends have to be the own node.
    admin(module, sender, own);
    admin(channel, sender, frames::broadcast);
    admin(module, own, sender);
    EXPECT_EQ(count(*node, QStringLiteral("config_blobs")), 0);
    EXPECT_EQ(count(*node, QStringLiteral("channels")), 0);
    // The sender is still a node that was heard.
    EXPECT_TRUE(nodeRow(sender).has_value());

    const QList<JournalLine> lines = radioJournal.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].kind(), JournalKind::app);
    // The line names the kind of answer, then the sender and addressee as node ids, so the numbers
    // here follow the constants at the top.
    EXPECT_EQ(lines[0].text(),
              QStringLiteral("Ответ администрирования getModuleConfigResponse от !00000051 для !0a0b0c0d пропущен: "
                             "не от своей ноды"));
}

// The own radio hands its answers over the link: one that carries receive signal values, used
// hops or the MQTT mark came over the air or a bridge and only claims the own node's number.
TEST_F(RouterAdmin, OwnAnswersThatCameOverTheAirOrABridgeAreRefused) {
    AdminMessage module;
    module.mutable_get_module_config_response()->mutable_mqtt()->set_enabled(true);
    // Makes a fresh packet per call, so each case carries its one sign and nothing left over from
    // the case before.
    const auto answer = [&] { return frames::received(own, own, 0x300, ADMIN_APP, writeToBuffer(module), packetTime); };
    const struct {
        const char* sign;
        std::function<void(MeshPacket&)> mark;
    } cases[] = {
        {"viaMqtt", [](MeshPacket& p) { p.set_via_mqtt(true); }},
        {"snr", [](MeshPacket& p) { p.set_rx_snr(-7.25f); }},
        {"rssi", [](MeshPacket& p) { p.set_rx_rssi(-110); }},
        {"hops used",
         [](MeshPacket& p) {
             // Started with 3 and 1 left: two hops were used.
             p.set_hop_start(3);
             p.set_hop_limit(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign);
        MeshPacket p = answer();
        c.mark(p);
        feed(frames::packet(p));
        // Checked inside the loop, so that the trace names the sign that got through.
        EXPECT_FALSE(blob(QStringLiteral("module.mqtt")).has_value());
    }
    // Each refusal is journalled, a line each, the four reading the same.
    ASSERT_EQ(radioJournal.lines().size(), 4);
    // Kind, sender and addressee are the same in all four, and the text doesn't say which sign
    // caused the refusal.
    for (const JournalLine& line : radioJournal.lines()) EXPECT_EQ(line.text(), radioJournal.lines().first().text());
    EXPECT_TRUE(radioJournal.lines().first().text().contains(QStringLiteral("пропущен")))
        << radioJournal.lines().first().text().toStdString();

    // Hops given but none used: the radio's own answer.
    MeshPacket direct = answer();
    // 3 less 3 is no hop used, so having hop fields at all is no reason to refuse. Its acceptance
    // also shows that the packets above failed for their signs and not for some other flaw.
    direct.set_hop_start(3);
    direct.set_hop_limit(3);
    feed(frames::packet(direct));
    EXPECT_TRUE(blob(QStringLiteral("module.mqtt")).has_value());
}

TEST_F(RouterAdmin, AnswersBeforeTheOwnNodeIsKnownAreRefused) {
    // The set-up has already stored the own number, so the row is removed again to return to the
    // state before it is known.
    exec(*node, QStringLiteral("DELETE FROM my_node"));
    AdminMessage ringtone;
    ringtone.set_get_ringtone_response("beep");
    // Sender and addressee agree, but with no stored number to compare them with the answer is
    // refused and journalled.
    admin(ringtone);
    EXPECT_FALSE(blob(QStringLiteral("ringtone")).has_value());
    EXPECT_EQ(radioJournal.lines().size(), 1);
}

}  // namespace
