// Wire behaviour of the module configuration messages and the which-member table of
// ModuleConfig.

#include "core/proto/enum_values.h"
#include "core/proto/payload_variant_rows.h"
#include "core/proto/section_members.h"
#include "core/proto/section_schema_table.h"

using namespace schema_table;
using durazodaze::ModuleConfig;
using V = ModuleConfig_PayloadVariant;

namespace {

// Parses hex text into a ModuleConfig, and the tests read it, change it or encode it again and
// compare the bytes. ModuleConfig holds at most one section at a time, so many cases are about
// which section is current and what happens to the one before. Others cover presence, numbers and
// tags the schema does not list, negative values and broken input. A failed parse is reported with
// its hex text but does not stop the test, because a fatal assertion cannot be used in a function
// that returns a value.
ModuleConfig parsedModuleConfig(const std::string& hexBytes) {
    ModuleConfig config;
    EXPECT_TRUE(config.ParseFromString(bytes(hexBytes))) << hexBytes;
    return config;
}

}  // namespace

TEST(ModuleConfigMessages, emptyBytesHoldNoSection) {
    const ModuleConfig config = parsedModuleConfig("");
    EXPECT_EQ(payloadVariant(config), V::notSet);
    EXPECT_FALSE(config.has_mqtt());
    // With no section set this refers to the default instance, so nested reads work at any depth
    // without a check and give zero, false or empty text.
    const auto& mqtt = config.mqtt();
    EXPECT_FALSE(mqtt.enabled());
    EXPECT_TRUE(mqtt.address().empty());
    EXPECT_FALSE(mqtt.has_map_report_settings());
    EXPECT_EQ(mqtt.map_report_settings().publish_interval_secs(), 0u);
    // Reading did not set anything.
    EXPECT_FALSE(config.has_mqtt());
    EXPECT_EQ(encode(config), "");
}

// Serial (tag 2) comes first and mqtt (tag 1) second. The order of arrival decides, not the tag
// number, and the serial content is dropped and not kept as an unknown field.
TEST(ModuleConfigMessages, lastSectionOnTheWireWins) {
    const ModuleConfig config = parsedModuleConfig("12 02 08 01 0A 00");
    EXPECT_EQ(payloadVariant(config), V::mqtt);
    EXPECT_FALSE(config.has_serial());
    EXPECT_EQ(encode(config), "0A 00");
}

TEST(ModuleConfigMessages, settingASectionClearsThePreviousOne) {
    ModuleConfig config;
    config.mutable_mqtt()->set_enabled(true);
    // The mutable accessor alone switches the oneof; no field of the new section has to be set.
    config.mutable_mesh_beacon();
    EXPECT_EQ(payloadVariant(config), V::meshBeacon);
    EXPECT_FALSE(config.has_mqtt());

    config.mutable_telemetry()->set_device_update_interval(900);
    config.mutable_tak()->set_team(durazodaze::Cyan);
    EXPECT_EQ(payloadVariant(config), V::tak);
    EXPECT_FALSE(config.has_telemetry());
    // 82 01 is tag 16 (2 + 128 = 130 = 16 * 8 + 2), 02 the length, and 08 0A the team with number
    // 10.
    EXPECT_EQ(encode(config), "82 01 02 08 0A");
}

TEST(ModuleConfigMessages, everySectionEncodesUnderItsTag) {
    // Key bytes of tags 1 to 17 with the length-delimited wire type.
    const char* const keys[] = {"0A", "12", "1A", "22", "2A", "32", "3A",    "42",   "4A",
                                "52", "5A", "62", "6A", "72", "7A", "82 01", "8A 01"};
    // Up to tag 15 the key fits in one byte (15 * 8 + 2 = 122 = 7A). Tag 16 gives 130, above the
    // 127 that seven bits can hold, and needs two.
    for (int tag = 1; tag <= 17; ++tag) {
        SCOPED_TRACE(tag);
        const auto* field = ModuleConfig::descriptor()->FindFieldByNumber(tag);
        ASSERT_NE(field, nullptr);
        ModuleConfig config;
        config.GetReflection()->MutableMessage(&config, field);
        const std::string key = keys[tag - 1];
        EXPECT_EQ(encode(config), key + " 00");
        // Tags run from 1 without a gap and positions from 0, so tag 17 is position 16. A gap in
        // the tags would break this relation.
        EXPECT_EQ(static_cast<int>(payloadVariant(parsedModuleConfig(key + " 00"))), tag - 1);
    }
}

TEST(ModuleConfigMessages, setFalseIsWrittenUnsetIsNot) {
    ModuleConfig config;
    config.mutable_mqtt()->set_enabled(false);
    EXPECT_EQ(encode(config), "0A 02 08 00");
    EXPECT_TRUE(parsedModuleConfig("0A 02 08 00").mqtt().has_enabled());
    // An empty section is present, but its fields are still unset.
    EXPECT_FALSE(parsedModuleConfig("0A 00").mqtt().has_enabled());
}

