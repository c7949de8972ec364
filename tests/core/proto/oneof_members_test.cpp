// The which-member values of FromRadio and AdminMessage: positions in tag order, exact names,
// and the member a parsed or built message reports.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <vector>

#include "core/proto/messages.h"
#include "core/proto/oneof_members.h"
#include "wire_bytes.h"

using namespace protocol_test;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// The members of a message's only oneof, in tag order.
std::vector<const FieldDescriptor*> _membersByTag(const google::protobuf::Descriptor* message) {
    // Index 0 needs a message that has a oneof; both callers pass one. The collected pointers
    // belong to the descriptor and must not be deleted.
    const auto* oneof = message->oneof_decl(0);
    std::vector<const FieldDescriptor*> members;
    for (int i = 0; i < oneof->field_count(); ++i) members.push_back(oneof->field(i));
    // The descriptor gives the fields in declaration order, which need not be tag order. Tags are
    // unique within a message, so the result has no ties and an index into it is the member's
    // position.
    std::sort(members.begin(), members.end(),
              [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->number() < b->number(); });
    return members;
}

// Sets a member to its default value (an empty sub-message, 0, false, an empty text, the first
// enumeration value): set, so that it is written, whatever it holds.
void _setEmpty(Message& message, const FieldDescriptor* field) {
    // The member is known only at run time, so it is set through reflection. Each setter must
    // match the field's C++ type, as protobuf treats a mismatch as a fatal error.
    const auto* reflection = message.GetReflection();
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // Asking for the mutable sub-message is enough to create it and select the member; the
            // returned pointer stays owned by the message.
            reflection->MutableMessage(&message, field);
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            reflection->SetBool(&message, field, false);
            break;
        case FieldDescriptor::CPPTYPE_INT32:
            reflection->SetInt32(&message, field, 0);
            break;
        case FieldDescriptor::CPPTYPE_UINT32:
            reflection->SetUInt32(&message, field, 0);
            break;
        case FieldDescriptor::CPPTYPE_STRING:
            // This case also serves bytes fields, which share the C++ type with strings.
            reflection->SetString(&message, field, std::string());
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            // value(0) is the first value by index, whatever its number, and an enumeration has at
            // least one.
            reflection->SetEnum(&message, field, field->enum_type()->value(0));
            break;
        default:
            // FAIL returns from this helper only, which is why the helper must be void; the
            // calling test goes on with the member unset.
            FAIL() << "no oneof member of this type expected: " << field->full_name();
    }
}

}  // namespace

TEST(OneofMembers, fromRadioNamesFollowTheTags) {
    const auto members = _membersByTag(durazodaze::FromRadio::descriptor());
    // The count includes notSet, hence the extra one. It is asserted because the loop uses the
    // positions as indexes into members.
    ASSERT_EQ(static_cast<int>(members.size()) + 1, fromRadioPayloadVariantCount);
    for (int position = 0; position < fromRadioPayloadVariantCount - 1; ++position) {
        const auto variant = static_cast<FromRadio_PayloadVariant>(position);
        SCOPED_TRACE(members[position]->name());
        // The variant names follow the camel-case JSON name, while name() in the trace above gives
        // the schema's own spelling.
        EXPECT_EQ(variantName(variant).toStdString(), members[position]->json_name());
        EXPECT_EQ(variantText(variant).toStdString(), "FromRadio_PayloadVariant." + members[position]->json_name());

        // A frame holding that member, even empty, reports it after a trip over the wire.
        durazodaze::FromRadio frame;
        // id is outside the oneof, so setting it must not influence which member is reported.
        frame.set_id(1);
        _setEmpty(frame, members[position]);
        EXPECT_EQ(payloadVariant(frame), variant);
        EXPECT_EQ(payloadVariant(fromBuffer<durazodaze::FromRadio>(writeToBuffer(frame))), variant);
    }
    EXPECT_EQ(variantName(FromRadio_PayloadVariant::notSet), QStringLiteral("notSet"));
    EXPECT_EQ(variantText(FromRadio_PayloadVariant::notSet), QStringLiteral("FromRadio_PayloadVariant.notSet"));
}

