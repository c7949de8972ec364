// Request types of admin get requests against the sections of Config and ModuleConfig.

#include <gtest/gtest.h>

#include "core/proto/config_types.h"
#include "core/proto/enum_values.h"

using namespace durazodaze;

// The fixed pairs here catch a mapping that is consistent with itself but shifted, which a round
// trip alone would pass.
TEST(AdminConfigTypes, sectionCarriedMapsToItsRequestType) {
    Config lora;
    // Calling the mutable accessor is enough to select the section: it creates an empty one in the
    // oneof, and no field has to be set.
    lora.mutable_lora();
    EXPECT_EQ(configTypeOf(lora), AdminMessage_ConfigType_LORA_CONFIG);

    Config deviceUi;
    deviceUi.mutable_device_ui();
    EXPECT_EQ(configTypeOf(deviceUi), AdminMessage_ConfigType_DEVICEUI_CONFIG);

    ModuleConfig beacon;
    beacon.mutable_mesh_beacon();
    EXPECT_EQ(moduleConfigTypeOf(beacon), AdminMessage_ModuleConfigType_MESHBEACON_CONFIG);

    ModuleConfig status;
    status.mutable_statusmessage();
    EXPECT_EQ(moduleConfigTypeOf(status), AdminMessage_ModuleConfigType_STATUSMESSAGE_CONFIG);

    // With no section selected there is no type to ask for, so callers must handle an empty
    // optional.
    EXPECT_EQ(configTypeOf(Config()), std::nullopt);
    EXPECT_EQ(moduleConfigTypeOf(ModuleConfig()), std::nullopt);
}

TEST(AdminConfigTypes, everyTypeNamesTheSectionAtItsPosition) {
    // Each request type, turned into its section and back, gives itself; the section's name is
    // the type's name without "_CONFIG", as far as the names line up.
    for (const auto type : enumValues<AdminMessage_ConfigType>()) {
        const auto section = configSectionOf(type);
        // A fatal check: a type without a section ends the whole test, so the ModuleConfig loop
        // below would not run either.
        ASSERT_NE(section, Config_PayloadVariant::notSet) << enumName(type).toStdString();
        // Both enums count from 0 in the same order, one below the wire tag: lora has tag 6 and
        // position 5.
        EXPECT_EQ(static_cast<int>(section), static_cast<int>(type));
        EXPECT_EQ(configTypeOf(section), type);
        // For example, "deviceUi" becomes "DEVICEUI" and then "DEVICEUI_CONFIG".
        EXPECT_EQ(variantName(section).toUpper() + QStringLiteral("_CONFIG"), enumName(type));
    }
    for (const auto type : enumValues<AdminMessage_ModuleConfigType>()) {
        const auto section = moduleConfigSectionOf(type);
        ASSERT_NE(section, ModuleConfig_PayloadVariant::notSet) << enumName(type).toStdString();
        // Names are not compared in this loop because some are shortened: externalNotification
        // belongs to EXTNOTIF_CONFIG. The table in moduleTypesNameTheirSections covers such pairs.
        EXPECT_EQ(static_cast<int>(section), static_cast<int>(type));
        EXPECT_EQ(moduleConfigTypeOf(section), type);
    }
    EXPECT_EQ(configTypeOf(Config_PayloadVariant::notSet), std::nullopt);
    EXPECT_EQ(moduleConfigTypeOf(ModuleConfig_PayloadVariant::notSet), std::nullopt);
}

TEST(AdminConfigTypes, moduleTypesNameTheirSections) {
    struct Case {
        AdminMessage_ModuleConfigType type;
        const char* section;
    };
    const Case cases[] = {
        {AdminMessage_ModuleConfigType_MQTT_CONFIG, "mqtt"},
        {AdminMessage_ModuleConfigType_EXTNOTIF_CONFIG, "externalNotification"},
        {AdminMessage_ModuleConfigType_CANNEDMSG_CONFIG, "cannedMessage"},
        {AdminMessage_ModuleConfigType_STATUSMESSAGE_CONFIG, "statusmessage"},
        {AdminMessage_ModuleConfigType_TAK_CONFIG, "tak"},
        {AdminMessage_ModuleConfigType_MESHBEACON_CONFIG, "meshBeacon"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variantName(moduleConfigSectionOf(c.type)), QString::fromLatin1(c.section));
    }
}
