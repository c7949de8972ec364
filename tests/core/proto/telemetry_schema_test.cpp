// Field tables of the telemetry messages, checked against the generated descriptions: tag,
// name, type, label and oneof of every field.

#include "core/proto/section_schema_table.h"

#include "core/proto/messages.h"

using namespace schema_table;

// A new variant has to be entered here as a row and in the member count below, and the row needs
// its oneof name, or it would be expected to stand outside the oneof.
TEST(TelemetrySchema, envelopeHasTimeAndNineVariants) {
    // Compared after the schema's oneof name has been turned to lowerCamelCase; a single word
    // stays as it is.
    const char* const v = "variant";
    // The row for time leaves label and oneof at their defaults, optional and none, so
    // expectFields also verifies that it is outside the oneof. Tag 10 is deliberately absent from
    // the list: if the schema gained such a field, its count would be 11 against ten rows and the
    // check would fail.
    expectFields(durazodaze::Telemetry::descriptor(), "durazodaze.Telemetry",
                 {
                     {1, "time", "fixed32"},
                     {2, "deviceMetrics", "durazodaze.DeviceMetrics", Label::optional, v},
                     {3, "environmentMetrics", "durazodaze.EnvironmentMetrics", Label::optional, v},
                     {4, "airQualityMetrics", "durazodaze.AirQualityMetrics", Label::optional, v},
                     {5, "powerMetrics", "durazodaze.PowerMetrics", Label::optional, v},
                     {6, "localStats", "durazodaze.LocalStats", Label::optional, v},
                     {7, "healthMetrics", "durazodaze.HealthMetrics", Label::optional, v},
                     {8, "hostMetrics", "durazodaze.HostMetrics", Label::optional, v},
                     {9, "trafficManagementStats", "durazodaze.TrafficManagementStats", Label::optional, v},
                     {11, "soilWaterMetrics", "durazodaze.SoilWaterMetrics", Label::optional, v},
                 });
    // A failed ASSERT inside expectFields leaves just that helper, so this test still gets here
    // and needs its own guard before indexing the first oneof.
    ASSERT_EQ(durazodaze::Telemetry::descriptor()->oneof_decl_count(), 1);
    // Nine members plus the time make up the ten rows above.
    EXPECT_EQ(durazodaze::Telemetry::descriptor()->oneof_decl(0)->field_count(), 9);
    // Covers enums at file level; one nested inside a telemetry message would not be counted.
    EXPECT_EQ(durazodaze::Telemetry::descriptor()->file()->enum_type_count(), 0);
}

