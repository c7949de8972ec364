#pragma once

#include "config/choice_entry.h"
#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

#include <optional>

class AdminSettings;
class AppDatabase;

// The radio's LoRa settings (the "lora" section): sixteen values, the regions and modem presets
// offered for the firmware, the bandwidths of a region, the coding rates a preset allows, and the
// check that blocks saving an unusable region or bandwidth.
class LoraSection {
public:
    LoraSection() = delete;

    static QString name() { return QStringLiteral("lora"); }

    static ValuesMap read(const durazodaze::Config_LoRaConfig& lora);
    static FieldShapes fields(const QString& firmware, int hwModel);
    static void adjust(ValuesMap& values);
    static std::optional<QString> check(const ValuesMap& values);
    static durazodaze::Config_LoRaConfig apply(const durazodaze::Config_LoRaConfig& lora, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_LoRaConfig& lora, const ValuesMap& values);

    // 10 (per cent) for the regions with a duty-cycle limit, none for the others.
    static std::optional<int> dutyCycle(qint64 region);
    // The region is one of the table's codes (0 included).
    static bool knownRegion(qint64 region);
    // The table's label of a region, none for a code it lacks.
    static std::optional<QString> regionLabel(qint64 region);
    static std::optional<QString> presetLabel(qint64 preset);

    // `newer`: firmware 2.8 or newer.
    static ChoiceEntries regionChoices(bool newer);
    static ChoiceEntries presetChoices(qint64 region, bool newer);
    static ChoiceEntries bandwidthChoices(qint64 region);
    // `higherAllowed`: rates above a preset's default may be picked.
    static ChoiceEntries codingRateChoices(bool usePreset, qint64 preset, bool higherAllowed);
    // Firmware 2.7.18 or newer lets the coding rate be raised above a preset's default.
    static bool codingOverride(const QString& firmware);
};
