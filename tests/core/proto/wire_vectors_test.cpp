// Byte-exact encodings of the envelope, packet, admin, channel and profile messages, and their
// way back: every vector parses to a message equal to the one that produced it.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "core/proto/message_equality.h"
#include "core/proto/messages.h"
#include "wire_bytes.h"

using namespace protocol_test;
using google::protobuf::Message;

namespace {

// One row of a test table. The builder returns the base class, so one array can mix rows of
// different message types, and the message is made only when the row is checked.
struct WireCase {
    const char* label;
    std::function<std::shared_ptr<Message>()> build;
    const char* wire;
};

// Turns a typed filler into a builder that returns the base class. T has to be written at the
// call, as in with<ToRadio>(...), because it cannot be deduced from a lambda; once T is given, the
// lambda converts to the std::function parameter.
template <typename T>
std::function<std::shared_ptr<Message>()> with(std::function<void(T&)> fill) {
    // The filler is captured by value because the returned builder is called after this function
    // has ended, when a reference to the parameter would dangle.
    return [fill] {
        auto message = std::make_shared<T>();
        fill(*message);
        return message;
    };
}

// Checks one row in both directions: the built message must encode to the dump, and the dump must
// parse to an equal message that encodes to the same bytes again. ASSERT_NE leaves only this
// function, so a row that does not parse is reported and the caller's loop goes on with the next
// one.
void expectWire(const WireCase& c) {
    SCOPED_TRACE(c.label);
    const auto message = c.build();
    // Both sides are normalised text, so "18 AC 9E 04" in a table is compared as "18 ac 9e 04".
    EXPECT_EQ(hexOf(*message), dump(c.wire));
    // The concrete type is not known here; parsedLike takes it from the built message, so the dump
    // is read with the same schema that wrote it.
    const auto back = parsedLike(*message, c.wire);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(sameMessage(*back, *message)) << back->DebugString();
    EXPECT_EQ(hexOf(*back), dump(c.wire));
}

}  // namespace

