// Field and enum tables of the module configuration messages, checked against the generated
// descriptions: tag, name, type, label and oneof of every field, every enum value.

#include "core/proto/section_members.h"
#include "core/proto/section_schema_table.h"

using namespace schema_table;
using durazodaze::ModuleConfig;

namespace {

// The rows of the envelope table share this oneof name, so a rename in the schema needs one change
// here. Rows in the section tables leave the label and oneof out and rely on the row type's
// defaults.
const char* const kModulePv = "payloadVariant";

}  // namespace

TEST(ModuleConfigSchema, envelopeHoldsSeventeenSectionsInOneOneof) {
    // Every row carries the same oneof, so a message holds at most one section and setting a
    // second one drops the first. The keys of sections up to tag 15 fit in one byte, while those
    // of tags 16 and 17 need two: tak is 16 * 8 + 2 = 130, written 82 01.
    expectFields(
        ModuleConfig::descriptor(), "durazodaze.ModuleConfig",
        {
            {1, "mqtt", "durazodaze.ModuleConfig.MQTTConfig", Label::optional, kModulePv},
            {2, "serial", "durazodaze.ModuleConfig.SerialConfig", Label::optional, kModulePv},
            {3, "externalNotification", "durazodaze.ModuleConfig.ExternalNotificationConfig", Label::optional,
             kModulePv},
            {4, "storeForward", "durazodaze.ModuleConfig.StoreForwardConfig", Label::optional, kModulePv},
            {5, "rangeTest", "durazodaze.ModuleConfig.RangeTestConfig", Label::optional, kModulePv},
            {6, "telemetry", "durazodaze.ModuleConfig.TelemetryConfig", Label::optional, kModulePv},
            {7, "cannedMessage", "durazodaze.ModuleConfig.CannedMessageConfig", Label::optional, kModulePv},
            {8, "audio", "durazodaze.ModuleConfig.AudioConfig", Label::optional, kModulePv},
            {9, "remoteHardware", "durazodaze.ModuleConfig.RemoteHardwareConfig", Label::optional, kModulePv},
            {10, "neighborInfo", "durazodaze.ModuleConfig.NeighborInfoConfig", Label::optional, kModulePv},
            {11, "ambientLighting", "durazodaze.ModuleConfig.AmbientLightingConfig", Label::optional, kModulePv},
            {12, "detectionSensor", "durazodaze.ModuleConfig.DetectionSensorConfig", Label::optional, kModulePv},
            {13, "paxcounter", "durazodaze.ModuleConfig.PaxcounterConfig", Label::optional, kModulePv},
            {14, "statusmessage", "durazodaze.ModuleConfig.StatusMessageConfig", Label::optional, kModulePv},
            {15, "trafficManagement", "durazodaze.ModuleConfig.TrafficManagementConfig", Label::optional, kModulePv},
            {16, "tak", "durazodaze.ModuleConfig.TAKConfig", Label::optional, kModulePv},
            {17, "meshBeacon", "durazodaze.ModuleConfig.MeshBeaconConfig", Label::optional, kModulePv},
        });
    // Asserted rather than expected, because the next line indexes oneof 0 and must not run
    // without one. An explicitly optional field in a proto3 schema would add a synthetic oneof and
    // raise this count too.
    ASSERT_EQ(ModuleConfig::descriptor()->oneof_decl_count(), 1);
    // Counts the members from the oneof's side, so this number has to grow together with the rows
    // above when a section is added.
    EXPECT_EQ(ModuleConfig::descriptor()->oneof_decl(0)->field_count(), 17);
}

