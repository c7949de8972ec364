/*
 * Maps the people counter's module settings to editable values and back. One table of mapped
 * fields drives both read and apply, while fields describes how the same keys are shown, so a key
 * has to be spelled alike in all of them. The flow is read, editing under the shapes, then save,
 * which builds the new section with apply and hands it to saveModuleConfig.
 */
#include "config/pax_counter_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

constexpr MappedFields _paxCounterFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"paxcounterUpdateInterval", "paxcounter_update_interval", MappedField::Kind::integer},
    {"wifiThreshold", "wifi_threshold", MappedField::Kind::integer},
    {"bleThreshold", "ble_threshold", MappedField::Kind::integer},
};

// Lies inside the -120 to -1 range of the threshold fields, which 0 does not, so an unset
// threshold still has a value the field can show.
constexpr qint64 _unsetThreshold = -80;

}  // namespace

ValuesMap PaxCounterSection::read(const durazodaze::ModuleConfig_PaxcounterConfig& section) {
    ValuesMap values = messagefield::readAll(section, _paxCounterFields);
    // Changes the values alone and leaves the section as it was. apply has no step back to 0, so a
    // threshold read as -80 and passed on to it is written as -80; a stored -65 goes through
    // unchanged.
    for (const QString& key : {QStringLiteral("wifiThreshold"), QStringLiteral("bleThreshold")}) {
        if (intIn(values, key) == 0) values.insert(key, _unsetThreshold);
    }
    return values;
}

FieldShapes PaxCounterSection::fields() {
    const auto on = sectionshapes::whileOn(QStringLiteral("enabled"));
    const QList<qint64> seconds{900,   1800,  3600,  7200,  10800,  14400,  18000,
                                21600, 43200, 64800, 86400, 129600, 172800, 259200};
    const auto threshold = [&on](const char* key, const char* label, const char* help) {
        return IntFieldShape::make({.key = QString::fromLatin1(key),
                                    .label = QString::fromUtf8(label),
                                    .help = QString::fromUtf8(help),
                                    .visibleWhen = on},
                                   -120, -1, QStringLiteral("dBm"));
    };
    FieldShapes shapes;
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("enabled"),
         .label = QStringLiteral("PAX Counter Enabled"),
         .help = QStringLiteral("При включении модуль прохожих подсчитывает количество людей, проходящих мимо, "
                                "используя Wi-Fi и Bluetooth. Для работы счетчика количества человек как Wi-Fi, так и "
                                "Bluetooth должны быть отключены.")});
    // The entries run from 900 seconds (a quarter of an hour) to 259200 (three days). 0 is not
    // among them, so choicesFor handles an unset interval, with 3600 as the entry it is shown on.
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("paxcounterUpdateInterval"),
         .label = QStringLiteral("Интервал обновления"),
         .help = QStringLiteral("How often we can send a message to the mesh when people are detected."),
         .visibleWhen = on},
        {.options = Intervals::choices(seconds),
         .choicesFor = sectionshapes::unsetShownAs(QStringLiteral("paxcounterUpdateInterval"), seconds, 3600),
         .labelFor = &Intervals::label});
    shapes << threshold("wifiThreshold", "WiFi Threshold", "RSSI threshold for counting WiFi devices.");
    shapes << threshold("bleThreshold", "BLE Threshold", "RSSI threshold for counting BLE devices.");
    return shapes;
}

durazodaze::ModuleConfig_PaxcounterConfig PaxCounterSection::apply(
    const durazodaze::ModuleConfig_PaxcounterConfig& section, const ValuesMap& values) {
    // Starting from a copy keeps the module's settings that the table does not name.
    durazodaze::ModuleConfig_PaxcounterConfig copy = section;
    messagefield::writeAll(copy, values, _paxCounterFields);
    return copy;
}

QFuture<bool> PaxCounterSection::save(const AdminSettings& admin, AppDatabase& database,
                                      const durazodaze::ModuleConfig_PaxcounterConfig& section,
                                      const ValuesMap& values) {
    durazodaze::ModuleConfig config;
    *config.mutable_paxcounter() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
