// Wire behaviour of the telemetry messages, presence of set-but-zero metrics, and the
// which-member table of Telemetry.

#include "core/proto/section_members.h"
#include "core/proto/section_schema_table.h"

#include <cstdint>

using namespace schema_table;
using durazodaze::Telemetry;
using V = Telemetry_Variant;

namespace {

// Uses EXPECT because the fatal ASSERT macros return without a value and cannot stand in a
// function that returns a Telemetry. After a failed parse the caller still gets a message, and the
// test carries on with the failure recorded.
Telemetry parsedTelemetry(const std::string& hexBytes) {
    Telemetry telemetry;
    EXPECT_TRUE(telemetry.ParseFromString(bytes(hexBytes))) << hexBytes;
    return telemetry;
}

}  // namespace

// Calling the mutable accessor is enough to select a oneof member, even if nothing inside it is
// set. It is written as a tag and a zero length. The tag byte is field number times 8 plus wire
// type 2: deviceMetrics, field 2, gives 0x12, and soilWaterMetrics, field 11, gives 0x5A.
TEST(TelemetryMessages, emptyRequestsEncodeAsTwoBytes) {
    struct Case {
        void (*set)(Telemetry&);
        const char* wire;
        V variant;
    };
    const Case cases[] = {
        {[](Telemetry& t) { t.mutable_device_metrics(); }, "12 00", V::deviceMetrics},
        {[](Telemetry& t) { t.mutable_environment_metrics(); }, "1A 00", V::environmentMetrics},
        {[](Telemetry& t) { t.mutable_air_quality_metrics(); }, "22 00", V::airQualityMetrics},
        {[](Telemetry& t) { t.mutable_power_metrics(); }, "2A 00", V::powerMetrics},
        {[](Telemetry& t) { t.mutable_local_stats(); }, "32 00", V::localStats},
        {[](Telemetry& t) { t.mutable_health_metrics(); }, "3A 00", V::healthMetrics},
        {[](Telemetry& t) { t.mutable_host_metrics(); }, "42 00", V::hostMetrics},
        {[](Telemetry& t) { t.mutable_traffic_management_stats(); }, "4A 00", V::trafficManagementStats},
        {[](Telemetry& t) { t.mutable_soil_water_metrics(); }, "5A 00", V::soilWaterMetrics},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        Telemetry telemetry;
        c.set(telemetry);
        // Both directions are checked separately: the bytes produced from code, then the variant
        // read from the literal bytes, so a matching error in writing and reading cannot hide
        // itself.
        EXPECT_EQ(encode(telemetry), c.wire);
        EXPECT_EQ(variant(parsedTelemetry(c.wire)), c.variant);
    }
}

// Field 1 with wire type 5 gives the tag 0x0D, followed by four bytes whatever the value. The time
// lies outside the oneof, so setting it leaves the variant at notSet.
TEST(TelemetryMessages, timeIsFourLittleEndianBytesAndNoVariant) {
    Telemetry telemetry;
    telemetry.set_time(1);
    EXPECT_EQ(encode(telemetry), "0D 01 00 00 00");
    EXPECT_EQ(variant(telemetry), V::notSet);

    // An explicitly set zero is still written, because the field tracks presence; leaving it unset
    // would give no bytes at all.
    telemetry.set_time(0);
    EXPECT_EQ(encode(telemetry), "0D 00 00 00 00");
    telemetry.set_time(0xFFFFFFFFu);
    telemetry.mutable_device_metrics()->set_battery_level(101);
    // After the time comes field 2 with length 2, holding tag 08 and the battery level 101, which
    // is 0x65.
    EXPECT_EQ(encode(telemetry), "0D FF FF FF FF 12 02 08 65");
    EXPECT_EQ(variant(telemetry), V::deviceMetrics);
}

TEST(TelemetryMessages, presenceOfZeroMetrics) {
    // deviceMetrics { voltage: 0 }: reported as zero, the other four not reported.
    Telemetry telemetry;
    // Voltage is field 2 with wire type 5, hence tag 0x15 and four zero bytes: five bytes inside
    // the outer 12 05.
    telemetry.mutable_device_metrics()->set_voltage(0.0f);
    EXPECT_EQ(encode(telemetry), "12 05 15 00 00 00 00");

    const Telemetry back = parsedTelemetry("12 05 15 00 00 00 00");
    const auto& device = back.device_metrics();
    EXPECT_TRUE(device.has_voltage());
    EXPECT_FALSE(device.has_battery_level());
    EXPECT_FALSE(device.has_channel_utilization());
    EXPECT_FALSE(device.has_air_util_tx());
    EXPECT_FALSE(device.has_uptime_seconds());

    // The same rule for integers: fields 4 and 15 as varints have the tags 0x20 and 0x78, each
    // followed by a single zero byte.
    durazodaze::LocalStats stats;
    stats.set_num_packets_tx(0);
    stats.set_noise_floor(0);
    EXPECT_EQ(encode(stats), "20 00 78 00");
}

