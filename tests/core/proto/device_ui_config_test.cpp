// The device UI configuration messages: their field and enum tables, and that the client
// carries them through parse and write without loss.

#include "core/proto/section_members.h"
#include "core/proto/section_schema_table.h"

using namespace schema_table;
using durazodaze::DeviceUIConfig;

// Compares the compiled descriptors with field and enum tables written out by hand, so that a
// renumbered, renamed or retyped entry shows up as a mismatch. The message tests work from bytes
// instead: hex text is parsed, read through the generated accessors and encoded again, and the
// result has to equal the input. Two properties matter there: a field that was set is told apart
// from one that was not, and numbers the schema does not list survive the trip.
TEST(DeviceUiConfigSchema, fields) {
    expectFields(DeviceUIConfig::descriptor(), "durazodaze.DeviceUIConfig",
                 {
                     {1, "version", "uint32"},
                     {2, "screenBrightness", "uint32"},
                     {3, "screenTimeout", "uint32"},
                     {4, "screenLock", "bool"},
                     {5, "settingsLock", "bool"},
                     {6, "pinCode", "uint32"},
                     {7, "theme", "durazodaze.Theme"},
                     {8, "alertEnabled", "bool"},
                     {9, "bannerEnabled", "bool"},
                     {10, "ringToneId", "uint32"},
                     {11, "language", "durazodaze.Language"},
                     {12, "nodeFilter", "durazodaze.NodeFilter"},
                     {13, "nodeHighlight", "durazodaze.NodeHighlight"},
                     {14, "calibrationData", "bytes"},
                     {15, "mapData", "durazodaze.Map"},
                     {16, "compassMode", "durazodaze.CompassMode"},
                     {17, "screenRgbColor", "uint32"},
                     {18, "isClockfaceAnalog", "bool"},
                     {19, "gpsFormat", "durazodaze.DeviceUIConfig.GpsCoordinateFormat"},
                 });
    expectFields(durazodaze::NodeFilter::descriptor(), "durazodaze.NodeFilter",
                 {
                     {1, "unknownSwitch", "bool"},
                     {2, "offlineSwitch", "bool"},
                     {3, "publicKeySwitch", "bool"},
                     {4, "hopsAway", "int32"},
                     {5, "positionSwitch", "bool"},
                     {6, "nodeName", "string"},
                     {7, "channel", "int32"},
                 });
    expectFields(durazodaze::NodeHighlight::descriptor(), "durazodaze.NodeHighlight",
                 {
                     {1, "chatSwitch", "bool"},
                     {2, "positionSwitch", "bool"},
                     {3, "telemetrySwitch", "bool"},
                     {4, "iaqSwitch", "bool"},
                     {5, "nodeName", "string"},
                 });
    expectFields(durazodaze::GeoPoint::descriptor(), "durazodaze.GeoPoint",
                 {
                     {1, "zoom", "int32"},
                     {2, "latitude", "int32"},
                     {3, "longitude", "int32"},
                 });
    expectFields(durazodaze::Map::descriptor(), "durazodaze.Map",
                 {
                     {1, "home", "durazodaze.GeoPoint"},
                     {2, "style", "string"},
                     {3, "followGps", "bool"},
                 });
}

TEST(DeviceUiConfigSchema, enums) {
    expectEnum(durazodaze::Theme_descriptor(), "durazodaze.Theme", "DARK=0 LIGHT=1 RED=2");
    expectEnum(durazodaze::Language_descriptor(), "durazodaze.Language",
               "ENGLISH=0 FRENCH=1 GERMAN=2 ITALIAN=3 PORTUGUESE=4 SPANISH=5 SWEDISH=6 FINNISH=7 "
               "POLISH=8 TURKISH=9 SERBIAN=10 RUSSIAN=11 DUTCH=12 GREEK=13 NORWEGIAN=14 "
               "SLOVENIAN=15 UKRAINIAN=16 BULGARIAN=17 CZECH=18 DANISH=19 HUNGARIAN=20 "
               "AZERBAIJANI=21 SIMPLIFIED_CHINESE=30 TRADITIONAL_CHINESE=31");
    expectEnum(durazodaze::CompassMode_descriptor(), "durazodaze.CompassMode",
               "DYNAMIC=0 FIXED_RING=1 FREEZE_HEADING=2");
    // The enum is nested in the message, so its C++ name joins the two with an underscore while
    // its schema name joins them with a dot.
    expectEnum(durazodaze::DeviceUIConfig_GpsCoordinateFormat_descriptor(),
               "durazodaze.DeviceUIConfig.GpsCoordinateFormat", "DEC=0 DMS=1 UTM=2 MGRS=3 OLC=4 OSGR=5 MLS=6");

    // 0 to 21 gives 22 values, and 30 and 31 make 24. Together with the loop below this pins the
    // gap in the numbering.
    EXPECT_EQ(durazodaze::Language_descriptor()->value_count(), 24);
    for (int number = 22; number <= 29; ++number) EXPECT_FALSE(durazodaze::Language_IsValid(number)) << number;
}