// Each message has a call of its own, so a missing tag in one table skips the rest of that table
// and the next message is still checked.
TEST(TelemetrySchema, deviceEnvironmentAndAirQuality) {
    // The types matter as much as the names: uint32 travels as a varint and float as four fixed
    // bytes, so swapping them would break the exchange with a peer that uses the old type.
    expectFields(durazodaze::DeviceMetrics::descriptor(), "durazodaze.DeviceMetrics",
                 {
                     {1, "batteryLevel", "uint32"},
                     {2, "voltage", "float"},
                     {3, "channelUtilization", "float"},
                     {4, "airUtilTx", "float"},
                     {5, "uptimeSeconds", "uint32"},
                 });
    // Names are given in lowerCamelCase, where an underscore before a digit vanishes without a
    // trace: rainfall_1h becomes rainfall1h, since a digit has no upper case. Tag 23 is the one
    // repeated field, and Label::packed demands that it is both repeated and packed. The eight
    // oneWireTemperatureCh fields at tags 32 to 39 are separate single values, each with its own
    // presence.
    expectFields(durazodaze::EnvironmentMetrics::descriptor(), "durazodaze.EnvironmentMetrics",
                 {
                     {1, "temperature", "float"},
                     {2, "relativeHumidity", "float"},
                     {3, "barometricPressure", "float"},
                     {4, "gasResistance", "float"},
                     {5, "voltage", "float"},
                     {6, "current", "float"},
                     {7, "iaq", "uint32"},
                     {8, "distance", "float"},
                     {9, "lux", "float"},
                     {10, "whiteLux", "float"},
                     {11, "irLux", "float"},
                     {12, "uvLux", "float"},
                     {13, "windDirection", "uint32"},
                     {14, "windSpeed", "float"},
                     {15, "weight", "float"},
                     {16, "windGust", "float"},
                     {17, "windLull", "float"},
                     {18, "radiation", "float"},
                     {19, "rainfall1h", "float"},
                     {20, "rainfall24h", "float"},
                     {21, "soilMoisture", "uint32"},
                     {22, "soilTemperature", "float"},
                     {23, "oneWireTemperature", "float", Label::packed},
                     {24, "adcVoltageCh0", "float"},
                     {25, "adcVoltageCh1", "float"},
                     {26, "adcVoltageCh2", "float"},
                     {27, "adcVoltageCh3", "float"},
                     {28, "adcVoltageCh4", "float"},
                     {29, "adcVoltageCh5", "float"},
                     {30, "adcVoltageCh6", "float"},
                     {31, "adcVoltageCh7", "float"},
                     {32, "oneWireTemperatureCh0", "float"},
                     {33, "oneWireTemperatureCh1", "float"},
                     {34, "oneWireTemperatureCh2", "float"},
                     {35, "oneWireTemperatureCh3", "float"},
                     {36, "oneWireTemperatureCh4", "float"},
                     {37, "oneWireTemperatureCh5", "float"},
                     {38, "oneWireTemperatureCh6", "float"},
                     {39, "oneWireTemperatureCh7", "float"},
                     {40, "lightningStrikeCount1h", "uint32"},
                     {41, "lightningDistanceKm", "float"},
                 });
    // Fields are looked up by tag, so the order of rows is free, but each name must stay with its
    // number. The numbers do not follow particle size: pm40Standard and particles40um have tags 19
    // and 20, after the 100 entries at 3 and 12. Sorting the names and renumbering them would
    // describe a different wire format.
    expectFields(durazodaze::AirQualityMetrics::descriptor(), "durazodaze.AirQualityMetrics",
                 {
                     {1, "pm10Standard", "uint32"},
                     {2, "pm25Standard", "uint32"},
                     {3, "pm100Standard", "uint32"},
                     {4, "pm10Environmental", "uint32"},
                     {5, "pm25Environmental", "uint32"},
                     {6, "pm100Environmental", "uint32"},
                     {7, "particles03um", "uint32"},
                     {8, "particles05um", "uint32"},
                     {9, "particles10um", "uint32"},
                     {10, "particles25um", "uint32"},
                     {11, "particles50um", "uint32"},
                     {12, "particles100um", "uint32"},
                     {13, "co2", "uint32"},
                     {14, "co2Temperature", "float"},
                     {15, "co2Humidity", "float"},
                     {16, "formFormaldehyde", "float"},
                     {17, "formHumidity", "float"},
                     {18, "formTemperature", "float"},
                     {19, "pm40Standard", "uint32"},
                     {20, "particles40um", "uint32"},
                     {21, "pmTemperature", "float"},
                     {22, "pmHumidity", "float"},
                     {23, "pmVocIdx", "float"},
                     {24, "pmNoxIdx", "float"},
                     {25, "particlesTps", "float"},
                     {26, "pmStatusFlags", "uint32"},
                 });
}

