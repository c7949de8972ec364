// Field and enum tables of the device configuration messages, checked against the
// generated descriptions: tag, name, type, label and oneof of every field, every enum value.

#include "core/proto/section_members.h"
#include "core/proto/section_schema_table.h"

using namespace schema_table;
using durazodaze::Config;

namespace {

// Name of the oneof the section rows belong to. Rows that leave out the last values describe a
// single field outside a oneof.
const char* const kPv = "payloadVariant";

}  // namespace

TEST(ConfigSchema, envelopeHoldsTenSectionsInOneOneof) {
    // The order matters beyond this table: a section's place in the list, counted from 0, is also
    // its number in Config_PayloadVariant and AdminMessage_ConfigType. The type of deviceUi is a
    // message of its own at package level, while the other nine are nested in Config.
    expectFields(Config::descriptor(), "durazodaze.Config",
                 {
                     {1, "device", "durazodaze.Config.DeviceConfig", Label::optional, kPv},
                     {2, "position", "durazodaze.Config.PositionConfig", Label::optional, kPv},
                     {3, "power", "durazodaze.Config.PowerConfig", Label::optional, kPv},
                     {4, "network", "durazodaze.Config.NetworkConfig", Label::optional, kPv},
                     {5, "display", "durazodaze.Config.DisplayConfig", Label::optional, kPv},
                     {6, "lora", "durazodaze.Config.LoRaConfig", Label::optional, kPv},
                     {7, "bluetooth", "durazodaze.Config.BluetoothConfig", Label::optional, kPv},
                     {8, "security", "durazodaze.Config.SecurityConfig", Label::optional, kPv},
                     {9, "sessionkey", "durazodaze.Config.SessionkeyConfig", Label::optional, kPv},
                     {10, "deviceUi", "durazodaze.DeviceUIConfig", Label::optional, kPv},
                 });
    // Fatal, because the next line takes the oneof at index 0 and needs it to exist.
    ASSERT_EQ(Config::descriptor()->oneof_decl_count(), 1);
    EXPECT_EQ(Config::descriptor()->oneof_decl(0)->field_count(), 10);
}

