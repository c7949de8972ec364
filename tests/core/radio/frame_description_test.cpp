/*
 * Pins the one-line descriptions of radio frames, mesh packets and log records. Frames and packets
 * have two forms: the default one for the screen, and a private one, chosen by passing true, which
 * leaves out message texts, coordinates and channel names. Most tests are tables: a row fills a
 * fresh protobuf message, the message is described, and the result must equal the expected text
 * exactly. Log records are checked through their own describer and also inside a frame, where the
 * private form applies to them as well.
 */
#include "core/radio/frame_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace durazodaze;

namespace {

// One row of the frame table. The builder is a std::function because every lambda has its own
// type, and all of them must fit in one vector.
struct FrameCase {
    const char* name;
    std::function<void(FromRadio&)> build;
    QString screen;
    QString file;  // the private form
};

// Sets the two addresses only. Neither a decoded nor an encrypted payload is chosen, so a packet
// used as it comes prints just "from → to".
MeshPacket _packet(quint32 from, quint32 to) {
    MeshPacket packet;
    packet.set_from(from);
    packet.set_to(to);
    return packet;
}

TEST(DescribeFromRadio, EveryMemberHasItsText) {
    // A frame holds one member of a oneof. Calling a mutable_ accessor selects that member even
    // when none of its fields is set, which is why rows such as config and xmodemPacket need
    // nothing more. The id lies outside the oneof, so the last row, which sets only an id, still
    // reads as notSet.
    const std::vector<FrameCase> cases = {
        {"text packet",
         [](FromRadio& f) {
             // The assignment copies the packet into the frame and yields a reference to the
             // frame's own packet, so the calls below change the frame and not a temporary. The
             // address 0xFFFFFFFF is the broadcast one and prints as ^all.
             auto& p = *f.mutable_packet() = _packet(0xa1b2c3d4, 0xFFFFFFFF);
             p.mutable_decoded()->set_portnum(TEXT_MESSAGE_APP);
             // Six Cyrillic letters take two bytes each in UTF-8, hence the 12 in the private
             // form: it counts payload bytes, not characters.
             p.mutable_decoded()->set_payload("привет");
             p.set_rx_rssi(-97);
         },
         "!a1b2c3d4 → ^all TEXT_MESSAGE_APP: привет rssi -97",
         "!a1b2c3d4 → ^all TEXT_MESSAGE_APP (текст, 12 байт) rssi -97"},
        {"myInfo", [](FromRadio& f) { f.mutable_my_info()->set_my_node_num(0xa1b2c3d4); }, "моя нода !a1b2c3d4",
         "моя нода !a1b2c3d4"},
        {"nodeInfo",
         [](FromRadio& f) {
             // Node numbers are padded to eight hex digits. The separators are fixed too: in the
             // next row, without a user, both names are empty and the text keeps its two spaces
             // and the empty brackets.
             f.mutable_node_info()->set_num(0x0000abcd);
             f.mutable_node_info()->mutable_user()->set_long_name("Базовая станция");
             f.mutable_node_info()->mutable_user()->set_short_name("BS");
         },
         "!0000abcd Базовая станция (BS)", "!0000abcd Базовая станция (BS)"},
        {"nodeInfo without user", [](FromRadio& f) { f.mutable_node_info()->set_num(7); }, "!00000007  ()",
         "!00000007  ()"},
        {"config", [](FromRadio& f) { f.mutable_config()->mutable_lora(); }, "config lora", "config lora"},
        {"config deviceUi", [](FromRadio& f) { f.mutable_config()->mutable_device_ui(); }, "config deviceUi",
         "config deviceUi"},
        {"logRecord",
         [](FromRadio& f) {
             f.mutable_log_record()->set_level(LogRecord_Level_INFO);
             f.mutable_log_record()->set_source("GPS");
             // The final newline is trimmed in both forms. The private form keeps the lat and lon
             // labels and replaces only their values.
             f.mutable_log_record()->set_message("fix lat=55.7512 lon=37.61\n");
         },
         "INFO [GPS] fix lat=55.7512 lon=37.61", "INFO [GPS] fix lat=… lon=…"},
        {"configCompleteId", [](FromRadio& f) { f.set_config_complete_id(69420); }, "конфигурация получена (id 69420)",
         "конфигурация получена (id 69420)"},
        {"rebooted", [](FromRadio& f) { f.set_rebooted(true); }, "нода перезагрузилась", "нода перезагрузилась"},
        {"moduleConfig", [](FromRadio& f) { f.mutable_module_config()->mutable_mqtt(); }, "module config mqtt",
         "module config mqtt"},
        {"channel",
         [](FromRadio& f) {
             f.mutable_channel()->set_index(1);
             f.mutable_channel()->set_role(Channel_Role_SECONDARY);
             // The private form drops the name together with its quotes, leaving only the index
             // and the role to identify the channel.
             f.mutable_channel()->mutable_settings()->set_name("Home");
         },
         "канал 1 SECONDARY «Home»", "канал 1 SECONDARY"},
        {"queueStatus",
         [](FromRadio& f) {
             // The free count comes first and the capacity second, so 14 free of 16 reads 14/16.
             f.mutable_queue_status()->set_free(14);
             f.mutable_queue_status()->set_maxlen(16);
         },
         "очередь: свободно 14/16", "очередь: свободно 14/16"},
        {"metadata", [](FromRadio& f) { f.mutable_metadata()->set_firmware_version("2.5.6.abc"); },
         "прошивка 2.5.6.abc", "прошивка 2.5.6.abc"},
        {"mqttClientProxyMessage",
         [](FromRadio& f) { f.mutable_mqtt_client_proxy_message()->set_topic("msh/2/e/Home/!a1b2c3d4"); },
         "MQTT proxy msh/2/e/Home/!a1b2c3d4", "MQTT proxy msh/2/e/…/!a1b2c3d4"},
        {"fileInfo",
         [](FromRadio& f) {
             f.mutable_file_info()->set_file_name("/prefs/db.proto");
             f.mutable_file_info()->set_size_bytes(2048);
         },
         "файл /prefs/db.proto (2048 байт)", "файл /prefs/db.proto (2048 байт)"},
        {"clientNotification", [](FromRadio& f) { f.mutable_client_notification()->set_message("Low battery"); },
         "уведомление: Low battery", "уведомление: Low battery"},
        {"deviceuiConfig", [](FromRadio& f) { f.mutable_deviceui_config(); }, "настройки экрана (deviceUIConfig)",
         "настройки экрана (deviceUIConfig)"},
        {"xmodemPacket", [](FromRadio& f) { f.mutable_xmodem_packet(); }, "FromRadio xmodemPacket",
         "FromRadio xmodemPacket"},
        {"lockdownStatus", [](FromRadio& f) { f.mutable_lockdown_status(); }, "FromRadio lockdownStatus",
         "FromRadio lockdownStatus"},
        {"regionPresets", [](FromRadio& f) { f.mutable_region_presets(); }, "FromRadio regionPresets",
         "FromRadio regionPresets"},
        {"notSet", [](FromRadio& f) { f.set_id(5); }, "FromRadio notSet", "FromRadio notSet"},
    };
    for (const auto& c : cases) {
        // A new frame for each row keeps fields set by an earlier row, such as the id, from
        // leaking into the next one.
        FromRadio frame;
        c.build(frame);
        EXPECT_EQ(describeFromRadio(frame), c.screen) << c.name;
        // Repeats the check with an explicit false, so a change of the default argument to the
        // private form would fail here.
        EXPECT_EQ(describeFromRadio(frame, false), c.screen) << c.name;
        EXPECT_EQ(describeFromRadio(frame, true), c.file) << c.name;
    }
}

// Like the frame rows, but the builder receives a packet already addressed from 1 to 2 and adds
// only what the row is about.
struct PacketCase {
    const char* name;
    std::function<void(MeshPacket&)> build;
    QString screen;
    QString file;
};

TEST(DescribePacket, PayloadSignalAndMqttParts) {
    const std::vector<PacketCase> cases = {
        {"bare", [](MeshPacket&) {}, "!00000001 → !00000002", "!00000001 → !00000002"},
        {"encrypted, via MQTT",
         [](MeshPacket& p) {
             // The bytes themselves are not printed, only the marker. What counts is that the
             // encrypted member is selected, not how long it is, so the next row with an empty
             // string gets the same marker.
             p.set_encrypted("\x01\x02");
             p.set_via_mqtt(true);
         },
         "!00000001 → !00000002 (зашифровано) via MQTT", "!00000001 → !00000002 (зашифровано) via MQTT"},
        {"empty encrypted payload still counts", [](MeshPacket& p) { p.set_encrypted(""); },
         "!00000001 → !00000002 (зашифровано)", "!00000001 → !00000002 (зашифровано)"},
        {"position: port only",
         [](MeshPacket& p) {
             // A position payload is not decoded in either form: the port name stands alone, so no
             // coordinates can reach the text.
             p.mutable_decoded()->set_portnum(POSITION_APP);
             p.mutable_decoded()->set_payload("\x0d\x01\x02\x03\x04");
             // The signal part comes last. Rows that leave rx_rssi unset print no rssi at all,
             // rather than a zero.
             p.set_rx_rssi(-120);
         },
         "!00000001 → !00000002 POSITION_APP rssi -120", "!00000001 → !00000002 POSITION_APP rssi -120"},
        {"decoded without port", [](MeshPacket& p) { p.mutable_decoded(); }, "!00000001 → !00000002 UNKNOWN_APP",
         "!00000001 → !00000002 UNKNOWN_APP"},
        {"malformed UTF-8 text replaced",
         [](MeshPacket& p) {
             p.mutable_decoded()->set_portnum(TEXT_MESSAGE_APP);
             // The byte 0xff can't occur in valid UTF-8, so the screen shows U+FFFD in its place.
             // The private form counts the raw bytes instead: o, k and 0xff make 3.
             p.mutable_decoded()->set_payload("ok\xff");
         },
         "!00000001 → !00000002 TEXT_MESSAGE_APP: ok\uFFFD", "!00000001 → !00000002 TEXT_MESSAGE_APP (текст, 3 байт)"},
        {"empty text", [](MeshPacket& p) { p.mutable_decoded()->set_portnum(TEXT_MESSAGE_APP); },
         "!00000001 → !00000002 TEXT_MESSAGE_APP: ", "!00000001 → !00000002 TEXT_MESSAGE_APP (текст, 0 байт)"},
    };
    for (const auto& c : cases) {
        MeshPacket packet = _packet(1, 2);
        c.build(packet);
        EXPECT_EQ(describePacket(packet), c.screen) << c.name;
        EXPECT_EQ(describePacket(packet, true), c.file) << c.name;
    }
}

TEST(DescribeLogRecord, LevelSourceAndTrimmedMessage) {
    struct Case {
        LogRecord_Level level;
        std::string source;
        std::string message;
        QString expected;
    };
    // An UNSET level and an empty source each vanish with their separators. Only the end of the
    // message is trimmed, so "  bare" keeps its leading spaces, while CRITICAL with an empty
    // message keeps the space after the level.
    const std::vector<Case> cases = {
        {LogRecord_Level_INFO, "GPS", "fix ok\n", "INFO [GPS] fix ok"},
        {LogRecord_Level_UNSET, "", "  bare \r\n\t", "  bare"},
        {LogRecord_Level_ERROR, "", "boom", "ERROR boom"},
        {LogRecord_Level_UNSET, "Router", "x", "[Router] x"},
        {LogRecord_Level_CRITICAL, "", "", "CRITICAL "},
    };
    for (const auto& c : cases) {
        LogRecord record;
        record.set_level(c.level);
        record.set_source(c.source);
        record.set_message(c.message);
        EXPECT_EQ(describeLogRecord(record), c.expected) << c.message;
    }
}

TEST(DescribeLogRecord, UnlistedLevelReadsAsUnset) {
    LogRecord record;
    // Set before the merge below on purpose: MergeFromString adds to the fields already present,
    // whereas parsing would clear this text first. The explicit length of 2 covers both bytes, the
    // second of which, 0x19, is the 25.
    record.set_message("hi");
    // Level 25 is not a listed value: it is kept aside and the level reads UNSET.
    ASSERT_TRUE(record.MergeFromString(std::string("\x20\x19", 2)));
    EXPECT_EQ(describeLogRecord(record), "hi");
}

// The text after "msg=" is hidden up to its end, so the channel name behind it disappears as well.
// The sender's number and the level stay, which keeps the line useful for tracing.
TEST(DescribeFromRadio, PrivateFormHidesTextsInTheRadioLog) {
    FromRadio frame;
    frame.mutable_log_record()->set_level(LogRecord_Level_DEBUG);
    frame.mutable_log_record()->set_message("Received text msg from=0xa1b2c3d4, msg=встреча в 5 on channel=Home");
    EXPECT_EQ(describeFromRadio(frame), "DEBUG Received text msg from=0xa1b2c3d4, msg=встреча в 5 on channel=Home");
    EXPECT_EQ(describeFromRadio(frame, true), "DEBUG Received text msg from=0xa1b2c3d4, msg=…");
}

}  // namespace