// Each field starts with a tag, the field number times eight plus the wire type, and a varint
// holds seven bits per byte, lowest first. For 69420 under field 3 the tag is 3 * 8 + 0 = 0x18;
// the value splits into 44, 30 and 4, and the first two get the continuation bit, giving AC 9E 04.
TEST(WireVectors, radioStreamEnvelopes) {
    using namespace durazodaze;
    const WireCase cases[] = {
        {"configuration request", with<ToRadio>([](ToRadio& m) { m.set_want_config_id(69420); }), "18 AC 9E 04"},
        {"disconnect notice", with<ToRadio>([](ToRadio& m) { m.set_disconnect(true); }), "20 01"},
        {"empty heartbeat", with<ToRadio>([](ToRadio& m) { m.mutable_heartbeat(); }), "3A 00"},
        {"heartbeat with nonce", with<ToRadio>([](ToRadio& m) { m.mutable_heartbeat()->set_nonce(1); }), "3A 02 08 01"},
        {"packet inside ToRadio", with<ToRadio>([](ToRadio& m) { m.mutable_packet()->set_id(1); }),
         "0A 05 35 01 00 00 00"},
        {"frame with only an id", with<FromRadio>([](FromRadio& m) { m.set_id(7); }), "08 07"},
        {"configuration complete", with<FromRadio>([](FromRadio& m) { m.set_config_complete_id(69420); }),
         "38 AC 9E 04"},
        {"rebooted false is still written", with<FromRadio>([](FromRadio& m) { m.set_rebooted(false); }), "40 00"},
        {"region presets member (tag 19)", with<FromRadio>([](FromRadio& m) { m.mutable_region_presets(); }),
         "9A 01 00"},
        {"queue report for a packet id above 2^31", with<QueueStatus>([](QueueStatus& m) {
             // An explicitly set zero is expected on the wire as 08 00, so setting it differs from
             // leaving the field out.
             m.set_res(0);
             // An unsigned 32-bit value is not sign-extended: four bytes carry 28 one bits and the
             // last, 0F, the remaining four. The -1 in the next row takes ten bytes instead.
             m.set_mesh_packet_id(4294967295u);
         }),
         "08 00 20 FF FF FF FF 0F"},
        {"refusing queue report", with<QueueStatus>([](QueueStatus& m) { m.set_res(-1); }),
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"log record", with<LogRecord>([](LogRecord& m) {
             m.set_message("hi");
             m.set_time(1);
             // The level is written as its number, 0x28 or 40, after the fixed32 time, which takes
             // four bytes even for the value 1.
             m.set_level(LogRecord_Level_ERROR);
         }),
         "0A 02 68 69 15 01 00 00 00 20 28"},
        {"empty duplicated-key marker stays a member",
         with<ClientNotification>([](ClientNotification& m) { m.mutable_duplicated_public_key(); }), "72 00"},
        {"largest nonce", with<KeyVerificationNumberInform>([](KeyVerificationNumberInform& m) {
             // All 64 bits are set: nine FF bytes carry 63 of them and the final 01 carries the
             // last, which is the longest varint allowed.
             m.set_nonce(std::numeric_limits<quint64>::max());
         }),
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"own node number above 2^31", with<MyNodeInfo>([](MyNodeInfo& m) { m.set_my_node_num(0xDEADBEEF); }),
         "08 EF FD B6 F5 0D"},
        {"metadata hasPKC at tag 11 and hasXeddsa at tag 14", with<DeviceMetadata>([](DeviceMetadata& m) {
             // Tag 11 gives 11 * 8 = 0x58 and tag 14 gives 0x70. Field 15 is the last whose tag
             // fits in one byte, which is why tag 19 above needs two, 9A 01.
             m.set_haspkc(true);
             m.set_has_xeddsa(true);
         }),
         "58 01 70 01"},
        {"MQTT proxy text", with<MqttClientProxyMessage>([](MqttClientProxyMessage& m) {
             m.set_topic("t");
             m.set_text("x");
             m.set_retained(false);
         }),
         "0A 01 74 1A 01 78 20 00"},
        {"MQTT proxy bytes", with<MqttClientProxyMessage>([](MqttClientProxyMessage& m) {
             m.set_topic("t");
             // The length is passed because the data starts with a zero byte; built from the bare
             // literal, the string would end there and be empty.
             m.set_data(std::string("\x00\xFF", 2));
         }),
         "0A 01 74 12 02 00 FF"},
        {"preset group, packed", with<LoRaPresetGroup>([](LoRaPresetGroup& m) {
             // The list shares one tag and one length, 0A 02, followed by the values 00 and 04. A
             // zero inside a list still takes its byte, since dropping it would shorten the list.
             m.add_presets(Config_LoRaConfig_ModemPreset_LONG_FAST);
             m.add_presets(Config_LoRaConfig_ModemPreset_MEDIUM_FAST);
             m.set_licensed_only(true);
         }),
         "0A 02 00 04 18 01"},
    };
    for (const auto& c : cases) expectWire(c);
}

