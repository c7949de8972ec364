// Wire behaviour of the device configuration messages and the which-member table of Config.

#include "core/proto/payload_variant_rows.h"
#include "core/proto/section_members.h"
#include "core/proto/section_schema_table.h"

#include <cstdint>

using namespace schema_table;
using durazodaze::Config;
using durazodaze::Config_LoRaConfig;

namespace {

// The parse check is non-fatal, so after a failure the caller still gets whatever was read, and
// the hex text in the message tells which input it was.
Config parsedConfig(const std::string& hexBytes) {
    Config config;
    EXPECT_TRUE(config.ParseFromString(bytes(hexBytes))) << hexBytes;
    return config;
}

}  // namespace

TEST(ConfigMessages, emptyConfigIsNotSetAndZeroBytes) {
    const Config config;
    EXPECT_EQ(payloadVariant(config), Config_PayloadVariant::notSet);
    EXPECT_EQ(variantName(payloadVariant(config)), QStringLiteral("notSet"));
    // An unset oneof writes nothing, and zero bytes are in turn a valid message, so the empty
    // string parses without error.
    EXPECT_EQ(encode(config), "");
    EXPECT_EQ(payloadVariant(parsedConfig("")), Config_PayloadVariant::notSet);
}

TEST(ConfigMessages, emptySectionIsWrittenAndReadBackAsItsMember) {
    struct Case {
        // Lambdas without captures convert to plain function pointers, which lets each row carry
        // its own setter.
        void (*set)(Config&);
        const char* wire;
        Config_PayloadVariant member;
    };
    // The first byte is the key, (tag << 3) | 2 for a length-delimited field: device with tag 1
    // gives 0A, deviceUi with tag 10 gives 52. The second byte is the length, 0 for an empty
    // section.
    const Case cases[] = {
        {[](Config& c) { c.mutable_device(); }, "0A 00", Config_PayloadVariant::device},
        {[](Config& c) { c.mutable_position(); }, "12 00", Config_PayloadVariant::position},
        {[](Config& c) { c.mutable_power(); }, "1A 00", Config_PayloadVariant::power},
        {[](Config& c) { c.mutable_network(); }, "22 00", Config_PayloadVariant::network},
        {[](Config& c) { c.mutable_display(); }, "2A 00", Config_PayloadVariant::display},
        {[](Config& c) { c.mutable_lora(); }, "32 00", Config_PayloadVariant::lora},
        {[](Config& c) { c.mutable_bluetooth(); }, "3A 00", Config_PayloadVariant::bluetooth},
        {[](Config& c) { c.mutable_security(); }, "42 00", Config_PayloadVariant::security},
        {[](Config& c) { c.mutable_sessionkey(); }, "4A 00", Config_PayloadVariant::sessionkey},
        {[](Config& c) { c.mutable_device_ui(); }, "52 00", Config_PayloadVariant::deviceUi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        Config config;
        c.set(config);
        // The two zero-length bytes are what tells a chosen but empty section from no section at
        // all; dropping them would lose the choice.
        EXPECT_EQ(encode(config), c.wire);
        EXPECT_EQ(payloadVariant(parsedConfig(c.wire)), c.member);
    }
}

TEST(ConfigMessages, lastMemberOnTheWireWins) {
    // Two members in one message: reading tag 9 clears the device section read just before it.
    const Config deviceThenKey = parsedConfig("0A 00 4A 00");
    EXPECT_EQ(payloadVariant(deviceThenKey), Config_PayloadVariant::sessionkey);
    EXPECT_FALSE(deviceThenKey.has_device());
    EXPECT_EQ(encode(deviceThenKey), "4A 00");

    // The same two members in reverse order. Inside device, 10 01 is tag 2 with value 1, so the
    // later section also brings its content.
    const Config keyThenDevice = parsedConfig("4A 00 0A 02 10 01");
    EXPECT_EQ(payloadVariant(keyThenDevice), Config_PayloadVariant::device);
    EXPECT_TRUE(keyThenDevice.device().serial_enabled());

    // Setting a member in code follows the same rule.
    Config config;
    config.mutable_lora()->set_hop_limit(3);
    // Selecting security destroys the lora section together with its hop_limit; a pointer kept
    // from mutable_lora() would dangle from here on.
    config.mutable_security();
    EXPECT_EQ(payloadVariant(config), Config_PayloadVariant::security);
    EXPECT_FALSE(config.has_lora());
}

TEST(ConfigMessages, setFieldIsWrittenEvenWhenItHoldsTheDefault) {
    Config config;
    config.mutable_device()->set_serial_enabled(false);
    // Presence is tracked apart from the value: 10 00 is tag 2 with value 0, and it makes up the
    // section's 2 bytes.
    EXPECT_EQ(encode(config), "0A 02 10 00");
    const Config back = parsedConfig("0A 02 10 00");
    EXPECT_TRUE(back.device().has_serial_enabled());
    EXPECT_FALSE(back.device().has_role());

    // An unset field reads as its default without being set.
    EXPECT_EQ(back.device().role(), durazodaze::Config_DeviceConfig_Role_CLIENT);
    // Reading a section that is not selected gives its default instance and does not select it, so
    // has_lora() stays false afterwards.
    EXPECT_EQ(back.lora().hop_limit(), 0u);
    EXPECT_FALSE(back.has_lora());
}

TEST(ConfigMessages, unlistedRegionIsKeptAndReadsUnset) {
    // lora { region: 38 }: one past the last listed region.
    const std::string wire = "32 02 38 26";
    // Byte by byte: 32 is lora (tag 6), 02 its length, 38 the key of region (tag 7, varint) and 26
    // the value, hex for 38. The key byte 38 and the region number 38 only look alike.
    const Config config = parsedConfig(wire);
    EXPECT_EQ(payloadVariant(config), Config_PayloadVariant::lora);
    // The number is kept among the unknown fields, not in region itself. Code that looks at
    // region() alone cannot tell it from an unset region, yet writing the message back returns it
    // unchanged.
    EXPECT_FALSE(config.lora().has_region());
    EXPECT_EQ(config.lora().region(), durazodaze::Config_LoRaConfig_RegionCode_UNSET);
    EXPECT_FALSE(durazodaze::Config_LoRaConfig_RegionCode_IsValid(38));
    EXPECT_EQ(durazodaze::Config_LoRaConfig_RegionCode_descriptor()->FindValueByNumber(38), nullptr);
    EXPECT_EQ(durazodaze::Config_LoRaConfig_RegionCode_descriptor()->FindValueByNumber(-1), nullptr);
    EXPECT_EQ(encode(config), wire);

    // A deep copy carries the kept number too.
    Config copy;
    copy.CopyFrom(config);
    EXPECT_EQ(encode(copy), wire);

    // The last listed value is an ordinary value.
    const Config last = parsedConfig("32 02 38 25");
    EXPECT_EQ(last.lora().region(), durazodaze::Config_LoRaConfig_RegionCode_ITU2_125CM);
}

TEST(ConfigMessages, unknownFieldsOfASectionSurviveAWrite) {
    // device { tag 3 (not a field): 7, role: ROUTER }
    const std::string wire = "0A 04 08 02 18 07";
    // The section is 4 bytes long: 08 02 is role = 2 (ROUTER) and 18 07 is tag 3 with value 7. The
    // test relies on DeviceConfig having no field with tag 3.
    Config config = parsedConfig(wire);
    EXPECT_EQ(config.device().role(), durazodaze::Config_DeviceConfig_Role_ROUTER);
    EXPECT_EQ(encode(config), wire);

    // After an edit the listed fields come first, the kept ones after them.
    config.mutable_device()->set_button_gpio(4);
    // The length grows from 4 to 6 for 20 04, which is button_gpio, tag 4. It lands before 18 07
    // although 3 is the lower tag.
    EXPECT_EQ(encode(config), "0A 06 08 02 20 04 18 07");
}

TEST(ConfigMessages, powermonEnablesSitsAtTag32AndHolds64Bits) {
    Config config;
    // The value is 2^32, the first that does not fit 32 bits. Tag 32 gives the key 32 << 3 = 256,
    // the two bytes 80 02. The value takes five bytes: four groups of seven zero bits, then hex 10
    // = 16, and 16 << 28 = 2^32. Together that is the length 07.
    config.mutable_power()->set_powermon_enables(UINT64_C(4294967296));
    EXPECT_EQ(encode(config), "1A 07 80 02 80 80 80 80 10");

    const std::uint64_t big = UINT64_C(0xFFFFFFFFFFFFFFFF);
    // All 64 bits set: a step through a 32-bit or signed type on the way would show up in the
    // comparison.
    config.mutable_power()->set_powermon_enables(big);
    std::string wire;
    ASSERT_TRUE(config.SerializeToString(&wire));
    Config back;
    ASSERT_TRUE(back.ParseFromString(wire));
    EXPECT_EQ(back.power().powermon_enables(), big);
}

TEST(ConfigMessages, ignoreIncomingIsPackedAndAcceptsUnpackedInput) {
    Config_LoRaConfig lora;
    lora.add_ignore_incoming(1);
    lora.add_ignore_incoming(300);
    // The packed key is (103 << 3) | 2 = 826, written BA 06. Three bytes follow: 01 for 1 and AC
    // 02 for 300, as 44 + 2 * 128. Unpacked elements use wire type 0 instead, so their key is 824,
    // written B8 06.
    EXPECT_EQ(encode(lora), "BA 06 03 01 AC 02");

    struct Case {
        const char* name;
        const char* wire;
    };
    const Case cases[] = {
        {"packed", "BA 06 03 01 AC 02"},
        {"unpacked", "B8 06 01 B8 06 AC 02"},
        {"mixed", "B8 06 01 BA 06 02 AC 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config_LoRaConfig back;
        ASSERT_TRUE(back.ParseFromString(bytes(c.wire)));
        ASSERT_EQ(back.ignore_incoming_size(), 2);
        EXPECT_EQ(back.ignore_incoming(0), 1u);
        EXPECT_EQ(back.ignore_incoming(1), 300u);
        // Whatever form came in, writing gives one packed run, so input bytes and output bytes may
        // differ for equal lists.
        EXPECT_EQ(encode(back), "BA 06 03 01 AC 02");
    }
}

TEST(ConfigMessages, txPowerIsSignedAndTakesTenBytesWhenNegative) {
    Config_LoRaConfig lora;
    lora.set_tx_power(-1);
    // An int32 is sign-extended to 64 bits before it is written as a varint, hence ten bytes of
    // seven bits each for -1. The key 50 is tag 10 with wire type 0.
    EXPECT_EQ(encode(lora), "50 FF FF FF FF FF FF FF FF FF 01");
    Config_LoRaConfig back;
    ASSERT_TRUE(back.ParseFromString(bytes("50 FF FF FF FF FF FF FF FF FF 01")));
    EXPECT_EQ(back.tx_power(), -1);
}

TEST(ConfigMessages, floatFieldsAre32BitOnTheWire) {
    Config_LoRaConfig lora;
    lora.set_override_frequency(869.525f);
    std::string wire;
    ASSERT_TRUE(lora.SerializeToString(&wire));
    // One key byte plus four value bytes. The key 0x75 is (14 << 3) | 5, tag 14 with the 32-bit
    // wire type.
    ASSERT_EQ(wire.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x75);
    Config_LoRaConfig back;
    ASSERT_TRUE(back.ParseFromString(wire));
    // 869.525 has no exact float form; this is the nearest one, written out in full. Widening to
    // double makes the comparison exact.
    EXPECT_EQ(static_cast<double>(back.override_frequency()), 869.5250244140625);
}

TEST(ConfigMessages, ipv4AddressKeepsDottedOrderOnTheWire) {
    durazodaze::Config_NetworkConfig_IpV4Config ip;
    // A fixed32 goes out lowest byte first, so the first octet of the address belongs in the
    // lowest byte and the last octet in the highest. Putting 10 in the top byte would send the
    // address reversed.
    ip.set_ip(1u * (1u << 24) + 10u);  // 10.0.0.1
    EXPECT_EQ(encode(ip), "0D 0A 00 00 01");

    ip.set_ip(2u * (1u << 24) + 1u * (1u << 16) + 168u * (1u << 8) + 192u);  // 192.168.1.2
    EXPECT_EQ(encode(ip), "0D C0 A8 01 02");

    // Zero is a set value here and takes its full four bytes after the key 15 (tag 2); leaving the
    // gateway out needs clear_gateway().
    ip.set_gateway(0);
    EXPECT_TRUE(ip.has_gateway());
    EXPECT_EQ(encode(ip), "0D C0 A8 01 02 15 00 00 00 00");
}

TEST(ConfigMessages, securityAdminKeysAreARepeatedList) {
    durazodaze::Config_SecurityConfig security;
    security.add_admin_key(std::string(2, '\x01'));
    security.add_admin_key("");
    security.add_admin_key("");
    // Each key has its own 1A (tag 3) and length. Empty and equal entries are kept, so the number
    // and order of the list survive.
    EXPECT_EQ(encode(security), "1A 02 01 01 1A 00 1A 00");
    security.clear_admin_key();
    EXPECT_EQ(encode(security), "");
}

TEST(ConfigMessages, malformedBytesGiveNoMessage) {
    const char* const cases[] = {
        "0A 05 00",  // length runs past the end
        "0A",        // key without value
        "0F 00",     // wire type 7 does not exist
        "32 02 38",  // inner varint cut short
        "32 01 FF",  // varint without its end inside the section
    };
    for (const char* wire : cases) {
        SCOPED_TRACE(wire);
        Config config;
        // An error inside a section fails the whole parse, not just that section, as the last two
        // inputs show.
        EXPECT_FALSE(config.ParseFromString(bytes(wire)));
    }
}

TEST(ConfigPayloadVariant, positionsNamesAndTexts) {
    // Each row gives the member, its position, its name and the admin request type that goes with
    // it. Positions are the wire tag less one, and notSet comes last; it has no request type,
    // hence the null pointer.
    const VariantRow<Config_PayloadVariant> rows[] = {
        {Config_PayloadVariant::device, 0, "device", "DEVICE_CONFIG"},
        {Config_PayloadVariant::position, 1, "position", "POSITION_CONFIG"},
        {Config_PayloadVariant::power, 2, "power", "POWER_CONFIG"},
        {Config_PayloadVariant::network, 3, "network", "NETWORK_CONFIG"},
        {Config_PayloadVariant::display, 4, "display", "DISPLAY_CONFIG"},
        {Config_PayloadVariant::lora, 5, "lora", "LORA_CONFIG"},
        {Config_PayloadVariant::bluetooth, 6, "bluetooth", "BLUETOOTH_CONFIG"},
        {Config_PayloadVariant::security, 7, "security", "SECURITY_CONFIG"},
        {Config_PayloadVariant::sessionkey, 8, "sessionkey", "SESSIONKEY_CONFIG"},
        {Config_PayloadVariant::deviceUi, 9, "deviceUi", "DEVICEUI_CONFIG"},
        {Config_PayloadVariant::notSet, 10, "notSet", nullptr},
    };
    // Ten sections plus notSet. A section added to the enum stops the build here until the table
    // has a row for it.
    static_assert(configPayloadVariantCount == 11);
    expectVariantRows(rows, configPayloadVariantCount, Config::descriptor()->oneof_decl(0),
                      durazodaze::AdminMessage_ConfigType_descriptor(), QStringLiteral("Config_PayloadVariant"));
}

TEST(ConfigPayloadVariant, memberOfParsedAndBuiltMessages) {
    // One object serves all rounds: ParseFromString clears it first, so no member of an earlier
    // round is left over.
    Config config;
    for (int tag = 1; tag <= 10; ++tag) {
        SCOPED_TRACE(tag);
        // Built from a list of two chars, since a C string would end at the zero length byte. A
        // one-byte key works up to tag 15; tag 10 gives (10 << 3) | 2 = 82.
        const std::string wire{static_cast<char>((tag << 3) | 2), '\0'};
        ASSERT_TRUE(config.ParseFromString(wire));
        EXPECT_EQ(static_cast<int>(payloadVariant(config)), tag - 1);
    }
    // Clears whichever member is selected, here the one with tag 10 from the last round.
    config.clear_payload_variant();
    EXPECT_EQ(payloadVariant(config), Config_PayloadVariant::notSet);
}
