// Modem preset display names, the word rule behind them, and channel chat keys.

#include <gtest/gtest.h>

#include "core/proto/channel_names.h"
#include "core/proto/enum_values.h"
#include "core/proto/wire.h"
#include "wire_bytes.h"

using namespace protocol_test;
using durazodaze::Config_LoRaConfig;
using Preset = durazodaze::Config_LoRaConfig_ModemPreset;

namespace {

// Both fields are needed: with use_preset left unset, modemPresetName answers "Custom" whatever
// the preset is.
Config_LoRaConfig _preset(Preset preset) {
    Config_LoRaConfig lora;
    lora.set_use_preset(true);
    lora.set_modem_preset(preset);
    return lora;
}

}  // namespace

TEST(ChannelNames, everyPresetHasItsDisplayName) {
    // Rows hold plain numbers, so a renumbered preset fails here even if its name stays the same.
    struct Case {
        int number;
        const char* name;
    };
    const Case cases[] = {
        {0, "LongFast"},  {1, "LongSlow"},     {2, "VLongSlow"},   {3, "MediumSlow"},  {4, "MediumFast"},
        {5, "ShortSlow"}, {6, "ShortFast"},    {7, "LongMod"},     {8, "ShortTurbo"},  {9, "LongTurbo"},
        {10, "LiteFast"}, {11, "LiteSlow"},    {12, "NarrowFast"}, {13, "NarrowSlow"}, {14, "TinyFast"},
        {15, "TinySlow"}, {16, "MediumTurbo"},
    };
    // Ties the table to the enumeration: a new preset fails here until it gets a row with its
    // display name.
    ASSERT_EQ(enumValues<Preset>().size(), std::size(cases));
    for (const auto& c : cases) {
        const auto preset = valueOf<Preset>(c.number);
        // Stops before the optional is dereferenced, which would be undefined for a number without
        // a preset.
        ASSERT_TRUE(preset.has_value()) << c.number;
        // Some display names are shorter than the word rule gives: VERY_LONG_SLOW shows as
        // "VLongSlow", not "VeryLongSlow", and LONG_MODERATE as "LongMod".
        EXPECT_EQ(modemPresetName(_preset(*preset)), QString::fromLatin1(c.name)) << c.number;
    }
}

TEST(ChannelNames, customUnlessPresetIsUsed) {
    Config_LoRaConfig unset;
    unset.set_modem_preset(durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_FAST);
    // An unset use_preset reads as false, so the stored MEDIUM_FAST has no effect on the name.
    EXPECT_EQ(modemPresetName(unset), QStringLiteral("Custom"));

    Config_LoRaConfig off = unset;
    off.set_use_preset(false);
    EXPECT_EQ(modemPresetName(off), QStringLiteral("Custom"));

    // With the preset itself unset the default LONG_FAST applies.
    Config_LoRaConfig onWithoutPreset;
    onWithoutPreset.set_use_preset(true);
    EXPECT_EQ(modemPresetName(onWithoutPreset), QStringLiteral("LongFast"));
}

TEST(ChannelNames, unlistedPresetNumberReadsAsTheDefault) {
    // use_preset (tag 1) true and modem_preset (tag 2) 17, a number the enumeration lacks.
    const auto lora = fromBuffer<Config_LoRaConfig>(bytesOf("08 01 10 11"));
    // Hex 11 is 17, one past MEDIUM_TURBO = 16. The parser does not store it in the field, so the
    // getter falls back to the default.
    EXPECT_EQ(lora.modem_preset(), durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    EXPECT_EQ(modemPresetName(lora), QStringLiteral("LongFast"));
}

TEST(ChannelNames, pascalCaseJoinsCapitalisedWords) {
    struct Case {
        const char* name;
        const char* words;
    };
    const Case cases[] = {
        {"LONG_FAST", "LongFast"},
        {"LONG_MODERATE", "LongModerate"},
        {"VERY_LONG_SLOW", "VeryLongSlow"},
        {"A__B", "AB"},
        {"_CLIENT_", "Client"},
        {"ROUTER", "Router"},
        {"", ""},
        {"TBEAM_V0P7", "TbeamV0p7"},
    };
    for (const auto& c : cases) {
        // Empty words vanish, so doubled, leading and trailing underscores leave no trace. Only an
        // underscore starts a new word: in "V0P7" the P after the digit becomes small.
        EXPECT_EQ(pascalCaseName(QString::fromLatin1(c.name)), QString::fromLatin1(c.words)) << c.name;
    }
}

TEST(ChannelNames, channelKeyIsTheNameInLowerCase) {
    EXPECT_EQ(channelKey(QStringLiteral("LongFast")), QStringLiteral("longfast"));
    // Lower-casing has to cover letters beyond ASCII, and the space stays in the key.
    EXPECT_EQ(channelKey(QStringLiteral("Мой Канал")), QStringLiteral("мой канал"));
    EXPECT_EQ(channelKey(QString()), QString());
}