// Key byte 58 is tag 11 with a varint value (11 * 8 + 0 = 88 = 0x58), so the second byte of each
// case is the language number itself.
TEST(DeviceUiConfigMessages, languageNumbers) {
    struct Case {
        const char* wire;
        durazodaze::Language reads;
        bool has;
    };
    const Case cases[] = {
        {"58 19", durazodaze::ENGLISH, false},             // 25 is not listed
        {"58 16", durazodaze::ENGLISH, false},             // nor is 22
        {"58 1E", durazodaze::SIMPLIFIED_CHINESE, true},   // 30
        {"58 1F", durazodaze::TRADITIONAL_CHINESE, true},  // 31
        {"58 0B", durazodaze::RUSSIAN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        DeviceUIConfig ui;
        ASSERT_TRUE(ui.ParseFromString(bytes(c.wire)));
        EXPECT_EQ(ui.language(), c.reads);
        // An unlisted number leaves the field unset, so the getter above falls back to the
        // default, ENGLISH. The presence flag is what tells 25 apart from a real ENGLISH on the
        // wire.
        EXPECT_EQ(ui.has_language(), c.has);
        // Bytes 58 19 come back although has_language() is false, because the parser puts the
        // number among the unknown fields and the writer emits those as well.
        EXPECT_EQ(encode(ui), c.wire);
    }
}

TEST(DeviceUiConfigMessages, carriedInsideConfigWithoutLoss) {
    // Config { deviceUi { version: 1, nodeFilter { hopsAway: -1, tag 9: 5 },
    //                     mapData { home { zoom: 3 } }, language: 25, tag 100: 7 } }
    // Kept numbers are written after the listed fields, so they come last here too.
    const std::string inner =
        "08 01 "
        "62 0D 20 FF FF FF FF FF FF FF FF FF 01 48 05 "
        "7A 04 0A 02 08 03 "
        "58 19 A0 06 07";
    // 52 is tag 10, length-delimited (10 * 8 + 2 = 82). 1C is the inner length: 2 bytes of
    // version, 15 of nodeFilter, 6 of mapData, 2 of language and 3 of tag 100 make 28.
    const std::string wire = "52 1C " + inner;
    // Guards the hand-written length, so that an edit to the inner bytes fails here and not as a
    // puzzling parse error.
    ASSERT_EQ(bytes(inner).size(), 0x1Cu);

    durazodaze::Config config;
    ASSERT_TRUE(config.ParseFromString(bytes(wire)));
    EXPECT_EQ(payloadVariant(config), Config_PayloadVariant::deviceUi);
    EXPECT_EQ(variantName(payloadVariant(config)), QStringLiteral("deviceUi"));
    EXPECT_EQ(config.device_ui().version(), 1u);
    // A negative int32 is sign-extended to 64 bits before it is written, hence the ten bytes FF
    // ... 01 after key 20.
    EXPECT_EQ(config.device_ui().node_filter().hops_away(), -1);
    EXPECT_EQ(config.device_ui().map_data().home().zoom(), 3);
    EXPECT_EQ(encode(config), hex(bytes(wire)));

    // Unknown fields belong to the message, so the copy has to bring them along at both levels:
    // tag 9 inside nodeFilter, and language 25 and tag 100 beside it.
    durazodaze::Config copy(config);
    EXPECT_EQ(encode(copy), hex(bytes(wire)));
}

TEST(DeviceUiConfigMessages, setButZeroFieldsAreKept) {
    DeviceUIConfig ui;
    ui.mutable_node_filter()->set_hops_away(0);
    ui.set_screen_lock(false);
    // Fields are written by tag and not in the order of the calls: screenLock (tag 4, key 20)
    // precedes nodeFilter (tag 12, key 62). The second 20 00 is hopsAway, which is also tag 4 but
    // inside the nested message.
    EXPECT_EQ(encode(ui), "20 00 62 02 20 00");
    DeviceUIConfig back;
    ASSERT_TRUE(back.ParseFromString(bytes("20 00 62 02 20 00")));
    EXPECT_TRUE(back.has_screen_lock());
    EXPECT_TRUE(back.node_filter().has_hops_away());
    // An untouched neighbour in the same nested message stays unset, so a zero that was sent can
    // be told from a value that was not.
    EXPECT_FALSE(back.node_filter().has_channel());
    EXPECT_FALSE(back.has_node_highlight());
}