TEST(ModuleConfigSchema, mqttSerialNotificationStoreForwardRangeTest) {
    // Only tags 1 to 10 are plain values; tag 11 is a nested message, whose own fields are checked
    // next.
    expectFields(durazodaze::ModuleConfig_MQTTConfig::descriptor(), "durazodaze.ModuleConfig.MQTTConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "address", "string"},
                     {3, "username", "string"},
                     {4, "password", "string"},
                     {5, "encryptionEnabled", "bool"},
                     {6, "jsonEnabled", "bool"},
                     {7, "tlsEnabled", "bool"},
                     {8, "root", "string"},
                     {9, "proxyToClientEnabled", "bool"},
                     {10, "mapReportingEnabled", "bool"},
                     {11, "mapReportSettings", "durazodaze.ModuleConfig.MapReportSettings"},
                 });
    // Declared inside ModuleConfig but not a member of its oneof: in these tables it is reached
    // only through tag 11 of the MQTT section.
    expectFields(durazodaze::ModuleConfig_MapReportSettings::descriptor(), "durazodaze.ModuleConfig.MapReportSettings",
                 {
                     {1, "publishIntervalSecs", "uint32"},
                     {2, "positionPrecision", "uint32"},
                     {3, "shouldReportLocation", "bool"},
                 });
    // baud and mode are enumerations, given by full name; their values are checked in
    // enumValuesInListedOrder. The baud field therefore carries an enumeration number and not a
    // rate: 9600 baud travels as 7.
    expectFields(durazodaze::ModuleConfig_SerialConfig::descriptor(), "durazodaze.ModuleConfig.SerialConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "echo", "bool"},
                     {3, "rxd", "uint32"},
                     {4, "txd", "uint32"},
                     {5, "baud", "durazodaze.ModuleConfig.SerialConfig.Serial_Baud"},
                     {6, "timeout", "uint32"},
                     {7, "mode", "durazodaze.ModuleConfig.SerialConfig.Serial_Mode"},
                     {8, "overrideConsoleSerialPort", "bool"},
                 });
    // Many neighbours here share a type, such as alertMessageVibra at 10 and alertMessageBuzzer at
    // 11. If two of them swapped tags, old data would still parse without an error and just land
    // in the wrong field, so the name has to be tied to its tag.
    expectFields(durazodaze::ModuleConfig_ExternalNotificationConfig::descriptor(),
                 "durazodaze.ModuleConfig.ExternalNotificationConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "outputMs", "uint32"},
                     {3, "output", "uint32"},
                     {4, "active", "bool"},
                     {5, "alertMessage", "bool"},
                     {6, "alertBell", "bool"},
                     {7, "usePwm", "bool"},
                     {8, "outputVibra", "uint32"},
                     {9, "outputBuzzer", "uint32"},
                     {10, "alertMessageVibra", "bool"},
                     {11, "alertMessageBuzzer", "bool"},
                     {12, "alertBellVibra", "bool"},
                     {13, "alertBellBuzzer", "bool"},
                     {14, "nagTimeout", "uint32"},
                     {15, "useI2sAsBuzzer", "bool"},
                 });
    // Tags 3 to 5 are three uint32 fields in a row, which the wire format can't tell apart except
    // by tag.
    expectFields(durazodaze::ModuleConfig_StoreForwardConfig::descriptor(),
                 "durazodaze.ModuleConfig.StoreForwardConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "heartbeat", "bool"},
                     {3, "records", "uint32"},
                     {4, "historyReturnMax", "uint32"},
                     {5, "historyReturnWindow", "uint32"},
                     {6, "isServer", "bool"},
                 });
    // sender is a number between two flags. bool and uint32 are both varints on the wire, so a
    // wrong type would still parse: a sender of 60 read as bool would become true and lose its
    // value.
    expectFields(durazodaze::ModuleConfig_RangeTestConfig::descriptor(), "durazodaze.ModuleConfig.RangeTestConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "sender", "uint32"},
                     {3, "save", "bool"},
                     {4, "clearOnReboot", "bool"},
                 });
}

