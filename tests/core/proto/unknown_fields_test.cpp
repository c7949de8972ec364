// Fields and enumeration numbers that the schema does not list: a parse keeps them, the field
// reads as its default, and writing the message out gives them back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/proto/message_equality.h"
#include "core/proto/messages.h"
#include "core/proto/oneof_members.h"
#include "wire_bytes.h"

using namespace protocol_test;
using google::protobuf::Message;

namespace {

// One input with its expectations. The message type differs from case to case, so it is held
// through the base class and chosen by the prototype.
struct RetainCase {
    const char* label;
    std::shared_ptr<Message> prototype;
    const char* wire;
    // What the parsed message must read like.
    std::function<void(const Message&)> check;
    // The bytes written back; the input itself when null. Retained fields are written after the
    // listed ones, so an unlisted field in front of a listed one moves behind it.
    const char* written = nullptr;
};

// Wraps a check for one message type so that it fits the common signature. The static_cast is not
// verified at run time: T must be the type the case's prototype was made with.
template <typename T>
std::function<void(const Message&)> reads(std::function<void(const T&)> check) {
    return [check](const Message& message) { check(static_cast<const T&>(message)); };
}

}  // namespace

TEST(UnknownFields, surviveParseAndWrite) {
    using namespace durazodaze;
    // In proto2 an enum number that is not listed is put among the unknown fields instead of being
    // stored. In the first case 20 19 is field 4 with the value 25, so the level counts as unset
    // although its bytes are kept.
    const RetainCase cases[] = {
        {"log level 25", std::make_shared<LogRecord>(), "20 19", reads<LogRecord>([](const LogRecord& m) {
             EXPECT_FALSE(m.has_level());
             EXPECT_EQ(m.level(), LogRecord_Level_UNSET);
         })},
        {"hardware model 151", std::make_shared<User>(), "28 97 01", reads<User>([](const User& m) {
             // 97 01 decodes as 0x17 + 128 = 151.
             EXPECT_FALSE(m.has_hw_model());
             EXPECT_EQ(m.hw_model(), HardwareModel::UNSET);
         })},
        {"hardware model 200 ahead of a listed field", std::make_shared<User>(), "28 C8 01 30 01",
         reads<User>([](const User& m) {
             // C8 01 is 72 + 128 = 200, which is retained, while the licence flag behind it is
             // read as usual and written first.
             EXPECT_EQ(m.hw_model(), HardwareModel::UNSET);
             EXPECT_TRUE(m.is_licensed());
         }),
         "30 01 28 C8 01"},
        {"port number 300", std::make_shared<Data>(), "08 AC 02 12 01 41", reads<Data>([](const Data& m) {
             // AC 02 is 44 + 2 * 128 = 300. An unlisted port does not cost the payload, which is
             // still readable.
             EXPECT_EQ(m.portnum(), UNKNOWN_APP);
             EXPECT_EQ(m.payload(), "A");
         }),
         "12 01 41 08 AC 02"},
        {"routing error 10", std::make_shared<Routing>(), "18 0A", reads<Routing>([](const Routing& m) {
             EXPECT_FALSE(m.has_error_reason());
             EXPECT_EQ(m.error_reason(), Routing_Error_NONE);
         })},
        {"channel role 5", std::make_shared<Channel>(), "18 05", reads<Channel>([](const Channel& m) {
             EXPECT_FALSE(m.has_role());
             EXPECT_EQ(m.role(), Channel_Role_DISABLED);
         })},
        {"transfer control 3", std::make_shared<XModem>(), "08 03", reads<XModem>([](const XModem& m) {
             EXPECT_FALSE(m.has_control());
             EXPECT_EQ(m.control(), XModem_Control_NUL);
         })},
        {"requested section 12", std::make_shared<AdminMessage>(), "28 0C",
         reads<AdminMessage>([](const AdminMessage& m) {
             // The enum is a oneof member here, and a number that is not listed does not select
             // it, so the variant stays notSet.
             EXPECT_FALSE(m.has_get_config_request());
             EXPECT_EQ(payloadVariant(m), AdminMessage_PayloadVariant::notSet);
         })},
        {"admin tags 9 and 50 beside a member", std::make_shared<AdminMessage>(), "48 01 88 06 05 90 03 01",
         reads<AdminMessage>([](const AdminMessage& m) {
             // 88 06 is the tag of field 97, the listed member. Fields 9 and 50 came before and
             // after it; on writing both follow it, in the order of their arrival.
             EXPECT_EQ(payloadVariant(m), AdminMessage_PayloadVariant::rebootSeconds);
             EXPECT_EQ(m.reboot_seconds(), 5);
         }),
         "88 06 05 48 01 90 03 01"},
        {"frame tag 20", std::make_shared<FromRadio>(), "08 01 A2 01 02 68 69",
         reads<FromRadio>([](const FromRadio& m) {
             EXPECT_EQ(m.id(), 1u);
             EXPECT_EQ(payloadVariant(m), FromRadio_PayloadVariant::notSet);
         })},
        {"unlisted tag inside a nested payload", std::make_shared<MeshPacket>(), "22 03 F8 01 07",
         reads<MeshPacket>([](const MeshPacket& m) {
             // The inner field is kept by the nested message itself: F8 01 is field 31 as a
             // varint, and with its value 07 it makes up the three bytes counted below.
             EXPECT_TRUE(m.has_decoded());
             EXPECT_EQ(m.decoded().ByteSizeLong(), 3u);
         })},
        {"unlisted fixed64 and group fields", std::make_shared<Position>(),
         "C9 01 01 02 03 04 05 06 07 08 CB 01 08 01 CC 01",
         reads<Position>([](const Position& m) { EXPECT_FALSE(m.has_latitude_i()); })},
        {"connection status tag 9", std::make_shared<DeviceConnectionStatus>(), "48 01",
         reads<DeviceConnectionStatus>([](const DeviceConnectionStatus& m) { EXPECT_FALSE(m.has_wifi()); })},
        {"profile tag 11", std::make_shared<DeviceProfile>(), "0A 01 4C 5A 01 78",
         reads<DeviceProfile>([](const DeviceProfile& m) { EXPECT_EQ(m.long_name(), "L"); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto parsed = parsedLike(*c.prototype, c.wire);
        ASSERT_NE(parsed, nullptr);
        c.check(*parsed);
        EXPECT_EQ(hexOf(*parsed), dump(c.written ? c.written : c.wire));

        // A deep copy carries the retained fields too.
        std::unique_ptr<Message> copy(parsed->New());
        // New() makes an empty message of the same concrete type, so the copy works through the
        // base class for each case.
        copy->CopyFrom(*parsed);
        EXPECT_EQ(hexOf(*copy), hexOf(*parsed));
        EXPECT_TRUE(sameMessage(*copy, *parsed));
    }
}

// Editing one field leaves the retained bytes of another alone: the text changes from 61 to 62 and
// 20 19 is still written.
TEST(UnknownFields, retainedEnumNumberOutlivesAnEditOfOtherFields) {
    auto record = fromBuffer<durazodaze::LogRecord>(bytesOf("0A 01 61 20 19"));
    record.set_message("b");
    EXPECT_EQ(hexOf(record), dump("0A 01 62 20 19"));
    EXPECT_EQ(record.level(), durazodaze::LogRecord_Level_UNSET);
}

// The setter does not touch the retained number, so both would be written for field 4: first INFO
// as 20 14, then the old 20 19. forgetRetainedField has to be called to get rid of the latter.
TEST(UnknownFields, settingAFieldCanDropTheNumberKeptForIt) {
    auto record = fromBuffer<durazodaze::LogRecord>(bytesOf("0A 01 61 20 19"));
    record.set_level(durazodaze::LogRecord_Level_INFO);
    // Kept as it came, the old number would follow the new value and win at the radio.
    EXPECT_EQ(hexOf(record), dump("0A 01 61 20 14 20 19"));
    forgetRetainedField(record, durazodaze::LogRecord::kLevelFieldNumber);
    EXPECT_EQ(hexOf(record), dump("0A 01 61 20 14"));

    // Other kept fields stay.
    auto user = fromBuffer<durazodaze::User>(bytesOf("28 97 01 F8 01 01"));
    // Removes field 5 alone; F8 01 01, an unlisted field 31, is left in place.
    forgetRetainedField(user, durazodaze::User::kHwModelFieldNumber);
    EXPECT_EQ(hexOf(user), dump("F8 01 01"));
}

TEST(UnknownFields, lastOneofMemberOnTheWireWins) {
    using namespace durazodaze;
    // Tag 12 is field 2, the packet, and 1A is field 3, myInfo. Both are empty, so their mere
    // presence decides, and the reversed order below shows that position counts and not the field
    // number.
    const auto packetThenInfo = fromBuffer<FromRadio>(bytesOf("12 00 1A 00"));
    EXPECT_EQ(payloadVariant(packetThenInfo), FromRadio_PayloadVariant::myInfo);
    EXPECT_FALSE(packetThenInfo.has_packet());

    const auto infoThenPacket = fromBuffer<FromRadio>(bytesOf("1A 00 12 00"));
    EXPECT_EQ(payloadVariant(infoThenPacket), FromRadio_PayloadVariant::packet);
    EXPECT_FALSE(infoThenPacket.has_my_info());

    // The rule also holds between a scalar and a message member: 28 05 is the request in field 5,
    // and 92 02 00 an empty setConfig in field 34.
    const auto requestThenSet = fromBuffer<AdminMessage>(bytesOf("28 05 92 02 00"));
    EXPECT_EQ(payloadVariant(requestThenSet), AdminMessage_PayloadVariant::setConfig);
    EXPECT_FALSE(requestThenSet.has_get_config_request());

    const auto decodedThenEncrypted = fromBuffer<MeshPacket>(bytesOf("22 02 08 01 2A 01 FF"));
    EXPECT_TRUE(decodedThenEncrypted.has_encrypted());
    EXPECT_FALSE(decodedThenEncrypted.has_decoded());
    // Reading a member that is not selected gives the default message, so the port number 1 parsed
    // earlier does not show through.
    EXPECT_EQ(decodedThenEncrypted.decoded().portnum(), UNKNOWN_APP);

    const auto encryptedThenDecoded = fromBuffer<MeshPacket>(bytesOf("2A 01 FF 22 02 08 01"));
    EXPECT_TRUE(encryptedThenDecoded.has_decoded());
    // In this order the decoded payload comes last and its port number 1 is readable, while the
    // encrypted byte FF is dropped.
    EXPECT_EQ(encryptedThenDecoded.decoded().portnum(), TEXT_MESSAGE_APP);
    EXPECT_FALSE(encryptedThenDecoded.has_encrypted());
}
