/*
 * Checks the fake radio in two ways. The fixture tests hand serialised ToRadio messages straight
 * to a FakeRadio object, collect the frames it emits in `out`, and compare their kinds and order.
 * The radio keeps its settings and node data for the whole of a test, so steps build on earlier
 * ones and clear `out` in between. The program tests start the built executable instead, once to
 * connect a real RadioSession to it over TCP and once for each bad argument list.
 */
#include "fake_radio/fake_radio.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include "core/proto/message_builders.h"
#include "core/proto/oneof_members.h"
#include "core/proto/section_members.h"
#include "core/proto/wire.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "core/transport/fakes/future_wait.h"
#include "fake_radio/manual_radio_clock.h"

namespace {

// The fake radio alone: what it answers to each ToRadio, as parsed frames.
class FakeRadioTest : public ::testing::Test {
protected:
    // Frames are parsed as they arrive, so `out` holds messages in the order of emission.
    // fromBuffer throws on malformed bytes, so a frame that does not parse never reaches the list.
    void SetUp() override {
        QObject::connect(&radio, &FakeRadio::frameOut,
                         [this](const QByteArray& payload) { out.append(fromBuffer<durazodaze::FromRadio>(payload)); });
    }

    // Goes through the wire form, as a real client would, and drains events before returning so
    // that a test can look at `out` straight after sending.
    void send(const durazodaze::ToRadio& message) {
        radio.receive(writeToBuffer(message));
        drainEvents();
    }

    void wantConfig(quint32 number) {
        durazodaze::ToRadio message;
        message.set_want_config_id(number);
        send(message);
    }

    void sendPacket(const durazodaze::MeshPacket& packet) {
        durazodaze::ToRadio message;
        *message.mutable_packet() = packet;
        send(message);
    }

    // Wraps an admin message as the serialised payload of an ADMIN_APP packet. It asks for an
    // acknowledgement, so a get request yields three frames: the queue report, the routing answer
    // and then the admin response, which the tests read from out[2].
    static durazodaze::MeshPacket adminPacket(quint32 id, const durazodaze::AdminMessage& admin, quint32 to) {
        durazodaze::MeshPacket packet;
        packet.set_to(to);
        packet.set_id(id);
        packet.set_want_ack(true);
        packet.mutable_decoded()->set_portnum(durazodaze::ADMIN_APP);
        packet.mutable_decoded()->set_payload(admin.SerializeAsString());
        return packet;
    }

    // Reduces the collected frames to the names of their payload members, so one comparison checks
    // kind, count and order together.
    QStringList kinds() const {
        QStringList names;
        for (const durazodaze::FromRadio& frame : out) names.append(variantName(payloadVariant(frame)));
        return names;
    }

    // The four nodes matter to the tests: the node request expects four nodeInfo frames, and the
    // favourite checks use the entries at indexes 2 and 3.
    FakeRadio radio{4};
    QList<durazodaze::FromRadio> out;
};

}  // namespace

TEST_F(FakeRadioTest, ConfigurationRequestsAreAnsweredInTheRadiosOrder) {
    wantConfig(69420);
    QStringList expected = {"myInfo", "metadata"};
    for (int i = 0; i < 8; ++i) expected.append("channel");
    for (int i = 0; i < configPayloadVariantCount - 1; ++i) expected.append("config");
    for (int i = 0; i < moduleConfigPayloadVariantCount - 1; ++i) expected.append("moduleConfig");
    expected.append("configCompleteId");
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(out.last().config_complete_id(), 69420u);
    // Every section once, in position order.
    for (int position = 0; position < configPayloadVariantCount - 1; ++position)
        EXPECT_EQ(int(payloadVariant(out[10 + position].config())), position);

    out.clear();
    wantConfig(69421);
    // This number brings only the nodes, starting with the radio's own, and its completion frame.
    EXPECT_EQ(kinds(), QStringList({"nodeInfo", "nodeInfo", "nodeInfo", "nodeInfo", "configCompleteId"}));
    EXPECT_EQ(out[0].node_info().num(), radio.ownNodeNum());
    EXPECT_EQ(out.last().config_complete_id(), 69421u);

    out.clear();
    wantConfig(69422);
    // This number brings both parts but a single completion frame, which `expected` already
    // counts, so only the four node frames are added.
    EXPECT_EQ(out.size(), expected.size() + 4);
    EXPECT_EQ(out.last().config_complete_id(), 69422u);

    out.clear();
    // An ignored request gets no frames, not even a completion, yet it is still recorded, which is
    // why 69421 appears twice in the list below.
    radio.ignoredConfigRequests = {69421};
    wantConfig(69421);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(radio.wantConfigIds(), QList<quint32>({69420, 69421, 69422, 69421}));
}