// Covers the number encodings a packet mixes. Fixed32 fields always take four bytes, lowest first,
// so 0x80000001 is written 01 00 00 80 with no sign handling, while int32 and enumeration fields
// are varints.
TEST(WireVectors, meshPacketsAndPayloads) {
    using namespace durazodaze;
    const WireCase cases[] = {
        {"broadcast destination", with<MeshPacket>([](MeshPacket& m) { m.set_to(0xFFFFFFFFu); }), "15 FF FF FF FF"},
        {"sender above 2^31", with<MeshPacket>([](MeshPacket& m) { m.set_from(0x80000001u); }), "0D 01 00 00 80"},
        {"encrypted payload", with<MeshPacket>([](MeshPacket& m) { m.set_encrypted("\x01\x02"); }), "2A 02 01 02"},
        {"reliable priority and ack", with<MeshPacket>([](MeshPacket& m) {
             m.set_want_ack(true);
             m.set_priority(MeshPacket_Priority_RELIABLE);
         }),
         "50 01 58 46"},
        {"ack proof and slot parity at tags 23 and 24", with<MeshPacket>([](MeshPacket& m) {
             // Field 23 gives 23 * 8 = 184, more than seven bits hold, so the tag becomes B8 01;
             // field 24 gives 192 and becomes C0 01. The values 03 and 02 follow their tags.
             m.set_ack_proof_status(MeshPacket_AckProofStatus_ACK_PROOF_NO_KEY);
             m.set_slot_parity(MeshPacket_SlotParity_SLOT_PARITY_ODD);
         }),
         "B8 01 03 C0 01 02"},
        {"text payload", with<Data>([](Data& m) {
             m.set_portnum(TEXT_MESSAGE_APP);
             m.set_payload("hi");
         }),
         "08 01 12 02 68 69"},
        {"reaction", with<Data>([](Data& m) {
             // Both fields are fixed32, so the reply id appears with its bytes reversed, 04 03 02
             // 01, and the emoji value 1 still fills four bytes.
             m.set_reply_id(0x01020304);
             m.set_emoji(1);
         }),
         "3D 04 03 02 01 45 01 00 00 00"},
        {"routing answer NONE is written", with<Routing>([](Routing& m) { m.set_error_reason(Routing_Error_NONE); }),
         "18 00"},
        {"routing answer refused",
         with<Routing>([](Routing& m) { m.set_error_reason(Routing_Error_PKI_SEND_FAIL_PUBLIC_KEY); }), "18 27"},
        {"empty traceroute encodes to nothing", with<RouteDiscovery>([](RouteDiscovery&) {}), ""},
        {"traceroute route, packed fixed32", with<RouteDiscovery>([](RouteDiscovery& m) {
             // Two entries of four bytes are packed under a single tag with length 08. The SNR row
             // below packs a varint instead: -128 is sign-extended to 64 bits and needs ten bytes,
             // hence length 0A.
             m.add_route(1);
             m.add_route(2);
         }),
         "0A 08 01 00 00 00 02 00 00 00"},
        {"unmeasured SNR, packed int32", with<RouteDiscovery>([](RouteDiscovery& m) { m.add_snr_towards(-128); }),
         "12 0A 80 FF FF FF FF FF FF FF FF 01"},
        {"southern and western position", with<Position>([](Position& m) {
             // Signed coordinates are written as four-byte two's complement, so a negative one
             // costs no more than a positive one: -338688000 is 0xEBD00800, written 00 08 D0 EB.
             // The altitude in the next row uses zigzag, which maps -1 to 1.
             m.set_latitude_i(-338688000);
             m.set_longitude_i(-1);
         }),
         "0D 00 08 D0 EB 15 FF FF FF FF"},
        {"zigzag altitude above ellipsoid", with<Position>([](Position& m) { m.set_altitude_hae(-1); }), "48 01"},
        {"PDOP at tag 11", with<Position>([](Position& m) { m.set_pdop(3); }), "58 03"},
        {"owner record", with<User>([](User& m) {
             // The id is nine characters long, "!" and eight digits, hence length 09. The hardware
             // model follows as 2B, which is 43.
             m.set_id("!00000abc");
             m.set_hw_model(HardwareModel::HELTEC_V3);
             m.set_is_unmessagable(true);
         }),
         "0A 09 21 30 30 30 30 30 61 62 63 28 2B 48 01"},
        {"private hardware", with<User>([](User& m) { m.set_hw_model(HardwareModel::PRIVATE_HW); }), "28 FF 01"},
        {"reported distance of zero", with<NodeInfo>([](NodeInfo& m) { m.set_hops_away(0); }), "48 00"},
        {"neighbour list", with<NeighborInfo>([](NeighborInfo& m) {
             m.set_node_id(1);
             m.add_neighbors()->set_node_id(2);
         }),
         "08 01 22 02 08 02"},
    };
    for (const auto& c : cases) expectWire(c);
}