TEST(ModuleConfigSchema, telemetryCannedMessageAudioRemoteHardware) {
    // Related fields are not always next to each other: the air quality switch and interval are
    // tags 6 and 7, but its screen switch is tag 15. Keep the rows by tag rather than by topic,
    // since renumbering a field would make existing data read as something else.
    expectFields(durazodaze::ModuleConfig_TelemetryConfig::descriptor(), "durazodaze.ModuleConfig.TelemetryConfig",
                 {
                     {1, "deviceUpdateInterval", "uint32"},
                     {2, "environmentUpdateInterval", "uint32"},
                     {3, "environmentMeasurementEnabled", "bool"},
                     {4, "environmentScreenEnabled", "bool"},
                     {5, "environmentDisplayFahrenheit", "bool"},
                     {6, "airQualityEnabled", "bool"},
                     {7, "airQualityInterval", "uint32"},
                     {8, "powerMeasurementEnabled", "bool"},
                     {9, "powerUpdateInterval", "uint32"},
                     {10, "powerScreenEnabled", "bool"},
                     {11, "healthMeasurementEnabled", "bool"},
                     {12, "healthUpdateInterval", "uint32"},
                     {13, "healthScreenEnabled", "bool"},
                     {14, "deviceTelemetryEnabled", "bool"},
                     {15, "airQualityScreenEnabled", "bool"},
                 });
    // The full name of the enumeration nested in this section, shared by the three event rows
    // below.
    const char* const inputEvent = "durazodaze.ModuleConfig.CannedMessageConfig.InputEventChar";
    // Unlike in most sections, enabled is not tag 1 here but tag 9; tag 1 is rotary1Enabled. Both
    // are bool, so code that assumed the usual tag would set the wrong switch without a parse
    // error.
    expectFields(durazodaze::ModuleConfig_CannedMessageConfig::descriptor(),
                 "durazodaze.ModuleConfig.CannedMessageConfig",
                 {
                     {1, "rotary1Enabled", "bool"},
                     {2, "inputbrokerPinA", "uint32"},
                     {3, "inputbrokerPinB", "uint32"},
                     {4, "inputbrokerPinPress", "uint32"},
                     {5, "inputbrokerEventCw", inputEvent},
                     {6, "inputbrokerEventCcw", inputEvent},
                     {7, "inputbrokerEventPress", inputEvent},
                     {8, "updown1Enabled", "bool"},
                     {9, "enabled", "bool"},
                     {10, "allowInputSource", "string"},
                     {11, "sendBell", "bool"},
                 });
    // bitrate holds a number of the Audio_Baud enumeration, not bits per second: CODEC2_1300
    // travels as 5.
    expectFields(durazodaze::ModuleConfig_AudioConfig::descriptor(), "durazodaze.ModuleConfig.AudioConfig",
                 {
                     {1, "codec2Enabled", "bool"},
                     {2, "pttPin", "uint32"},
                     {3, "bitrate", "durazodaze.ModuleConfig.AudioConfig.Audio_Baud"},
                     {4, "i2sWs", "uint32"},
                     {5, "i2sSd", "uint32"},
                     {6, "i2sDin", "uint32"},
                     {7, "i2sSck", "uint32"},
                 });
    // availablePins is a list, so its row must state the label that the other rows leave to the
    // default. Its element type belongs to the package and not to ModuleConfig, hence the shorter
    // full name.
    expectFields(durazodaze::ModuleConfig_RemoteHardwareConfig::descriptor(),
                 "durazodaze.ModuleConfig.RemoteHardwareConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "allowUndefinedPinAccess", "bool"},
                     {3, "availablePins", "durazodaze.RemoteHardwarePin", Label::repeated},
                 });
    // The element type of availablePins above. Its type field refers to an enumeration that is
    // also declared at package level.
    expectFields(durazodaze::RemoteHardwarePin::descriptor(), "durazodaze.RemoteHardwarePin",
                 {
                     {1, "gpioPin", "uint32"},
                     {2, "name", "string"},
                     {3, "type", "durazodaze.RemoteHardwarePinType"},
                 });
}