TEST_F(FakeRadioTest, PacketsGetAReportAndTheChosenRoutingAnswer) {
    durazodaze::MeshPacket packet;
    packet.set_to(0x10000001);
    packet.set_id(500);
    packet.set_want_ack(true);
    sendPacket(packet);
    ASSERT_EQ(kinds(), QStringList({"queueStatus", "packet"}));
    EXPECT_EQ(out[0].queue_status().mesh_packet_id(), 500u);
    EXPECT_EQ(out[0].queue_status().res(), 0);
    const durazodaze::MeshPacket& answer = out[1].packet();
    // The routing answer comes from the node the packet was sent to and refers to the packet by
    // its id.
    EXPECT_EQ(answer.from(), 0x10000001u);
    EXPECT_EQ(answer.decoded().portnum(), durazodaze::ROUTING_APP);
    EXPECT_EQ(answer.decoded().request_id(), 500u);
    EXPECT_EQ(fromBuffer<durazodaze::Routing>(QByteArray::fromStdString(answer.decoded().payload())).error_reason(),
              durazodaze::Routing_Error_NONE);

    struct Case {
        const char* name;
        std::function<void()> setUp;
        QStringList kinds;
    };
    // The cases run in order on the same radio and each changes only some settings, so they cannot
    // be reordered freely. "refused" still expects the answer first because beforeQueueReport
    // remains from the case before it, and "held" has to reset the queue result.
    const Case cases[] = {
        {"no report", [this] { radio.queueReport = FakeRadio::QueueReport::none; }, {"packet"}},
        {"answer first",
         [this] {
             radio.queueReport = FakeRadio::QueueReport::normal;
             radio.ackMode = FakeRadio::AckMode::beforeQueueReport;
         },
         {"packet", "queueStatus"}},
        {"refused", [this] { radio.queueResult = 2; }, {"packet", "queueStatus"}},
        {"held",
         [this] {
             radio.queueResult = 0;
             radio.ackMode = FakeRadio::AckMode::held;
         },
         {"queueStatus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        out.clear();
        // Every case sends a fresh id, 501 to 504, so no packet repeats an earlier one.
        packet.set_id(packet.id() + 1);
        sendPacket(packet);
        EXPECT_EQ(kinds(), c.kinds);
    }
    // Only the last case held its answer back, so exactly one is waiting, and releasing it must
    // emit one packet.
    EXPECT_EQ(radio.heldAcks(), 1);
    out.clear();
    radio.releaseHeldAcks();
    drainEvents();
    EXPECT_EQ(kinds(), QStringList({"packet"}));

    // A heartbeat is answered by a report that names no packet.
    out.clear();
    durazodaze::ToRadio heartbeat;
    heartbeat.mutable_heartbeat();
    send(heartbeat);
    ASSERT_EQ(kinds(), QStringList({"queueStatus"}));
    EXPECT_EQ(out[0].queue_status().mesh_packet_id(), 0u);
}

TEST_F(FakeRadioTest, AdminRequestsAreAnsweredAndSetsAreKept) {
    const quint32 own = radio.ownNodeNum();
    sendPacket(
        adminPacket(700, makeAdminMessage({.getConfigRequest = durazodaze::AdminMessage_ConfigType_LORA_CONFIG}), own));
    ASSERT_EQ(kinds(), QStringList({"queueStatus", "packet", "packet"}));
    const durazodaze::MeshPacket& answer = out[2].packet();
    EXPECT_EQ(answer.decoded().portnum(), durazodaze::ADMIN_APP);
    EXPECT_EQ(answer.decoded().request_id(), 700u);
    const auto response = fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(answer.decoded().payload()));
    ASSERT_TRUE(response.has_get_config_response());
    EXPECT_TRUE(response.get_config_response().has_lora());

    // Edits a copy of the section the radio just sent, so the set carries its other values back
    // unchanged. A set gets the report and the routing answer but no admin response; the second
    // get shows that the new hop limit was kept.
    durazodaze::Config lora = response.get_config_response();
    lora.mutable_lora()->set_hop_limit(6);
    out.clear();
    sendPacket(adminPacket(701, makeAdminMessage({.setConfig = lora}), own));
    EXPECT_EQ(kinds(), QStringList({"queueStatus", "packet"}));

    out.clear();
    sendPacket(
        adminPacket(702, makeAdminMessage({.getConfigRequest = durazodaze::AdminMessage_ConfigType_LORA_CONFIG}), own));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(out[2].packet().decoded().payload()))
                  .get_config_response()
                  .lora()
                  .hop_limit(),
              6u);

    out.clear();
    sendPacket(adminPacket(703, makeAdminMessage({.getCannedMessageModuleMessagesRequest = true}), own));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(out[2].packet().decoded().payload()))
                  .get_canned_message_module_messages_response(),
              radio.cannedMessages.toStdString());

    sendPacket(adminPacket(704, makeAdminMessage({.setFavoriteNode = radio.nodes.at(2).num()}), own));
    EXPECT_TRUE(radio.nodes.at(2).is_favorite());

    // With a reboot after a set, the radio says so and closes the connection.
    radio.rebootAfterSet = true;
    bool closed = false;
    QObject::connect(&radio, &FakeRadio::closeRequested, [&closed] { closed = true; });
    out.clear();
    sendPacket(adminPacket(705, makeAdminMessage({.setFavoriteNode = radio.nodes.at(3).num()}), own));
    // The set is still reported and acknowledged before the reboot is announced.
    EXPECT_EQ(kinds(), QStringList({"queueStatus", "packet", "rebooted"}));
    EXPECT_TRUE(closed);
}

