/*
 * Derives the names under which channels are shown and keyed. A LoRa configuration yields either a
 * fixed word or a preset name; presets come from a table, and one missing there goes through
 * enumName and pascalCaseName. The functions keep no state, so equal input gives equal text each
 * time.
 */
#include "core/proto/channel_names.h"

#include <QStringList>

#include "core/proto/enum_values.h"

namespace {

using Preset = durazodaze::Config_LoRaConfig_ModemPreset;

// Short names the radios show; not every one follows the enumeration name.
QString _presetDisplayName(Preset preset) {
    // The table is needed where the spelling departs from the rule: LONG_MODERATE would come out
    // of pascalCaseName as LongModerate, not LongMod, and VERY_LONG_SLOW as VeryLongSlow, not
    // VLongSlow.
    switch (preset) {
        case durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST:
            return QStringLiteral("LongFast");
        case durazodaze::Config_LoRaConfig_ModemPreset_LONG_SLOW:
            return QStringLiteral("LongSlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_VERY_LONG_SLOW:
            return QStringLiteral("VLongSlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_SLOW:
            return QStringLiteral("MediumSlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_FAST:
            return QStringLiteral("MediumFast");
        case durazodaze::Config_LoRaConfig_ModemPreset_SHORT_SLOW:
            return QStringLiteral("ShortSlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_SHORT_FAST:
            return QStringLiteral("ShortFast");
        case durazodaze::Config_LoRaConfig_ModemPreset_LONG_MODERATE:
            return QStringLiteral("LongMod");
        case durazodaze::Config_LoRaConfig_ModemPreset_SHORT_TURBO:
            return QStringLiteral("ShortTurbo");
        case durazodaze::Config_LoRaConfig_ModemPreset_LONG_TURBO:
            return QStringLiteral("LongTurbo");
        case durazodaze::Config_LoRaConfig_ModemPreset_LITE_FAST:
            return QStringLiteral("LiteFast");
        case durazodaze::Config_LoRaConfig_ModemPreset_LITE_SLOW:
            return QStringLiteral("LiteSlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_NARROW_FAST:
            return QStringLiteral("NarrowFast");
        case durazodaze::Config_LoRaConfig_ModemPreset_NARROW_SLOW:
            return QStringLiteral("NarrowSlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_TINY_FAST:
            return QStringLiteral("TinyFast");
        case durazodaze::Config_LoRaConfig_ModemPreset_TINY_SLOW:
            return QStringLiteral("TinySlow");
        case durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_TURBO:
            return QStringLiteral("MediumTurbo");
        // A number the enumeration does not list has an empty enumName, so the result is then
        // empty too.
        default:
            // A preset added to the schema later is named after its enumeration name.
            return pascalCaseName(enumName(preset));
    }
}

}  // namespace

QString modemPresetName(const durazodaze::Config_LoRaConfig& lora) {
    // The flag is tested first because modem_preset() returns a value even when no preset is in
    // use.
    if (!lora.use_preset()) {
        return QStringLiteral("Custom");
    }
    return _presetDisplayName(lora.modem_preset());
}

QString pascalCaseName(const QString& enumName) {
    const QStringList words = enumName.toLower().split(QLatin1Char('_'));
    QString result;
    for (const QString& word : words) {
        // Leading, trailing or doubled underscores, and an empty name, produce empty words here,
        // which add nothing.
        if (word.isEmpty()) {
            continue;
        }
        result += word.left(1).toUpper() + word.mid(1);
    }
    return result;
}

// Names that differ only in case share one key: "LongFast" and "LONGFAST" both give "longfast".
QString channelKey(const QString& channelName) { return channelName.toLower(); }
