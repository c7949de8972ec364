// The generated descriptions of the radio protocol against the protocol's own tables: every
// message with every field (tag, name, type, label, packing, oneof), every enumeration with its
// values in order, and nothing more.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <set>
#include <string>

#include "core/proto/messages.h"
#include "message_schema_tables.h"

using namespace protocol_test;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// The schema files of the envelopes, packets, admin messages, channels, profiles and envelopes.
const char* const _files[] = {"admin.proto",      "apponly.proto",           "atak.proto",      "channel.proto",
                              "clientonly.proto", "connection_status.proto", "localonly.proto", "mesh.proto",
                              "mqtt.proto",       "portnums.proto",          "xmodem.proto"};

// "durazodaze.Config.LoRaConfig.ModemPreset" is written Config_LoRaConfig_ModemPreset.
std::string _typeName(const std::string& fullName) {
    // The prefix is cut by length, eleven characters, without being compared, so the name must
    // really start with the package; a name shorter than that makes substr throw
    // std::out_of_range.
    std::string name = fullName.substr(std::string("durazodaze.").size());
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}

// Message and enum fields are asked for their own type first, because type_name() would answer
// just "message" or "enum" for them. What is left is a scalar, reported by its schema keyword such
// as "uint32" or "fixed32", so two types that look alike in C++ but differ on the wire stay apart.
std::string _typeText(const FieldDescriptor* field) {
    if (field->message_type() != nullptr) return _typeName(field->message_type()->full_name());
    if (field->enum_type() != nullptr) return _typeName(field->enum_type()->full_name());
    return field->type_name();
}

// Gives null for a file the pool does not know, so callers assert on the result before they use
// it.
const FileDescriptor* _file(const char* name) { return DescriptorPool::generated_pool()->FindFileByName(name); }

// Walks depth first: the message itself, then its nested messages by recursion, then the enums
// declared directly inside it. Enums at file level are not reached from here and have to be added
// by the caller.
void _collect(const Descriptor* message, std::set<std::string>& messages, std::set<std::string>& enums) {
    messages.insert(message->full_name());
    for (int i = 0; i < message->nested_type_count(); ++i) _collect(message->nested_type(i), messages, enums);
    for (int i = 0; i < message->enum_type_count(); ++i) enums.insert(message->enum_type(i)->full_name());
}

}  // namespace

TEST(ProtocolSchema, filesAreProto2InTheDurazodazePackage) {
    // Referencing a generated type makes sure its file is in the pool.
    (void)durazodaze::AdminMessage::descriptor();
    (void)durazodaze::ChannelSet::descriptor();
    (void)durazodaze::DeviceProfile::descriptor();
    (void)durazodaze::ServiceEnvelope::descriptor();
    for (const char* name : _files) {
        SCOPED_TRACE(name);
        const FileDescriptor* file = _file(name);
        // Fatal, since the next lines dereference the file; the first missing file therefore ends
        // the test and the names after it go unchecked.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->package(), "durazodaze");
        EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
    }
}

// Works from the table towards the schema. Types the tables leave out are not noticed here but in
// filesDefineNothingBeyondTheTables.
TEST(ProtocolSchema, everyMessageHasExactlyItsFields) {
    for (const auto& table : messageTables) {
        SCOPED_TRACE(table.fullName);
        const Descriptor* message = DescriptorPool::generated_pool()->FindMessageTypeByName(table.fullName);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->file()->name(), table.file);
        // The count closes the gap left by looking fields up by tag: with five fields in the
        // schema and four rows, each row could match and this line alone would fail. It relies on
        // the tags of a table being distinct.
        EXPECT_EQ(message->field_count(), static_cast<int>(table.fields.size()));
        for (const auto& row : table.fields) {
            SCOPED_TRACE(row.name);
            const FieldDescriptor* field = message->FindFieldByNumber(row.tag);
            ASSERT_NE(field, nullptr);
            // Rows carry the JSON spelling, so a schema field battery_level has to be listed as
            // batteryLevel.
            EXPECT_EQ(field->json_name(), row.name);
            EXPECT_EQ(_typeText(field), row.type);
            EXPECT_EQ(field->is_repeated(), row.repeated);
            // Rules out proto2 "required" as well, which the is_repeated() check above would let
            // through as merely not repeated.
            EXPECT_EQ(field->label(), row.repeated ? FieldDescriptor::LABEL_REPEATED : FieldDescriptor::LABEL_OPTIONAL);
            // In proto2 a repeated scalar is packed only when the schema asks for it, so the table
            // has to say which form is written.
            EXPECT_EQ(field->is_packed(), row.packed);
            EXPECT_EQ(field->containing_oneof() != nullptr, row.inOneof);
            // Every singular field knows whether it was set, also when it holds its default.
            if (!row.repeated) {
                EXPECT_TRUE(field->has_presence());
            }
            // Without a declared default an unset field reads as zero or empty, and an enum field
            // as the first value listed in its type.
            EXPECT_FALSE(field->has_default_value());
        }
    }
}