// Covers the whole path from command line to a ready session. TARVOLT_BIN_DIR must name the
// directory that holds the built program, otherwise the start fails.
TEST(FakeRadioProgram, ServesARadioOnTheGivenPort) {
    const QString program = qEnvironmentVariable("TARVOLT_BIN_DIR") + QStringLiteral("/fake_radio");
    QProcess process;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the actual port
    // is then read from the banner.
    process.start(program,
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--nodes"), QStringLiteral("6")});
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    QString banner;
    ASSERT_TRUE(waitUntil([&] {
        // Output can arrive in pieces, so it is collected until a line break shows that the banner
        // line is complete.
        banner += QString::fromUtf8(process.readAllStandardOutput());
        return banner.contains(QLatin1Char('\n'));
    }));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+), 6 nodes")).match(banner);
    ASSERT_TRUE(match.hasMatch()) << banner.toStdString();

    Journal journal;
    auto clock = std::make_shared<ManualRadioClock>();
    RadioSession session(journal, clock);
    session.connectTo(Endpoint(EndpointKind::tcp, match.captured(1)).toTarget());
    ASSERT_TRUE(waitUntil([&] { return session.state() == RadioState::ready; }));
    // Stops the test here if there is no user, since the next line dereferences it.
    ASSERT_TRUE(session.myUser());
    EXPECT_EQ(session.myUser()->short_name(), "FAKE");

    process.kill();
    process.waitForFinished(10000);
    // With the program gone and reconnecting switched off, the session has to settle in idle.
    session.setAutoReconnect(false);
    ASSERT_TRUE(waitUntil([&] { return session.state() == RadioState::idle; }));
}

// Covers a port above 65535, zero nodes, a count that is not a number and a negative chatter
// value. Each must end the program with exit code 2; if it started serving instead, the wait would
// run out after ten seconds and fail the test.
TEST(FakeRadioProgram, RefusesBadArguments) {
    const QString program = qEnvironmentVariable("TARVOLT_BIN_DIR") + QStringLiteral("/fake_radio");
    for (const QStringList& arguments : {QStringList{"--port", "70000"}, QStringList{"--nodes", "0"},
                                         QStringList{"--nodes", "x"}, QStringList{"--chatter", "-1"}}) {
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
    }
}