TEST(TelemetrySchema, powerStatsHealthHostTrafficAndSoil) {
    // These sixteen rows differ just in tag and name, so they are built in a loop in place of
    // being written out.
    std::vector<FieldRow> power;
    // The position decides the tag, so the order here is part of the check. Voltage and current
    // alternate: channel n has its voltage at tag 2n - 1 and its current at 2n, for example
    // ch3Voltage at index 4 with tag 5 and ch3Current with tag 6.
    static const char* const powerNames[] = {
        "ch1Voltage", "ch1Current", "ch2Voltage", "ch2Current", "ch3Voltage", "ch3Current", "ch4Voltage", "ch4Current",
        "ch5Voltage", "ch5Current", "ch6Voltage", "ch6Current", "ch7Voltage", "ch7Current", "ch8Voltage", "ch8Current",
    };
    // The bound repeats the length of powerNames and must change together with it: a larger bound
    // would read past the array, a smaller one would leave names out of the table. Tags start at 1
    // and indices at 0, hence i + 1. Label and oneof keep their defaults.
    for (int i = 0; i < 16; ++i) power.push_back({i + 1, powerNames[i], "float"});
    // Passing the finished vector brings the count check along, so a seventeenth field in the
    // schema would fail too.
    expectFields(durazodaze::PowerMetrics::descriptor(), "durazodaze.PowerMetrics", power);

    // noiseFloor is the one signed field here. It is a plain int32, not sint32, which is why a
    // negative level takes ten bytes on the wire.
    expectFields(durazodaze::LocalStats::descriptor(), "durazodaze.LocalStats",
                 {
                     {1, "uptimeSeconds", "uint32"},
                     {2, "channelUtilization", "float"},
                     {3, "airUtilTx", "float"},
                     {4, "numPacketsTx", "uint32"},
                     {5, "numPacketsRx", "uint32"},
                     {6, "numPacketsRxBad", "uint32"},
                     {7, "numOnlineNodes", "uint32"},
                     {8, "numTotalNodes", "uint32"},
                     {9, "numRxDupe", "uint32"},
                     {10, "numTxRelay", "uint32"},
                     {11, "numTxRelayCanceled", "uint32"},
                     {12, "heapTotalBytes", "uint32"},
                     {13, "heapFreeBytes", "uint32"},
                     {14, "numTxDropped", "uint32"},
                     {15, "noiseFloor", "int32"},
                 });
    // spO2 comes from sp_o2: the underscore goes and the letter after it is raised, while the
    // digit stays.
    expectFields(durazodaze::HealthMetrics::descriptor(), "durazodaze.HealthMetrics",
                 {
                     {1, "heartBpm", "uint32"},
                     {2, "spO2", "uint32"},
                     {3, "temperature", "float"},
                 });
    // The four byte counts are uint64, since 2^32 bytes, or 4 GiB, would already overflow a
    // uint32; uptime and the load figures remain 32 bits wide.
    expectFields(durazodaze::HostMetrics::descriptor(), "durazodaze.HostMetrics",
                 {
                     {1, "uptimeSeconds", "uint32"},
                     {2, "freememBytes", "uint64"},
                     {3, "diskfree1Bytes", "uint64"},
                     {4, "diskfree2Bytes", "uint64"},
                     {5, "diskfree3Bytes", "uint64"},
                     {6, "load1", "uint32"},
                     {7, "load5", "uint32"},
                     {8, "load15", "uint32"},
                     {9, "userString", "string"},
                 });
    // Seven uint32 counters without a oneof, so each can be reported or left out independently of
    // the others.
    expectFields(durazodaze::TrafficManagementStats::descriptor(), "durazodaze.TrafficManagementStats",
                 {
                     {1, "packetsInspected", "uint32"},
                     {2, "positionDedupDrops", "uint32"},
                     {3, "nodeinfoCacheHits", "uint32"},
                     {4, "rateLimitDrops", "uint32"},
                     {5, "unknownPacketDrops", "uint32"},
                     {6, "hopExhaustedPackets", "uint32"},
                     {7, "routerHopsPreserved", "uint32"},
                 });
    // Built in the same way as the power table, as these fields share one type and have
    // consecutive tags.
    std::vector<FieldRow> soil;
    // Index 0 is tag 1 and index 14 is tag 15. soilPh and ph are two different fields, tags 1 and
    // 2, so neither may be dropped as a duplicate; removing one would shift the tags of the names
    // after it.
    static const char* const soilNames[] = {
        "soilPh",
        "ph",
        "electricalConductivity",
        "salinity",
        "nitrogen",
        "phosphorus",
        "potassium",
        "dissolvedOxygen",
        "orp",
        "chemicalOxygenDemand",
        "turbidity",
        "nitrate",
        "ammonium",
        "biochemicalOxygenDemand",
        "solarIrradiance",
    };
    // Fifteen has to match the number of names above.
    for (int i = 0; i < 15; ++i) soil.push_back({i + 1, soilNames[i], "float"});
    expectFields(durazodaze::SoilWaterMetrics::descriptor(), "durazodaze.SoilWaterMetrics", soil);
}