TEST(ConfigSchema, sectionFields) {
    // Names are in camel case here, while the generated accessors use underscores: serialEnabled
    // is read with serial_enabled(). Tag 3 is not in use, and unknownFieldsOfASectionSurviveAWrite
    // in the config message tests counts on that. A field whose type is an enum carries the full
    // enum name, and the values behind it are pinned in enumValuesInListedOrder.
    expectFields(durazodaze::Config_DeviceConfig::descriptor(), "durazodaze.Config.DeviceConfig",
                 {
                     {1, "role", "durazodaze.Config.DeviceConfig.Role"},
                     {2, "serialEnabled", "bool"},
                     {4, "buttonGpio", "uint32"},
                     {5, "buzzerGpio", "uint32"},
                     {6, "rebroadcastMode", "durazodaze.Config.DeviceConfig.RebroadcastMode"},
                     {7, "nodeInfoBroadcastSecs", "uint32"},
                     {8, "doubleTapAsButtonPress", "bool"},
                     {9, "isManaged", "bool"},
                     {10, "disableTripleClick", "bool"},
                     {11, "tzdef", "string"},
                     {12, "ledHeartbeatDisabled", "bool"},
                     {13, "buzzerMode", "durazodaze.Config.DeviceConfig.BuzzerMode"},
                 });
    // Tags run from 1 to 13 without a gap. gpsEnabled (tag 4) and gpsMode (tag 13) are separate
    // fields, so setting one leaves the other as it was.
    expectFields(durazodaze::Config_PositionConfig::descriptor(), "durazodaze.Config.PositionConfig",
                 {
                     {1, "positionBroadcastSecs", "uint32"},
                     {2, "positionBroadcastSmartEnabled", "bool"},
                     {3, "fixedPosition", "bool"},
                     {4, "gpsEnabled", "bool"},
                     {5, "gpsUpdateInterval", "uint32"},
                     {6, "gpsAttemptTime", "uint32"},
                     {7, "positionFlags", "uint32"},
                     {8, "rxGpio", "uint32"},
                     {9, "txGpio", "uint32"},
                     {10, "broadcastSmartMinimumDistance", "uint32"},
                     {11, "broadcastSmartMinimumIntervalSecs", "uint32"},
                     {12, "gpsEnGpio", "uint32"},
                     {13, "gpsMode", "durazodaze.Config.PositionConfig.GpsMode"},
                 });
    // Tag 5 is not in use, and the list jumps from 9 to 32. powermonEnables is the only 64-bit
    // field of this section; as a uint32 it would lose the upper half, and 2^32 would read back as
    // 0. Its tag needs a two-byte key, 80 02.
    expectFields(durazodaze::Config_PowerConfig::descriptor(), "durazodaze.Config.PowerConfig",
                 {
                     {1, "isPowerSaving", "bool"},
                     {2, "onBatteryShutdownAfterSecs", "uint32"},
                     {3, "adcMultiplierOverride", "float"},
                     {4, "waitBluetoothSecs", "uint32"},
                     {6, "sdsSecs", "uint32"},
                     {7, "lsSecs", "uint32"},
                     {8, "minWakeSecs", "uint32"},
                     {9, "deviceBatteryInaAddress", "uint32"},
                     {32, "powermonEnables", "uint64"},
                 });
    // Tag 2 is not in use. ipv4Config is a message rather than a scalar, so it has presence as a
    // whole, and its four addresses are checked on their own below.
    expectFields(durazodaze::Config_NetworkConfig::descriptor(), "durazodaze.Config.NetworkConfig",
                 {
                     {1, "wifiEnabled", "bool"},
                     {3, "wifiSsid", "string"},
                     {4, "wifiPsk", "string"},
                     {5, "ntpServer", "string"},
                     {6, "ethEnabled", "bool"},
                     {7, "addressMode", "durazodaze.Config.NetworkConfig.AddressMode"},
                     {8, "ipv4Config", "durazodaze.Config.NetworkConfig.IpV4Config"},
                     {9, "rsyslogServer", "string"},
                     {10, "enabledProtocols", "uint32"},
                     {11, "ipv6Enabled", "bool"},
                 });
    // The type fixed32 always takes four bytes with wire type 5. Changing a row to uint32 would
    // switch the field to a varint with wire type 0, and bytes written under one type would no
    // longer read under the other, although the C++ accessors would look the same.
    expectFields(durazodaze::Config_NetworkConfig_IpV4Config::descriptor(),
                 "durazodaze.Config.NetworkConfig.IpV4Config",
                 {
                     {1, "ip", "fixed32"},
                     {2, "gateway", "fixed32"},
                     {3, "subnet", "fixed32"},
                     {4, "dns", "fixed32"},
                 });
    // Tags run from 1 to 14 without a gap. Of the five enum fields, gpsFormat has a type with a
    // single value, UNUSED, so it carries no choice.
    expectFields(durazodaze::Config_DisplayConfig::descriptor(), "durazodaze.Config.DisplayConfig",
                 {
                     {1, "screenOnSecs", "uint32"},
                     {2, "gpsFormat", "durazodaze.Config.DisplayConfig.DeprecatedGpsCoordinateFormat"},
                     {3, "autoScreenCarouselSecs", "uint32"},
                     {4, "compassNorthTop", "bool"},
                     {5, "flipScreen", "bool"},
                     {6, "units", "durazodaze.Config.DisplayConfig.DisplayUnits"},
                     {7, "oled", "durazodaze.Config.DisplayConfig.OledType"},
                     {8, "displaymode", "durazodaze.Config.DisplayConfig.DisplayMode"},
                     {9, "headingBold", "bool"},
                     {10, "wakeOnTapOrMotion", "bool"},
                     {11, "compassOrientation", "durazodaze.Config.DisplayConfig.CompassOrientation"},
                     {12, "use12hClock", "bool"},
                     {13, "useLongNodeName", "bool"},
                     {14, "enableMessageBubbles", "bool"},
                 });
    // Tags 1 to 15 fit a one-byte key; those from 103 up take two bytes. ignoreIncoming is the
    // only list and has to be packed: the label decides whether its key is BA 06 or B8 06 when
    // written. txPower is the only signed field, and negative values depend on it: as a uint32, -1
    // would read as 4294967295. The two floats take four bytes each.
    expectFields(durazodaze::Config_LoRaConfig::descriptor(), "durazodaze.Config.LoRaConfig",
                 {
                     {1, "usePreset", "bool"},
                     {2, "modemPreset", "durazodaze.Config.LoRaConfig.ModemPreset"},
                     {3, "bandwidth", "uint32"},
                     {4, "spreadFactor", "uint32"},
                     {5, "codingRate", "uint32"},
                     {6, "frequencyOffset", "float"},
                     {7, "region", "durazodaze.Config.LoRaConfig.RegionCode"},
                     {8, "hopLimit", "uint32"},
                     {9, "txEnabled", "bool"},
                     {10, "txPower", "int32"},
                     {11, "channelNum", "uint32"},
                     {12, "overrideDutyCycle", "bool"},
                     {13, "sx126xRxBoostedGain", "bool"},
                     {14, "overrideFrequency", "float"},
                     {15, "paFanDisabled", "bool"},
                     {103, "ignoreIncoming", "uint32", Label::packed},
                     {104, "ignoreMqtt", "bool"},
                     {105, "configOkToMqtt", "bool"},
                     {106, "femLnaMode", "durazodaze.Config.LoRaConfig.FEM_LNA_Mode"},
                     {107, "serialHalOnly", "bool"},
                 });
    // All three tags fit a one-byte key: 08, 10 and 18. The pin is a number, so leading zeros are
    // not part of what is stored: 001234 and 1234 are the same value.
    expectFields(durazodaze::Config_BluetoothConfig::descriptor(), "durazodaze.Config.BluetoothConfig",
                 {
                     {1, "enabled", "bool"},
                     {2, "mode", "durazodaze.Config.BluetoothConfig.PairingMode"},
                     {3, "fixedPin", "uint32"},
                 });
    // adminKey is repeated but not packed, since only numeric types can be packed; each key is
    // written with its own tag and length. Tag 7 is not in use. isManaged and serialEnabled also
    // occur in DeviceConfig under other tags, 9 and 2 there against 4 and 5 here, so code must
    // take care which section it reads.
    expectFields(durazodaze::Config_SecurityConfig::descriptor(), "durazodaze.Config.SecurityConfig",
                 {
                     {1, "publicKey", "bytes"},
                     {2, "privateKey", "bytes"},
                     {3, "adminKey", "bytes", Label::repeated},
                     {4, "isManaged", "bool"},
                     {5, "serialEnabled", "bool"},
                     {6, "debugLogApiEnabled", "bool"},
                     {8, "adminChannelEnabled", "bool"},
                     {9, "packetSignaturePolicy", "durazodaze.Config.SecurityConfig.PacketSignaturePolicy"},
                 });
    // A message without fields still matters: choosing it puts 4A 00 on the wire, which is how the
    // sessionkey section is told from an unset Config.
    expectFields(durazodaze::Config_SessionkeyConfig::descriptor(), "durazodaze.Config.SessionkeyConfig", {});
}

