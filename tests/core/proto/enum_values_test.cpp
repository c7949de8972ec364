// Enumeration lookups by number and by name.

#include <gtest/gtest.h>

#include <optional>

#include "core/proto/enum_values.h"
#include "core/proto/messages.h"

using namespace durazodaze;

namespace {

// Checks the conversion from a plain 64-bit number to an enum value, the conversion from an enum
// value to its name, and the listing of an enum's values. A number outside the schema has to give
// nullopt and not a cast value, so the cases sit on the edges of the listed ranges and inside
// their gaps. The helper takes the enum as an explicit template argument, since it cannot be
// deduced from the number.
template <typename E>
void expectLookup(qint64 number, std::optional<E> expected) {
    EXPECT_EQ(valueOf<E>(number), expected) << "number " << number;
}

}  // namespace

TEST(EnumValues, valueOfGivesOnlyListedNumbers) {
    expectLookup<HardwareModel>(0, HardwareModel::UNSET);
    expectLookup<HardwareModel>(43, HardwareModel::HELTEC_V3);
    expectLookup<HardwareModel>(150, HardwareModel::THINKNODE_MX);
    expectLookup<HardwareModel>(255, HardwareModel::PRIVATE_HW);
    // 151 and 254 are the two ends of the gap between THINKNODE_MX at 150 and PRIVATE_HW at 255; a
    // plain check against the smallest and largest value would let both through.
    expectLookup<HardwareModel>(151, std::nullopt);
    expectLookup<HardwareModel>(254, std::nullopt);
    expectLookup<HardwareModel>(-1, std::nullopt);

    expectLookup<Routing_Error>(9, Routing_Error_DUTY_CYCLE_LIMIT);
    // 10 and 31 lie inside the range of listed errors, while 40 is just past the last one tested.
    expectLookup<Routing_Error>(10, std::nullopt);
    expectLookup<Routing_Error>(31, std::nullopt);
    expectLookup<Routing_Error>(39, Routing_Error_PKI_SEND_FAIL_PUBLIC_KEY);
    expectLookup<Routing_Error>(40, std::nullopt);

    expectLookup<MeshPacket_AckProofStatus>(3, MeshPacket_AckProofStatus_ACK_PROOF_NO_KEY);
    expectLookup<MeshPacket_AckProofStatus>(4, std::nullopt);
    expectLookup<MeshPacket_AckProofStatus>(-1, std::nullopt);

    expectLookup<AdminMessage_ConfigType>(9, AdminMessage_ConfigType_DEVICEUI_CONFIG);
    expectLookup<AdminMessage_ConfigType>(10, std::nullopt);
    expectLookup<AdminMessage_ConfigType>(-1, std::nullopt);
    expectLookup<AdminMessage_ModuleConfigType>(16, AdminMessage_ModuleConfigType_MESHBEACON_CONFIG);
    expectLookup<AdminMessage_ModuleConfigType>(17, std::nullopt);
    expectLookup<AdminMessage_ModuleConfigType>(-1, std::nullopt);

    expectLookup<Channel_Role>(2, Channel_Role_SECONDARY);
    expectLookup<Channel_Role>(3, std::nullopt);
    expectLookup<XModem_Control>(21, XModem_Control_NAK);
    expectLookup<XModem_Control>(3, std::nullopt);
    expectLookup<Team>(14, Team::Brown);
    expectLookup<Team>(15, std::nullopt);
    expectLookup<Team>(-1, std::nullopt);
    expectLookup<MemberRole>(8, MemberRole::K9);
    expectLookup<PortNum>(511, PortNum::MAX);
    expectLookup<PortNum>(300, std::nullopt);

    // Numbers beyond 32 bits never wrap onto a listed one.
    expectLookup<HardwareModel>(0x100000000ll + 4, std::nullopt);
}

// Enums nested in a message have C++ enumerators prefixed with the type, such as
// Routing_Error_NO_ROUTE; the expected name is without that prefix.
TEST(EnumValues, namesAreTheSchemaNames) {
    EXPECT_EQ(enumName(HardwareModel::HELTEC_V3), QStringLiteral("HELTEC_V3"));
    EXPECT_EQ(enumName(Routing_Error_NO_ROUTE), QStringLiteral("NO_ROUTE"));
    EXPECT_EQ(enumName(Channel_Role_PRIMARY), QStringLiteral("PRIMARY"));
    EXPECT_EQ(enumName(MemberRole::Unspecifed), QStringLiteral("Unspecifed"));
    EXPECT_EQ(enumName(Team::Dark_Blue), QStringLiteral("Dark_Blue"));
    // A cast can produce a value that has no name, and the result is then an empty string. QString
    // compares null and empty as equal, so this does not tell the two apart.
    EXPECT_EQ(enumName(static_cast<HardwareModel>(151)), QString());
}

TEST(EnumValues, valuesComeInDeclarationOrder) {
    const std::vector<LogRecord_Level> levels = {
        LogRecord_Level_UNSET, LogRecord_Level_CRITICAL, LogRecord_Level_ERROR, LogRecord_Level_WARNING,
        LogRecord_Level_INFO,  LogRecord_Level_DEBUG,    LogRecord_Level_TRACE};
    EXPECT_EQ(enumValues<LogRecord_Level>(), levels);
    // Matches the numbers 0 to 150, which are 151 values, plus 255.
    EXPECT_EQ(enumValues<HardwareModel>().size(), 152u);
    EXPECT_EQ(enumValues<HardwareModel>().back(), HardwareModel::PRIVATE_HW);
}