TEST(ModuleConfigSchema, remainingSections) {
    // The sections from here on complete the set of seventeen that the envelope test lists.
    expectFields(durazodaze::ModuleConfig_NeighborInfoConfig::descriptor(),
                 "durazodaze.ModuleConfig.NeighborInfoConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "updateInterval", "uint32"},
                     {3, "transmitOverLora", "bool"},
                 });
    // This section has no enabled field; tag 1 is ledState. The colour parts are uint32 because
    // protobuf has no narrower integer type, so the schema itself sets no upper limit for them.
    expectFields(durazodaze::ModuleConfig_AmbientLightingConfig::descriptor(),
                 "durazodaze.ModuleConfig.AmbientLightingConfig",
                 {
                     {1, "ledState", "bool"},
                     {2, "current", "uint32"},
                     {3, "red", "uint32"},
                     {4, "green", "uint32"},
                     {5, "blue", "uint32"},
                 });
    // The trigger is an enumeration nested in this section, so its full name includes
    // DetectionSensorConfig; the values are checked in the last test.
    expectFields(durazodaze::ModuleConfig_DetectionSensorConfig::descriptor(),
                 "durazodaze.ModuleConfig.DetectionSensorConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "minimumBroadcastSecs", "uint32"},
                     {3, "stateBroadcastSecs", "uint32"},
                     {4, "sendBell", "bool"},
                     {5, "name", "string"},
                     {6, "monitorPin", "uint32"},
                     {7, "detectionTriggerType", "durazodaze.ModuleConfig.DetectionSensorConfig.TriggerType"},
                     {8, "usePullup", "bool"},
                 });
    // The thresholds are signed, unlike the interval before them. The difference matters for
    // negative values: -80 written as int32 but read as uint32 would come out as 4294967216.
    expectFields(durazodaze::ModuleConfig_PaxcounterConfig::descriptor(), "durazodaze.ModuleConfig.PaxcounterConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "paxcounterUpdateInterval", "uint32"},
                     {3, "wifiThreshold", "int32"},
                     {4, "bleThreshold", "int32"},
                 });
    // The inner braces are the single row and the outer ones the list of rows, so both pairs are
    // needed.
    expectFields(durazodaze::ModuleConfig_StatusMessageConfig::descriptor(),
                 "durazodaze.ModuleConfig.StatusMessageConfig", {{1, "nodeStatus", "string"}});
    // The tags have gaps (4, 6, 8, 9, 11), so a row's place in the list says nothing about its
    // tag. Closing the gaps would change the wire format.
    expectFields(durazodaze::ModuleConfig_TrafficManagementConfig::descriptor(),
                 "durazodaze.ModuleConfig.TrafficManagementConfig",
                 {
                     {4, "positionMinIntervalSecs", "uint32"},
                     {6, "nodeinfoDirectResponseMaxHops", "uint32"},
                     {8, "rateLimitWindowSecs", "uint32"},
                     {9, "rateLimitMaxPackets", "uint32"},
                     {11, "unknownPacketThreshold", "uint32"},
                 });
    // Both types come from another schema file than the section itself; the end of the last test
    // checks which one.
    expectFields(durazodaze::ModuleConfig_TAKConfig::descriptor(), "durazodaze.ModuleConfig.TAKConfig",
                 {
                     {1, "team", "durazodaze.Team"},
                     {2, "role", "durazodaze.MemberRole"},
                 });
    // Shared by the beacon section and its targets. Both enumerations belong to the LoRa section
    // of Config, not to ModuleConfig.
    const char* const preset = "durazodaze.Config.LoRaConfig.ModemPreset";
    const char* const region = "durazodaze.Config.LoRaConfig.RegionCode";
    // Here region is tag 6 and preset is tag 7, the reverse of their order in BroadcastTarget
    // below. Enumerations are plain varints on the wire, so mixing the two up would not fail to
    // parse. Tags 3, 8 to 10 and 12 are not in use.
    expectFields(
        durazodaze::ModuleConfig_MeshBeaconConfig::descriptor(), "durazodaze.ModuleConfig.MeshBeaconConfig",
        {
            {1, "flags", "uint32"},
            {2, "broadcastOfferFrequencySlot", "uint32"},
            {4, "broadcastMessage", "string"},
            {5, "broadcastOfferChannel", "durazodaze.ChannelSettings"},
            {6, "broadcastOfferRegion", region},
            {7, "broadcastOfferPreset", preset},
            {11, "broadcastIntervalSecs", "uint32"},
            {13, "broadcastTargets", "durazodaze.ModuleConfig.MeshBeaconConfig.BroadcastTarget", Label::repeated},
        });
    // A target names its channel by a uint32 index, while the offer above embeds whole
    // ChannelSettings. Tag 3 is skipped, so channelIndex is the third row but tag 4.
    expectFields(durazodaze::ModuleConfig_MeshBeaconConfig_BroadcastTarget::descriptor(),
                 "durazodaze.ModuleConfig.MeshBeaconConfig.BroadcastTarget",
                 {
                     {1, "preset", preset},
                     {2, "region", region},
                     {4, "channelIndex", "uint32"},
                     {5, "frequencySlot", "uint32"},
                 });
}