TEST(ConfigSchema, enumValuesInListedOrder) {
    // Each entry is NAME=number, separated by single spaces. The numbers are what travels on the
    // wire, so a renumbered value would change the meaning of stored bytes: 08 02 is the role
    // ROUTER only while ROUTER is 2. Neighbouring string literals are joined, so each piece but
    // the last ends in a space; without it "SENSOR=6" and "TAK=7" would run together.
    expectEnum(durazodaze::Config_DeviceConfig_Role_descriptor(), "durazodaze.Config.DeviceConfig.Role",
               "CLIENT=0 CLIENT_MUTE=1 ROUTER=2 ROUTER_CLIENT=3 REPEATER=4 TRACKER=5 SENSOR=6 "
               "TAK=7 CLIENT_HIDDEN=8 LOST_AND_FOUND=9 TAK_TRACKER=10 ROUTER_LATE=11 CLIENT_BASE=12");
    expectEnum(durazodaze::Config_DeviceConfig_RebroadcastMode_descriptor(),
               "durazodaze.Config.DeviceConfig.RebroadcastMode",
               "ALL=0 ALL_SKIP_DECODING=1 LOCAL_ONLY=2 KNOWN_ONLY=3 NONE=4 CORE_PORTNUMS_ONLY=5");
    // DISABLED is 1 here but 0 in GpsMode and FEM_LNA_Mode, so a number must not be carried from
    // one enum to another by its short name.
    expectEnum(durazodaze::Config_DeviceConfig_BuzzerMode_descriptor(), "durazodaze.Config.DeviceConfig.BuzzerMode",
               "ALL_ENABLED=0 DISABLED=1 NOTIFICATIONS_ONLY=2 SYSTEM_ONLY=3 DIRECT_MSG_ONLY=4");
    expectEnum(durazodaze::Config_PositionConfig_GpsMode_descriptor(), "durazodaze.Config.PositionConfig.GpsMode",
               "DISABLED=0 ENABLED=1 NOT_PRESENT=2");
    expectEnum(durazodaze::Config_NetworkConfig_AddressMode_descriptor(), "durazodaze.Config.NetworkConfig.AddressMode",
               "DHCP=0 STATIC=1");
    // A protobuf enum needs at least one value, and this one has just that.
    expectEnum(durazodaze::Config_DisplayConfig_DeprecatedGpsCoordinateFormat_descriptor(),
               "durazodaze.Config.DisplayConfig.DeprecatedGpsCoordinateFormat", "UNUSED=0");
    expectEnum(durazodaze::Config_DisplayConfig_DisplayUnits_descriptor(),
               "durazodaze.Config.DisplayConfig.DisplayUnits", "METRIC=0 IMPERIAL=1");
    // The two SH1107 variants, 4 and 5, are values of their own beside the plain OLED_SH1107 = 3,
    // so a test for that controller has to consider all three.
    expectEnum(durazodaze::Config_DisplayConfig_OledType_descriptor(), "durazodaze.Config.DisplayConfig.OledType",
               "OLED_AUTO=0 OLED_SSD1306=1 OLED_SH1106=2 OLED_SH1107=3 OLED_SH1107_128_128=4 "
               "OLED_SH1107_ROTATED=5");
    expectEnum(durazodaze::Config_DisplayConfig_DisplayMode_descriptor(), "durazodaze.Config.DisplayConfig.DisplayMode",
               "DEFAULT=0 TWOCOLOR=1 INVERTED=2 COLOR=3");
    // The first four values are quarter turns, number times 90 degrees: 3 is DEGREES_270. Adding 4
    // gives the inverted form of the same angle, so 7 is DEGREES_270_INVERTED.
    expectEnum(durazodaze::Config_DisplayConfig_CompassOrientation_descriptor(),
               "durazodaze.Config.DisplayConfig.CompassOrientation",
               "DEGREES_0=0 DEGREES_90=1 DEGREES_180=2 DEGREES_270=3 DEGREES_0_INVERTED=4 "
               "DEGREES_90_INVERTED=5 DEGREES_180_INVERTED=6 DEGREES_270_INVERTED=7");
    // MEDIUM_TURBO = 16 is the highest number, and the channel name tests use 17 as one the
    // enumeration lacks. A new preset therefore touches this list, the count in statedEnumCounts,
    // the display name table and that choice of 17.
    expectEnum(durazodaze::Config_LoRaConfig_ModemPreset_descriptor(), "durazodaze.Config.LoRaConfig.ModemPreset",
               "LONG_FAST=0 LONG_SLOW=1 VERY_LONG_SLOW=2 MEDIUM_SLOW=3 MEDIUM_FAST=4 SHORT_SLOW=5 "
               "SHORT_FAST=6 LONG_MODERATE=7 SHORT_TURBO=8 LONG_TURBO=9 LITE_FAST=10 LITE_SLOW=11 "
               "NARROW_FAST=12 NARROW_SLOW=13 TINY_FAST=14 TINY_SLOW=15 MEDIUM_TURBO=16");
    // Numbers do not follow the region groups: ITU1_2M is 27, ITU3_2M is 33 and ITU2_125CM is 37.
    // Code should compare single values and not rely on a range. The number after the last, 38,
    // serves as the unlisted region in the config message tests.
    expectEnum(durazodaze::Config_LoRaConfig_RegionCode_descriptor(), "durazodaze.Config.LoRaConfig.RegionCode",
               "UNSET=0 US=1 EU_433=2 EU_868=3 CN=4 JP=5 ANZ=6 KR=7 TW=8 RU=9 IN=10 NZ_865=11 "
               "TH=12 LORA_24=13 UA_433=14 UA_868=15 MY_433=16 MY_919=17 SG_923=18 PH_433=19 "
               "PH_868=20 PH_915=21 ANZ_433=22 KZ_433=23 KZ_863=24 NP_865=25 BR_902=26 ITU1_2M=27 "
               "ITU2_2M=28 EU_866=29 EU_874=30 EU_917=31 EU_N_868=32 ITU3_2M=33 ITU1_70CM=34 "
               "ITU2_70CM=35 ITU3_70CM=36 ITU2_125CM=37");
    // Names and numbers equal those of GpsMode, but the types are distinct, so the generated C++
    // names differ by their enclosing prefix.
    expectEnum(durazodaze::Config_LoRaConfig_FEM_LNA_Mode_descriptor(), "durazodaze.Config.LoRaConfig.FEM_LNA_Mode",
               "DISABLED=0 ENABLED=1 NOT_PRESENT=2");
    expectEnum(durazodaze::Config_BluetoothConfig_PairingMode_descriptor(),
               "durazodaze.Config.BluetoothConfig.PairingMode", "RANDOM_PIN=0 FIXED_PIN=1 NO_PIN=2");
    // Here the prefix is part of each value's own name in the schema, so it has to appear in the
    // text, unlike the short names of the other enums.
    expectEnum(durazodaze::Config_SecurityConfig_PacketSignaturePolicy_descriptor(),
               "durazodaze.Config.SecurityConfig.PacketSignaturePolicy",
               "PACKET_SIGNATURE_POLICY_COMPATIBLE=0 PACKET_SIGNATURE_POLICY_BALANCED=1 "
               "PACKET_SIGNATURE_POLICY_STRICT=2");
}

TEST(ConfigSchema, statedEnumCounts) {
    // Both lists start at 0 without gaps, so the count is the highest number plus one: 37 gives
    // 38, and 16 gives 17. The counts are written out apart from the lists above, so a new value
    // has to be entered in both places.
    EXPECT_EQ(durazodaze::Config_LoRaConfig_RegionCode_descriptor()->value_count(), 38);
    EXPECT_EQ(durazodaze::Config_LoRaConfig_ModemPreset_descriptor()->value_count(), 17);
}