TEST(WireVectors, connectionStatus) {
    using namespace durazodaze;
    // A negative int32 is sign-extended to 64 bits before it becomes a varint, so it takes ten
    // bytes. For -70 the lowest seven bits are 0x3A, written BA with the continuation bit, and the
    // remaining bits are all ones.
    const WireCase cases[] = {
        {"negative Wi-Fi RSSI is a ten-byte varint",
         with<WifiConnectionStatus>([](WifiConnectionStatus& m) { m.set_rssi(-1); }),
         "18 FF FF FF FF FF FF FF FF FF 01"},
        {"negative Bluetooth RSSI",
         with<BluetoothConnectionStatus>([](BluetoothConnectionStatus& m) { m.set_rssi(-70); }),
         "10 BA FF FF FF FF FF FF FF FF 01"},
        {"IP address is fixed32 whatever its value",
         with<NetworkConnectionStatus>([](NetworkConnectionStatus& m) { m.set_ip_address(1); }), "0D 01 00 00 00"},
        {"only serial set",
         with<DeviceConnectionStatus>([](DeviceConnectionStatus& m) { m.mutable_serial()->set_baud(115200); }),
         "22 04 08 80 84 07"},
    };
    for (const auto& c : cases) expectWire(c);
}

// The admin members here mostly have field numbers above 15 and so two-byte tags: 97 * 8 = 776
// splits into 8 and 6, giving 88 06 for the reboot delay.
TEST(WireVectors, adminMessages) {
    using namespace durazodaze;
    const WireCase cases[] = {
        {"reboot in 5 s", with<AdminMessage>([](AdminMessage& m) { m.set_reboot_seconds(5); }), "88 06 05"},
        {"node database reset keeping favourites",
         with<AdminMessage>([](AdminMessage& m) { m.set_nodedb_reset(true); }), "A0 06 01"},
        {"begin edit", with<AdminMessage>([](AdminMessage& m) { m.set_begin_edit_settings(true); }), "80 04 01"},
        {"begin edit false is still written",
         with<AdminMessage>([](AdminMessage& m) { m.set_begin_edit_settings(false); }), "80 04 00"},
        {"get LoRa section",
         with<AdminMessage>([](AdminMessage& m) { m.set_get_config_request(AdminMessage_ConfigType_LORA_CONFIG); }),
         "28 05"},
        {"favourite node above 2^31", with<AdminMessage>([](AdminMessage& m) { m.set_set_favorite_node(0xFFFFFFFEu); }),
         "B8 02 FE FF FF FF 0F"},
        {"time only is fixed32", with<AdminMessage>([](AdminMessage& m) { m.set_set_time_only(1); }),
         "DD 02 01 00 00 00"},
        {"lockdown at tag 104", with<AdminMessage>([](AdminMessage& m) { m.mutable_lockdown_auth(); }), "C2 06 00"},
        {"passkey beside a member", with<AdminMessage>([](AdminMessage& m) {
             m.set_reboot_seconds(5);
             // The passkey lies outside the oneof, so setting it leaves the reboot member in place
             // and both are written. A passkey inside the oneof would clear the command it
             // accompanies.
             m.set_session_passkey("k");
         }),
         "88 06 05 AA 06 01 6B"},
        {"ham frequency is a 32-bit float", with<HamParameters>([](HamParameters& m) { m.set_frequency(3.3f); }),
         "1D 33 33 53 40"},
        {"contact", with<SharedContact>([](SharedContact& m) {
             m.set_node_num(1);
             // Calling the mutable accessor is enough to make the empty user present, written as
             // 12 00; without the call the field would be missing from the bytes.
             m.mutable_user();
             m.set_manually_verified(true);
         }),
         "08 01 12 00 20 01"},
    };
    for (const auto& c : cases) expectWire(c);
}

TEST(WireVectors, channelsAndTransfers) {
    using namespace durazodaze;
    // The CRC row shows that the field is a plain varint despite its name: 0x12345 splits into 69,
    // 70 and 4, giving C5 C6 04, and no bits above the sixteenth are cut off.
    const WireCase cases[] = {
        {"primary channel with empty settings", with<Channel>([](Channel& m) {
             m.set_index(0);
             // Marks the settings as present though nothing in them is set, which gives 12 00
             // between the index and the role.
             m.mutable_settings();
             m.set_role(Channel_Role_PRIMARY);
         }),
         "08 00 12 00 18 01"},
        {"default key", with<ChannelSettings>([](ChannelSettings& m) { m.set_psk("\x01"); }), "12 01 01"},
        {"channel id is fixed32", with<ChannelSettings>([](ChannelSettings& m) { m.set_id(1); }), "25 01 00 00 00"},
        {"muted channel",
         with<ChannelSettings>([](ChannelSettings& m) { m.mutable_module_settings()->set_is_muted(true); }),
         "3A 02 10 01"},
        {"zero precision is written", with<ModuleSettings>([](ModuleSettings& m) { m.set_position_precision(0); }),
         "08 00"},
        {"transfer NAK", with<XModem>([](XModem& m) { m.set_control(XModem_Control_NAK); }), "08 15"},
        {"CRC above 16 bits is carried", with<XModem>([](XModem& m) { m.set_crc16(0x12345); }), "18 C5 C6 04"},
    };
    for (const auto& c : cases) expectWire(c);
}