TEST(ModuleConfigMessages, unlistedEnumNumbersAreKeptAndReadAsDefault) {
    struct Case {
        const char* name;
        const char* wire;
        // Plain function pointers are enough, as the lambdas in the table capture nothing and
        // convert to them.
        int (*read)(const ModuleConfig&);
        bool (*has)(const ModuleConfig&);
        int expected;
    };
    // The last byte of each wire text is the unlisted number: 10 is 16, 0B is 11, 15 is 21, 0F is
    // 15 and 26 is 38.
    const Case cases[] = {
        {"baud 16", "12 02 28 10", [](const ModuleConfig& m) { return int(m.serial().baud()); },
         [](const ModuleConfig& m) { return m.serial().has_baud(); },
         durazodaze::ModuleConfig_SerialConfig_Serial_Baud_BAUD_DEFAULT},
        {"serial mode 11", "12 02 38 0B", [](const ModuleConfig& m) { return int(m.serial().mode()); },
         [](const ModuleConfig& m) { return m.serial().has_mode(); },
         durazodaze::ModuleConfig_SerialConfig_Serial_Mode_DEFAULT},
        {"input event 21", "3A 02 38 15",
         [](const ModuleConfig& m) { return int(m.canned_message().inputbroker_event_press()); },
         [](const ModuleConfig& m) { return m.canned_message().has_inputbroker_event_press(); },
         durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_NONE},
        {"team 15", "82 01 02 08 0F", [](const ModuleConfig& m) { return int(m.tak().team()); },
         [](const ModuleConfig& m) { return m.tak().has_team(); }, durazodaze::Unspecifed_Color},
        {"beacon region 38", "8A 01 02 30 26",
         [](const ModuleConfig& m) { return int(m.mesh_beacon().broadcast_offer_region()); },
         [](const ModuleConfig& m) { return m.mesh_beacon().has_broadcast_offer_region(); },
         durazodaze::Config_LoRaConfig_RegionCode_UNSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModuleConfig config = parsedModuleConfig(c.wire);
        EXPECT_EQ(c.read(config), c.expected);
        // The default above comes from an unset field, not from a stored value.
        EXPECT_FALSE(c.has(config));
        EXPECT_EQ(encode(config), c.wire);
        // The unlisted number has to survive a copy as well as a direct write.
        EXPECT_EQ(encode(ModuleConfig(config)), c.wire);
    }
}

TEST(ModuleConfigMessages, inputEventNumbersAreLookedUpByValue) {
    // 3A is cannedMessage (tag 7), 38 its field with tag 7, and 0A the event number 10.
    const ModuleConfig select = parsedModuleConfig("3A 02 38 0A");
    EXPECT_EQ(select.canned_message().inputbroker_event_press(),
              durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_SELECT);

    using E = durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar;
    EXPECT_EQ(valueOf<E>(10), durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_SELECT);
    EXPECT_EQ(valueOf<E>(5), std::nullopt);
    EXPECT_EQ(valueOf<E>(21), std::nullopt);
    const std::vector<E> listed = enumValues<E>();
    ASSERT_EQ(listed.size(), 8u);
    // SELECT has the number 10 but stands at position 5 in the list. The two must not be mixed up:
    // 5 itself is not a listed number, as checked above.
    EXPECT_EQ(listed[5], durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_SELECT);
}

TEST(ModuleConfigMessages, teamAndRoleValueOf) {
    EXPECT_EQ(valueOf<durazodaze::Team>(14), durazodaze::Brown);
    EXPECT_EQ(valueOf<durazodaze::Team>(15), std::nullopt);
    EXPECT_EQ(valueOf<durazodaze::Team>(-1), std::nullopt);
    EXPECT_EQ(valueOf<durazodaze::MemberRole>(8), durazodaze::K9);
    EXPECT_EQ(enumName(durazodaze::Unspecifed), QStringLiteral("Unspecifed"));
}

TEST(ModuleConfigMessages, trafficManagementKeepsUnlistedTagsThroughAnEdit) {
    // Tags 1, 2, 3, 5, 7 and 10 are not fields; 9 is rateLimitMaxPackets.
    const std::string section = "08 01 10 02 18 03 28 05 38 07 50 0A 48 09";
    ModuleConfig config = parsedModuleConfig("7A 0E " + section);
    EXPECT_EQ(payloadVariant(config), V::trafficManagement);
    EXPECT_EQ(config.traffic_management().rate_limit_max_packets(), 9u);

    ModuleConfig copy(config);
    copy.mutable_traffic_management()->set_rate_limit_max_packets(20);
    // Listed fields first, then the kept ones in their received order.
    EXPECT_EQ(encode(copy), "7A 0E 48 14 08 01 10 02 18 03 28 05 38 07 50 0A");
    // The original is untouched by the edit of its copy.
    EXPECT_EQ(config.traffic_management().rate_limit_max_packets(), 9u);
}

TEST(ModuleConfigMessages, signedThresholdsAndUnsignedRest) {
    durazodaze::ModuleConfig_PaxcounterConfig pax;
    pax.set_wifi_threshold(-80);
    pax.set_ble_threshold(-1);
    // Negative int32 values take ten bytes because the sign is extended to 64 bits. For -80 the
    // low seven bits are 0x30, which with the continuation bit gives B0.
    EXPECT_EQ(encode(pax), "18 B0 FF FF FF FF FF FF FF FF 01 20 FF FF FF FF FF FF FF FF FF 01");

    durazodaze::ModuleConfig_AmbientLightingConfig light;
    light.set_current(4294967295u);
    // An unsigned maximum needs five bytes, since no sign is extended.
    EXPECT_EQ(encode(light), "10 FF FF FF FF 0F");
}

TEST(ModuleConfigMessages, repeatedMessagesAndNestedChannel) {
    ModuleConfig config;
    // The pointer refers to the section inside config, which owns it, so later calls through it
    // change config directly.
    auto* beacon = config.mutable_mesh_beacon();
    auto* target = beacon->add_broadcast_targets();
    target->set_preset(durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_FAST);
    target->set_channel_index(2);
    beacon->add_broadcast_targets()->set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    beacon->mutable_broadcast_offer_channel();
    // mesh_beacon { broadcastOfferChannel {}, broadcastTargets [ {preset 4, channelIndex 2},
    //               {region 3} ] }
    EXPECT_EQ(encode(config), "8A 01 0C 2A 00 6A 04 08 04 20 02 6A 02 10 03");

    const ModuleConfig back = parsedModuleConfig("8A 01 0C 2A 00 6A 04 08 04 20 02 6A 02 10 03");
    ASSERT_EQ(back.mesh_beacon().broadcast_targets_size(), 2);
    EXPECT_EQ(back.mesh_beacon().broadcast_targets(1).region(), durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    EXPECT_TRUE(back.mesh_beacon().has_broadcast_offer_channel());

    durazodaze::ModuleConfig_RemoteHardwareConfig hardware;
    auto* pin = hardware.add_available_pins();
    pin->set_gpio_pin(7);
    pin->set_type(durazodaze::DIGITAL_WRITE);
    // The pin is a nested message of four bytes: 08 07 for the GPIO number and 18 02 for the type.
    EXPECT_EQ(encode(hardware), "1A 04 08 07 18 02");
}

TEST(ModuleConfigMessages, malformedBytesGiveNoMessage) {
    // In order: a length of 3 with one byte left; a key without a length; a group start followed
    // by an invalid key; a varint that still has its continuation bit set at the end of its
    // section; and a nested channel whose content begins with key 0, which is not a valid tag.
    const char* const cases[] = {"0A 03 08", "12", "0B 00", "7A 02 48 FF", "8A 01 05 2A 03 00 00 00"};
    for (const char* wire : cases) {
        SCOPED_TRACE(wire);
        ModuleConfig config;
        EXPECT_FALSE(config.ParseFromString(bytes(wire)));
    }
}

TEST(ModuleConfigPayloadVariant, positionsNamesAndTexts) {
    // Each row gives the member, its position, its name and the matching admin enum name. notSet
    // has a null pointer there because no admin request stands for it.
    const VariantRow<V> rows[] = {
        {V::mqtt, 0, "mqtt", "MQTT_CONFIG"},
        {V::serial, 1, "serial", "SERIAL_CONFIG"},
        {V::externalNotification, 2, "externalNotification", "EXTNOTIF_CONFIG"},
        {V::storeForward, 3, "storeForward", "STOREFORWARD_CONFIG"},
        {V::rangeTest, 4, "rangeTest", "RANGETEST_CONFIG"},
        {V::telemetry, 5, "telemetry", "TELEMETRY_CONFIG"},
        {V::cannedMessage, 6, "cannedMessage", "CANNEDMSG_CONFIG"},
        {V::audio, 7, "audio", "AUDIO_CONFIG"},
        {V::remoteHardware, 8, "remoteHardware", "REMOTEHARDWARE_CONFIG"},
        {V::neighborInfo, 9, "neighborInfo", "NEIGHBORINFO_CONFIG"},
        {V::ambientLighting, 10, "ambientLighting", "AMBIENTLIGHTING_CONFIG"},
        {V::detectionSensor, 11, "detectionSensor", "DETECTIONSENSOR_CONFIG"},
        {V::paxcounter, 12, "paxcounter", "PAXCOUNTER_CONFIG"},
        {V::statusmessage, 13, "statusmessage", "STATUSMESSAGE_CONFIG"},
        {V::trafficManagement, 14, "trafficManagement", "TRAFFICMANAGEMENT_CONFIG"},
        {V::tak, 15, "tak", "TAK_CONFIG"},
        {V::meshBeacon, 16, "meshBeacon", "MESHBEACON_CONFIG"},
        {V::notSet, 17, "notSet", nullptr},
    };
    // 17 sections plus notSet. Adding a member stops the build here until the table above is
    // extended.
    static_assert(moduleConfigPayloadVariantCount == 18);
    expectVariantRows(rows, moduleConfigPayloadVariantCount, ModuleConfig::descriptor()->oneof_decl(0),
                      durazodaze::AdminMessage_ModuleConfigType_descriptor(),
                      QStringLiteral("ModuleConfig_PayloadVariant"));
}
