// Messages built from named values: what is given is set (and written), nothing else.

#include <gtest/gtest.h>

#include "core/proto/message_builders.h"
#include "core/proto/oneof_members.h"
#include "wire_bytes.h"

using namespace protocol_test;
using namespace durazodaze;

// Feeds the builders with structs or arguments where an omitted value stays unset, then compares
// the encoded bytes. Zero, false and empty values are used on purpose: when given they have to
// appear on the wire, when omitted they must not. Byte comparison also catches a value put into
// the wrong field, which a check of a single accessor would miss.
TEST(MessageBuilders, adminMessagesCarryTheOneMemberGiven) {
    struct Case {
        const char* label;
        AdminMessageFields fields;
        const char* wire;
        AdminMessage_PayloadVariant member;
    };
    // Keys above tag 15 take two bytes: 88 06 is 8 + 6 * 128 = 776 = 97 * 8, tag 97 as a varint.
    // The largest node number takes five bytes, four with 7 bits and a last 0F with the remaining
    // 4. In the last case both members are given, but a oneof holds one at a time, so setting
    // setConfig clears getConfigRequest.
    const Case cases[] = {
        {"reboot", {.rebootSeconds = 5}, "88 06 05", AdminMessage_PayloadVariant::rebootSeconds},
        {"shutdown", {.shutdownSeconds = 5}, "90 06 05", AdminMessage_PayloadVariant::shutdownSeconds},
        {"factory reset of the configuration",
         {.factoryResetConfig = 5},
         "98 06 05",
         AdminMessage_PayloadVariant::factoryResetConfig},
        {"factory reset of the device",
         {.factoryResetDevice = 5},
         "F0 05 05",
         AdminMessage_PayloadVariant::factoryResetDevice},
        {"node database reset", {.nodedbReset = true}, "A0 06 01", AdminMessage_PayloadVariant::nodedbReset},
        {"begin edit false", {.beginEditSettings = false}, "80 04 00", AdminMessage_PayloadVariant::beginEditSettings},
        {"commit edit", {.commitEditSettings = true}, "88 04 01", AdminMessage_PayloadVariant::commitEditSettings},
        {"get module section",
         {.getModuleConfigRequest = AdminMessage_ModuleConfigType_MQTT_CONFIG},
         "38 00",
         AdminMessage_PayloadVariant::getModuleConfigRequest},
        {"ringtone text",
         {.setRingtoneMessage = QStringLiteral("a")},
         "AA 02 01 61",
         AdminMessage_PayloadVariant::setRingtoneMessage},
        {"remove node",
         {.removeByNodenum = 0xFFFFFFFFu},
         "B0 02 FF FF FF FF 0F",
         AdminMessage_PayloadVariant::removeByNodenum},
        {"ignore node", {.setIgnoredNode = 1}, "F8 02 01", AdminMessage_PayloadVariant::setIgnoredNode},
        {"empty owner", {.setOwner = User()}, "82 02 00", AdminMessage_PayloadVariant::setOwner},
        {"two given: the later in member order stays",
         {.getConfigRequest = AdminMessage_ConfigType_LORA_CONFIG, .setConfig = Config()},
         "92 02 00",
         AdminMessage_PayloadVariant::setConfig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto message = makeAdminMessage(c.fields);
        EXPECT_EQ(hexOf(message), dump(c.wire));
        EXPECT_EQ(payloadVariant(message), c.member);
        // The passkey is not among the given values, so the builder must not write an empty one.
        EXPECT_FALSE(message.has_session_passkey());
    }
    // With nothing given the message stays without a member, and the builder does not choose one.
    EXPECT_EQ(payloadVariant(makeAdminMessage({})), AdminMessage_PayloadVariant::notSet);
}

TEST(MessageBuilders, channels) {
    // All three parts appear: index 0 as 08 00, empty settings as 12 00 and the role as 18 01. The
    // next channel has no settings given, and its bytes lack the 12 00.
    EXPECT_EQ(hexOf(makeChannel(0, Channel_Role_PRIMARY, ChannelSettings())), dump("08 00 12 00 18 01"));
    const auto withoutSettings = makeChannel(2, Channel_Role_SECONDARY);
    EXPECT_FALSE(withoutSettings.has_settings());
    EXPECT_EQ(hexOf(withoutSettings), dump("08 02 18 02"));

    const auto settings = makeChannelSettings(QStringLiteral("Мир"), QByteArray("\x01", 1));
    EXPECT_EQ(settings.name(), "Мир");
    // The key comes first because it has tag 2 and the name tag 3, whatever the order of the
    // arguments. The three Cyrillic letters take two bytes each in UTF-8, hence length 06.
    EXPECT_EQ(hexOf(settings), dump("12 01 01 1A 06 D0 9C D0 B8 D1 80"));
    const auto empty = makeChannelSettings();
    EXPECT_FALSE(empty.has_name());
    EXPECT_FALSE(empty.has_psk());
    // An empty key given is a key that is set: "no encryption" rather than "not said".
    EXPECT_TRUE(makeChannelSettings(std::nullopt, QByteArray()).has_psk());

    // Unlike a plain ModuleSettings, the built one has its position precision set to 0 even when
    // called without arguments, and so encodes to 08 00 and not to nothing.
    const auto moduleSettings = makeModuleSettings();
    EXPECT_TRUE(moduleSettings.has_position_precision());
    EXPECT_EQ(hexOf(moduleSettings), dump("08 00"));
    EXPECT_EQ(hexOf(ModuleSettings()), "");
}

TEST(MessageBuilders, contactsSetsAndProfiles) {
    const auto contact = makeSharedContact(0xFFFFFFF0u, User(), false);
    EXPECT_FALSE(contact.has_should_ignore());
    // The false that was given is written as 20 00, while the should-ignore flag, which was not
    // given, leaves no bytes.
    EXPECT_EQ(hexOf(contact), dump("08 F0 FF FF FF 0F 12 00 20 00"));

    const auto set =
        makeChannelSet({makeChannelSettings(QStringLiteral("a")), makeChannelSettings(QStringLiteral("b"))});
    ASSERT_EQ(set.settings_size(), 2);
    EXPECT_EQ(set.settings(1).name(), "b");
    EXPECT_FALSE(set.has_lora_config());
    // Reading an unset message field returns the shared default instance, which is empty, and does
    // not make the field present.
    EXPECT_EQ(set.lora_config().ByteSizeLong(), 0u);

    const auto profile = makeDeviceProfile(LocalConfig());
    EXPECT_TRUE(profile.has_config());
    EXPECT_FALSE(profile.has_module_config());
    EXPECT_EQ(hexOf(profile), dump("22 00"));
}

TEST(MessageBuilders, outgoingPacketLeavesTheSenderToTheRadio) {
    const auto data = makeData({.portnum = TEXT_MESSAGE_APP, .payload = "hi", .replyId = 7, .emoji = 1});
    EXPECT_FALSE(data.has_want_response());
    // 3D and 45 are tags 7 and 8 with wire type 5 (7 * 8 + 5 = 61, 8 * 8 + 5 = 69), so the reply
    // id and the emoji take four bytes each, lowest byte first.
    EXPECT_EQ(hexOf(data), dump("08 01 12 02 68 69 3D 07 00 00 00 45 01 00 00 00"));

    const auto packet = makeMeshPacket({.to = 0xFFFFFFFFu,
                                        .id = 0x01020304,
                                        .decoded = data,
                                        .wantAck = true,
                                        .priority = MeshPacket_Priority_RELIABLE});
    // The builder was given no sender, so the field must be missing and not 0.
    EXPECT_FALSE(packet.has_from());
    EXPECT_FALSE(packet.has_channel());
    EXPECT_FALSE(packet.has_pki_encrypted());
    EXPECT_TRUE(packet.has_decoded());
    EXPECT_EQ(packet.to(), 0xFFFFFFFFu);
    EXPECT_EQ(packet.priority(), MeshPacket_Priority_RELIABLE);

    const auto direct =
        makeMeshPacket({.to = 5, .id = 1, .channel = 0, .publicKey = QByteArray(32, 'k'), .pkiEncrypted = true});
    // Channel 0 was given and counts as set; the packet above gave no channel and has none.
    EXPECT_TRUE(direct.has_channel());
    EXPECT_EQ(direct.public_key().size(), 32u);
    EXPECT_FALSE(direct.has_want_ack());
}

TEST(MessageBuilders, positionsAndOwnersSetOnlyWhatIsGiven) {
    const auto position =
        makePosition({.latitudeI = -1, .longitudeI = 2, .locationSource = Position_LocSource_LOC_MANUAL});
    EXPECT_FALSE(position.has_altitude());
    EXPECT_FALSE(position.has_time());
    // Latitude and longitude are fixed 32-bit fields, so -1 takes four bytes of FF and not a
    // ten-byte varint. 28 01 is the location source, tag 5.
    EXPECT_EQ(hexOf(position), dump("0D FF FF FF FF 15 02 00 00 00 28 01"));

    const auto owner =
        makeUser({.longName = QStringLiteral("Long"), .shortName = QStringLiteral("LN"), .isUnmessagable = false});
    EXPECT_FALSE(owner.has_id());
    EXPECT_FALSE(owner.has_hw_model());
    // An explicit false is sent as 48 00, so it stays distinct from saying nothing.
    EXPECT_TRUE(owner.has_is_unmessagable());
    EXPECT_EQ(hexOf(owner), dump("12 04 4C 6F 6E 67 1A 02 4C 4E 48 00"));
}