TEST(WireVectors, profilesAndEnvelopes) {
    using namespace durazodaze;
    // An empty dump is a valid message of zero bytes: parsedLike must return a message for it, not
    // null.
    const WireCase cases[] = {
        {"empty local configuration is zero bytes", with<LocalConfig>([](LocalConfig&) {}), ""},
        {"security section at tag 9", with<LocalConfig>([](LocalConfig& m) { m.mutable_security(); }), "4A 00"},
        {"audio section at tag 9", with<LocalModuleConfig>([](LocalModuleConfig& m) { m.mutable_audio(); }), "4A 00"},
        {"mesh beacon section at tag 18",
         with<LocalModuleConfig>([](LocalModuleConfig& m) { m.mutable_mesh_beacon(); }), "92 01 00"},
        {"channel set in slot order", with<ChannelSet>([](ChannelSet& m) {
             // Messages in a list are not packed; each entry has its own tag and length, 0A 03,
             // and the order of adding is the order on the wire.
             m.add_settings()->set_name("a");
             m.add_settings()->set_name("b");
         }),
         "0A 03 1A 01 61 0A 03 1A 01 62"},
        {"profile names and flags", with<DeviceProfile>([](DeviceProfile& m) {
             m.set_long_name("L");
             m.set_is_licensed(false);
         }),
         "0A 01 4C 50 00"},
        {"service envelope", with<ServiceEnvelope>([](ServiceEnvelope& m) {
             m.mutable_packet();
             m.set_channel_id("PKI");
         }),
         "0A 00 12 03 50 4B 49"},
    };
    for (const auto& c : cases) expectWire(c);
}

// Starts from bytes, not from a built message, and checks what the has_ accessors report. A value
// of zero that was sent must stay distinguishable from a field that was not sent, since both read
// as 0.
TEST(WireVectors, presenceSurvivesTheWire) {
    using namespace durazodaze;
    const auto zeroHops = fromBuffer<NodeInfo>(bytesOf("48 00"));
    EXPECT_TRUE(zeroHops.has_hops_away());
    EXPECT_EQ(zeroHops.hops_away(), 0u);
    // Only field 1 is in these bytes, so the hop count counts as unknown and not as zero hops.
    EXPECT_FALSE(fromBuffer<NodeInfo>(bytesOf("08 01")).has_hops_away());

    const auto marker = fromBuffer<ClientNotification>(bytesOf("72 00"));
    EXPECT_TRUE(marker.has_duplicated_public_key());
    EXPECT_FALSE(marker.has_low_entropy_key());

    // Only the serial link reported: the others read as empty messages and are not set.
    const auto status = fromBuffer<DeviceConnectionStatus>(bytesOf("22 02 10 01"));
    // 22 02 opens the serial message, two bytes long, and 10 01 sets its field 2, the connected
    // flag.
    EXPECT_TRUE(status.serial().is_connected());
    EXPECT_FALSE(status.has_wifi());
    EXPECT_FALSE(status.has_ethernet());
    EXPECT_FALSE(status.has_bluetooth());
    EXPECT_FALSE(status.wifi().status().is_connected());
    EXPECT_TRUE(status.wifi().ssid().empty());
    EXPECT_EQ(status.bluetooth().rssi(), 0);

    // Floats are 32-bit on the wire.
    const auto ham = fromBuffer<HamParameters>(bytesOf("1D 33 33 53 40"));
    // Widening a float to double is exact, so equality can be used; the expected number is the
    // float nearest to 3.3, and comparing with the double 3.3 would fail.
    EXPECT_EQ(static_cast<double>(ham.frequency()), 3.299999952316284);
}