// Each expected text is a list of NAME=number pairs separated by single spaces, so a new, renamed
// or renumbered value shows up as a difference in the text.
TEST(ModuleConfigSchema, enumValuesInListedOrder) {
    // The compiler joins the adjacent literals without adding anything, so each piece but the last
    // must end with a space. Without it the first break would read BAUD_4800=6BAUD_9600=7.
    expectEnum(durazodaze::ModuleConfig_SerialConfig_Serial_Baud_descriptor(),
               "durazodaze.ModuleConfig.SerialConfig.Serial_Baud",
               "BAUD_DEFAULT=0 BAUD_110=1 BAUD_300=2 BAUD_600=3 BAUD_1200=4 BAUD_2400=5 BAUD_4800=6 "
               "BAUD_9600=7 BAUD_19200=8 BAUD_38400=9 BAUD_57600=10 BAUD_115200=11 BAUD_230400=12 "
               "BAUD_460800=13 BAUD_576000=14 BAUD_921600=15");
    expectEnum(durazodaze::ModuleConfig_SerialConfig_Serial_Mode_descriptor(),
               "durazodaze.ModuleConfig.SerialConfig.Serial_Mode",
               "DEFAULT=0 SIMPLE=1 PROTO=2 TEXTMSG=3 NMEA=4 CALTOPO=5 WS85=6 VE_DIRECT=7 MS_CONFIG=8 "
               "LOG=9 LOGTEXT=10");
    // The order is not numeric: SELECT=10 comes after RIGHT=20, and CANCEL=24 after BACK=27.
    // Sorting the text by number would break the comparison.
    expectEnum(durazodaze::ModuleConfig_CannedMessageConfig_InputEventChar_descriptor(),
               "durazodaze.ModuleConfig.CannedMessageConfig.InputEventChar",
               "NONE=0 UP=17 DOWN=18 LEFT=19 RIGHT=20 SELECT=10 BACK=27 CANCEL=24");
    // The numbers are labels and don't rise or fall with the rate throughout: three 700 variants
    // take 7 to 9, and 450 follows as 10.
    expectEnum(durazodaze::ModuleConfig_AudioConfig_Audio_Baud_descriptor(),
               "durazodaze.ModuleConfig.AudioConfig.Audio_Baud",
               "CODEC2_DEFAULT=0 CODEC2_3200=1 CODEC2_2400=2 CODEC2_1600=3 CODEC2_1400=4 CODEC2_1300=5 "
               "CODEC2_1200=6 CODEC2_700=7 CODEC2_700B=8 CODEC2_700C=9 CODEC2_450=10");
    expectEnum(durazodaze::RemoteHardwarePinType_descriptor(), "durazodaze.RemoteHardwarePinType",
               "UNKNOWN=0 DIGITAL_READ=1 DIGITAL_WRITE=2");
    // The two either-edge values differ only in the active level, low for 4 and high for 5, so
    // swapping them would invert the reported state.
    expectEnum(durazodaze::ModuleConfig_DetectionSensorConfig_TriggerType_descriptor(),
               "durazodaze.ModuleConfig.DetectionSensorConfig.TriggerType",
               "LOGIC_LOW=0 LOGIC_HIGH=1 FALLING_EDGE=2 RISING_EDGE=3 EITHER_EDGE_ACTIVE_LOW=4 "
               "EITHER_EDGE_ACTIVE_HIGH=5");
    // Spelling and letter case count, since the names are compared as the descriptor gives them.
    // The same holds for MemberRole below.
    expectEnum(durazodaze::Team_descriptor(), "durazodaze.Team",
               "Unspecifed_Color=0 White=1 Yellow=2 Orange=3 Magenta=4 Red=5 Maroon=6 Purple=7 "
               "Dark_Blue=8 Blue=9 Cyan=10 Teal=11 Green=12 Dark_Green=13 Brown=14");
    expectEnum(durazodaze::MemberRole_descriptor(), "durazodaze.MemberRole",
               "Unspecifed=0 TeamMember=1 TeamLead=2 HQ=3 Sniper=4 Medic=5 ForwardObserver=6 RTO=7 K9=8");

    // The file of each enum the module sections use.
    EXPECT_EQ(durazodaze::Team_descriptor()->file()->name(), "atak.proto");
    // Full names contain the package but not the file, so moving an enumeration to another schema
    // file of the same package would pass the checks above and is only noticed here.
    EXPECT_EQ(durazodaze::MemberRole_descriptor()->file()->name(), "atak.proto");
    EXPECT_EQ(durazodaze::RemoteHardwarePinType_descriptor()->file()->name(), "module_config.proto");
    EXPECT_EQ(ModuleConfig::descriptor()->file()->name(), "module_config.proto");
}