TEST(OneofMembers, fromRadioPositionsThatOtherCodeDispatchesOn) {
    struct Case {
        FromRadio_PayloadVariant variant;
        int position;
        const char* name;
    };
    // The loop above would still pass if a new tag in the middle moved schema and enumeration
    // together. These literal positions catch such a shift.
    const Case cases[] = {
        {FromRadio_PayloadVariant::packet, 0, "packet"},
        {FromRadio_PayloadVariant::myInfo, 1, "myInfo"},
        {FromRadio_PayloadVariant::configCompleteId, 5, "configCompleteId"},
        {FromRadio_PayloadVariant::queueStatus, 9, "queueStatus"},
        {FromRadio_PayloadVariant::deviceuiConfig, 15, "deviceuiConfig"},
        {FromRadio_PayloadVariant::regionPresets, 17, "regionPresets"},
        {FromRadio_PayloadVariant::notSet, 18, "notSet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.variant), c.position) << c.name;
        EXPECT_EQ(variantName(c.variant), QString::fromLatin1(c.name));
    }
}

TEST(OneofMembers, frameWithoutMemberIsNotSet) {
    EXPECT_EQ(payloadVariant(durazodaze::FromRadio()), FromRadio_PayloadVariant::notSet);
    // 08 is the key of field 1 as a varint (1 * 8 + 0) and 05 its value: a frame with content can
    // still be without a member.
    EXPECT_EQ(payloadVariant(fromBuffer<durazodaze::FromRadio>(bytesOf("08 05"))), FromRadio_PayloadVariant::notSet);
}

TEST(OneofMembers, adminNamesFollowTheTags) {
    const auto members = _membersByTag(durazodaze::AdminMessage::descriptor());
    // A fixed number, so a member added to the schema is noticed here even if the enumeration was
    // extended with it. Positions run from 0 to 57, and notSet makes the count 59.
    ASSERT_EQ(members.size(), 58u);
    ASSERT_EQ(static_cast<int>(members.size()) + 1, adminMessagePayloadVariantCount);
    for (int position = 0; position < adminMessagePayloadVariantCount - 1; ++position) {
        const auto variant = static_cast<AdminMessage_PayloadVariant>(position);
        SCOPED_TRACE(members[position]->name());
        EXPECT_EQ(variantName(variant).toStdString(), members[position]->json_name());
        EXPECT_EQ(variantText(variant).toStdString(), "AdminMessage_PayloadVariant." + members[position]->json_name());

        durazodaze::AdminMessage message;
        _setEmpty(message, members[position]);
        EXPECT_EQ(payloadVariant(message), variant);
        EXPECT_EQ(payloadVariant(fromBuffer<durazodaze::AdminMessage>(writeToBuffer(message))), variant);
    }
    EXPECT_EQ(variantText(AdminMessage_PayloadVariant::notSet), QStringLiteral("AdminMessage_PayloadVariant.notSet"));
}

TEST(OneofMembers, adminPositionsThatOtherCodeDispatchesOn) {
    struct Case {
        AdminMessage_PayloadVariant variant;
        int position;
        const char* name;
    };
    // Positions are ranks and not tags minus one: beginEditSettings is position 44 but tag 64, as
    // its wire form in the last test shows.
    const Case cases[] = {
        {AdminMessage_PayloadVariant::getChannelRequest, 0, "getChannelRequest"},
        {AdminMessage_PayloadVariant::getChannelResponse, 1, "getChannelResponse"},
        {AdminMessage_PayloadVariant::getConfigResponse, 5, "getConfigResponse"},
        {AdminMessage_PayloadVariant::getModuleConfigResponse, 7, "getModuleConfigResponse"},
        {AdminMessage_PayloadVariant::getCannedMessageModuleMessagesResponse, 9,
         "getCannedMessageModuleMessagesResponse"},
        {AdminMessage_PayloadVariant::getRingtoneResponse, 13, "getRingtoneResponse"},
        {AdminMessage_PayloadVariant::setOwner, 26, "setOwner"},
        {AdminMessage_PayloadVariant::beginEditSettings, 44, "beginEditSettings"},
        {AdminMessage_PayloadVariant::factoryResetDevice, 48, "factoryResetDevice"},
        {AdminMessage_PayloadVariant::lockdownAuth, 57, "lockdownAuth"},
        {AdminMessage_PayloadVariant::notSet, 58, "notSet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.variant), c.position) << c.name;
        EXPECT_EQ(variantName(c.variant), QString::fromLatin1(c.name));
    }
}

TEST(OneofMembers, adminMemberAndPasskeyAreIndependent) {
    durazodaze::AdminMessage message;
    EXPECT_EQ(payloadVariant(message), AdminMessage_PayloadVariant::notSet);
    // An empty message reads its answers as empty messages.
    EXPECT_EQ(message.get_config_response().ByteSizeLong(), 0u);
    // The getter returned a shared default instance, so reading the member did not select it.
    EXPECT_FALSE(message.has_get_config_response());

    message.set_session_passkey("key");
    message.set_get_config_request(durazodaze::AdminMessage_ConfigType_LORA_CONFIG);
    // Selecting rebootSeconds clears the config request set just before, while the passkey outside
    // the oneof stays.
    message.set_reboot_seconds(5);
    EXPECT_EQ(payloadVariant(message), AdminMessage_PayloadVariant::rebootSeconds);
    EXPECT_FALSE(message.has_get_config_request());
    EXPECT_EQ(message.session_passkey(), "key");

    // Clearing the current member leaves none; the earlier config request does not come back.
    message.clear_reboot_seconds();
    EXPECT_EQ(payloadVariant(message), AdminMessage_PayloadVariant::notSet);
    EXPECT_TRUE(message.has_session_passkey());
}

TEST(OneofMembers, beginEditFalseStillCountsAsTheMember) {
    // The key bytes 80 04 give 0 + 4 * 128 = 512, which is tag 64 with wire type 0, and 00 is the
    // value false. Presence comes from the key being there, so a dispatcher must go by the member
    // and not by its value.
    const auto message = fromBuffer<durazodaze::AdminMessage>(bytesOf("80 04 00"));
    EXPECT_TRUE(message.has_begin_edit_settings());
    EXPECT_FALSE(message.begin_edit_settings());
    EXPECT_EQ(payloadVariant(message), AdminMessage_PayloadVariant::beginEditSettings);
}