TEST(ProtocolSchema, oneofsGatherTheirMembers) {
    struct Case {
        const Descriptor* message;
        const char* oneof;
        int members;
    };
    const Case cases[] = {
        {durazodaze::ToRadio::descriptor(), "payload_variant", 6},
        {durazodaze::FromRadio::descriptor(), "payload_variant", 18},
        {durazodaze::AdminMessage::descriptor(), "payload_variant", 58},
        {durazodaze::MeshPacket::descriptor(), "payload_variant", 2},
        {durazodaze::Routing::descriptor(), "variant", 3},
        {durazodaze::ClientNotification::descriptor(), "payload_variant", 5},
        {durazodaze::MqttClientProxyMessage::descriptor(), "payload_variant", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message->full_name());
        // Must hold before oneof_decl(0) is touched, as the index is not valid for a message
        // without a oneof.
        ASSERT_EQ(c.message->oneof_decl_count(), 1);
        EXPECT_EQ(c.message->oneof_decl(0)->name(), c.oneof);
        // The field tables record merely whether a field sits in a oneof; this total catches a
        // member that was added or moved out.
        EXPECT_EQ(c.message->oneof_decl(0)->field_count(), c.members);
    }
}

TEST(ProtocolSchema, everyEnumerationHasExactlyItsValuesInOrder) {
    for (const auto& table : enumTables) {
        SCOPED_TRACE(table.fullName);
        const EnumDescriptor* enumeration = DescriptorPool::generated_pool()->FindEnumTypeByName(table.fullName);
        ASSERT_NE(enumeration, nullptr);
        // Fatal because the loop uses one index for both lists; equal sizes keep table.values[i]
        // in range.
        ASSERT_EQ(enumeration->value_count(), static_cast<int>(table.values.size()));
        // Goes by position instead of looking numbers up, so a changed order fails even when the
        // same names and numbers are present.
        for (int i = 0; i < enumeration->value_count(); ++i) {
            EXPECT_EQ(enumeration->value(i)->name(), table.values[i].first);
            EXPECT_EQ(enumeration->value(i)->number(), table.values[i].second);
        }
    }
}

// These totals are written out by hand, apart from enumTables. A value added to both the schema
// and its table still fails here until the number is raised too.
TEST(ProtocolSchema, valueCounts) {
    struct Case {
        const EnumDescriptor* enumeration;
        int values;
    };
    const Case cases[] = {
        {durazodaze::PortNum_descriptor(), 41},
        {durazodaze::Routing_Error_descriptor(), 18},
        {durazodaze::HardwareModel_descriptor(), 152},
        {durazodaze::MeshPacket_Priority_descriptor(), 10},
        {durazodaze::LogRecord_Level_descriptor(), 7},
        {durazodaze::FirmwareEdition_descriptor(), 10},
        {durazodaze::AdminMessage_ConfigType_descriptor(), 10},
        {durazodaze::AdminMessage_ModuleConfigType_descriptor(), 17},
        {durazodaze::XModem_Control_descriptor(), 8},
        {durazodaze::Team_descriptor(), 15},
        {durazodaze::MemberRole_descriptor(), 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.enumeration->value_count(), c.values) << c.enumeration->full_name();
    }
}

TEST(ProtocolSchema, topLevelEnumerationsLiveInTheirFiles) {
    struct Case {
        const EnumDescriptor* enumeration;
        const char* file;
    };
    const Case cases[] = {
        {durazodaze::PortNum_descriptor(), "portnums.proto"},
        {durazodaze::HardwareModel_descriptor(), "mesh.proto"},
        {durazodaze::FirmwareEdition_descriptor(), "mesh.proto"},
        {durazodaze::OTAMode_descriptor(), "admin.proto"},
        {durazodaze::Team_descriptor(), "atak.proto"},
        {durazodaze::MemberRole_descriptor(), "atak.proto"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.enumeration->file()->name(), c.file) << c.enumeration->full_name();
        // Null means the enum is declared at file level; one nested in a message would report that
        // message.
        EXPECT_EQ(c.enumeration->containing_type(), nullptr);
    }
}

TEST(ProtocolSchema, filesDefineNothingBeyondTheTables) {
    std::set<std::string> messages;
    std::set<std::string> enums;
    for (const char* name : _files) {
        const FileDescriptor* file = _file(name);
        ASSERT_NE(file, nullptr) << name;
        for (int i = 0; i < file->message_type_count(); ++i) _collect(file->message_type(i), messages, enums);
        // Needed beside _collect, which sees just the enums declared inside messages.
        for (int i = 0; i < file->enum_type_count(); ++i) enums.insert(file->enum_type(i)->full_name());
    }
    std::set<std::string> listedMessages;
    for (const auto& table : messageTables) listedMessages.insert(table.fullName);
    std::set<std::string> listedEnums;
    for (const auto& table : enumTables) listedEnums.insert(table.fullName);
    // Comparing whole sets works in both directions: a schema type without a table fails, and so
    // does a table whose type lives in a file that _files does not name.
    EXPECT_EQ(messages, listedMessages);
    EXPECT_EQ(enums, listedEnums);
}