// An int32 is sign-extended to 64 bits before it is written as a varint. For -110 the low seven
// bits are 0x12, sent as 92 with the continuation bit, then eight groups of ones and a last 01. A
// change of the field to sint32 would shorten this to two bytes and no longer match these bytes.
TEST(TelemetryMessages, negativeNoiseFloorTakesTenBytes) {
    durazodaze::LocalStats stats;
    stats.set_noise_floor(-110);
    EXPECT_EQ(encode(stats), "78 92 FF FF FF FF FF FF FF FF 01");
    durazodaze::LocalStats back;
    ASSERT_TRUE(back.ParseFromString(bytes("78 92 FF FF FF FF FF FF FF FF 01")));
    EXPECT_EQ(back.noise_floor(), -110);
}

TEST(TelemetryMessages, oneWireTemperatureIsPackedAndAcceptsUnpackedInput) {
    durazodaze::EnvironmentMetrics metrics;
    metrics.add_one_wire_temperature(21.5f);
    metrics.add_one_wire_temperature(22.25f);
    // BA 01 is field 23 with wire type 2, and 08 is the length of two four-byte floats. 21.5 is
    // 0x41AC0000, sent lowest byte first.
    const char* const packed = "BA 01 08 00 00 AC 41 00 00 B2 41";
    EXPECT_EQ(encode(metrics), packed);

    struct Case {
        const char* name;
        const char* wire;
    };
    // BD 01 is the same field 23 with wire type 5, one tag per value. A parser has to take either
    // form, even mixed in one message, and append the values in the order they arrive.
    const Case cases[] = {
        {"packed", packed},
        {"unpacked", "BD 01 00 00 AC 41 BD 01 00 00 B2 41"},
        {"mixed", "BD 01 00 00 AC 41 BA 01 04 00 00 B2 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        durazodaze::EnvironmentMetrics back;
        ASSERT_TRUE(back.ParseFromString(bytes(c.wire)));
        ASSERT_EQ(back.one_wire_temperature_size(), 2);
        EXPECT_EQ(back.one_wire_temperature(0), 21.5f);
        EXPECT_EQ(back.one_wire_temperature(1), 22.25f);
        // Writing goes by the schema and not by the form received, so each input comes back as the
        // packed bytes.
        EXPECT_EQ(encode(back), packed);
    }
}

TEST(TelemetryMessages, integerAndFloatMetricsKeepTheirWireTypes) {
    durazodaze::EnvironmentMetrics metrics;
    metrics.set_soil_moisture(40);
    metrics.set_soil_temperature(1.0f);
    metrics.set_rainfall_1h(0.0f);
    // Output follows the field numbers and not the order of the setters: rainfall 19, moisture 21,
    // temperature 22. Moisture is the varint 28, which is 40, while the floats take four bytes
    // each.
    EXPECT_EQ(encode(metrics), "9D 01 00 00 00 00 A8 01 28 B5 01 00 00 80 3F");

    durazodaze::HealthMetrics health;
    health.set_sp_o2(98);
    health.set_temperature(36.6f);
    durazodaze::HealthMetrics back;
    ASSERT_TRUE(back.ParseFromString(health.SerializeAsString()));
    EXPECT_EQ(back.sp_o2(), 98u);
    // 36.6 has no exact binary form, so the comparison is against the same float widened to
    // double, not against the double 36.6.
    EXPECT_EQ(static_cast<double>(back.temperature()), static_cast<double>(36.6f));
}

TEST(TelemetryMessages, hostMetricsCarryTheFullUnsigned64BitRange) {
    // The top bit alone, the largest value and 2^32, the first that no longer fits 32 bits: a
    // signed or narrower step on the way would change at least one of them.
    const std::uint64_t values[] = {UINT64_C(1) << 63, UINT64_C(0xFFFFFFFFFFFFFFFF), UINT64_C(4294967296)};
    for (const std::uint64_t value : values) {
        SCOPED_TRACE(value);
        durazodaze::HostMetrics host;
        host.set_freemem_bytes(value);
        host.set_diskfree3_bytes(value);
        durazodaze::HostMetrics back;
        ASSERT_TRUE(back.ParseFromString(host.SerializeAsString()));
        EXPECT_EQ(back.freemem_bytes(), value);
        EXPECT_EQ(back.diskfree3_bytes(), value);
    }
    durazodaze::HostMetrics top;
    top.set_freemem_bytes(UINT64_C(1) << 63);
    // Nine groups of seven zero bits cover bits 0 to 62, so bit 63 lands alone in the tenth byte
    // as 01.
    EXPECT_EQ(encode(top), "10 80 80 80 80 80 80 80 80 80 01");
}

TEST(TelemetryMessages, lastVariantWinsAndUnknownTagsAreKept) {
    // deviceMetrics, then tag 10 (no field), then powerMetrics.
    const Telemetry telemetry = parsedTelemetry("12 02 08 32 52 01 07 2A 00");
    EXPECT_EQ(variant(telemetry), V::powerMetrics);
    EXPECT_FALSE(telemetry.has_device_metrics());
    // The overridden battery report is gone, while the unlisted field 10 is retained and moves
    // behind the listed field 5.
    EXPECT_EQ(encode(telemetry), "2A 00 52 01 07");

    // Tag 10 alone sets no variant.
    const Telemetry only10 = parsedTelemetry("52 00");
    EXPECT_EQ(variant(only10), V::notSet);
    EXPECT_EQ(encode(only10), "52 00");

    // Setting a member in code clears the one set before.
    Telemetry built;
    built.mutable_environment_metrics()->set_temperature(20.0f);
    built.mutable_local_stats();
    EXPECT_EQ(variant(built), V::localStats);
    EXPECT_FALSE(built.has_environment_metrics());
}

TEST(TelemetryMessages, malformedBytesGiveNoMessage) {
    const char* const cases[] = {
        "0D 01 00 00",     // fixed32 cut short
        "12 04 08 65",     // length runs past the end
        "12 02 15 00",     // float inside the metrics cut short
        "0E 00",           // wire type 6 does not exist
        "1A 03 BA 01 05",  // packed list longer than its message
    };
    for (const char* wire : cases) {
        SCOPED_TRACE(wire);
        Telemetry telemetry;
        // Checks the refusal alone; what the message object holds after a failed parse is not
        // examined.
        EXPECT_FALSE(telemetry.ParseFromString(bytes(wire)));
    }
}

TEST(TelemetryVariant, positionsNamesAndTexts) {
    struct Row {
        V member;
        int position;
        const char* name;
        int tag;
    };
    // Positions count the members in oneof order, so they cannot be derived from the tags: no
    // member has tag 10, and soilWaterMetrics has position 8 with tag 11. notSet comes last and
    // uses tag 0 as a marker for having no field.
    const Row rows[] = {
        {V::deviceMetrics, 0, "deviceMetrics", 2},
        {V::environmentMetrics, 1, "environmentMetrics", 3},
        {V::airQualityMetrics, 2, "airQualityMetrics", 4},
        {V::powerMetrics, 3, "powerMetrics", 5},
        {V::localStats, 4, "localStats", 6},
        {V::healthMetrics, 5, "healthMetrics", 7},
        {V::hostMetrics, 6, "hostMetrics", 8},
        {V::trafficManagementStats, 7, "trafficManagementStats", 9},
        {V::soilWaterMetrics, 8, "soilWaterMetrics", 11},
        {V::notSet, 9, "notSet", 0},
    };
    static_assert(telemetryVariantCount == 10);
    // Ties the rows to the count, so a variant added to the enum needs a row here as well.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(telemetryVariantCount));
    const auto* oneof = Telemetry::descriptor()->oneof_decl(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<int>(row.member), row.position);
        EXPECT_EQ(variantName(row.member), QString::fromLatin1(row.name));
        EXPECT_EQ(variantText(row.member), QStringLiteral("Telemetry_Variant.") + row.name);
        // Position 9 lies past the nine members of the oneof, so the lookups below must not run
        // for notSet.
        if (row.tag == 0) continue;
        EXPECT_EQ(oneof->field(row.position)->json_name(), row.name);
        EXPECT_EQ(oneof->field(row.position)->number(), row.tag);

        // A report carrying this member reads as it.
        Telemetry telemetry;
        // Reflection selects the member by its descriptor, which lets one line serve all nine
        // message types in place of nine mutable accessors.
        telemetry.GetReflection()->MutableMessage(&telemetry, oneof->field(row.position));
        EXPECT_EQ(variant(telemetry), row.member);
    }
}
