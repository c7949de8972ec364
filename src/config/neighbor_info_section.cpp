/*
 * Maps the three neighbour-info settings between the radio's message and the form's values through
 * one table. read() passes the stored values on unchanged, fields() describes how to show them,
 * and apply() writes edited values into a copy of the message. save() runs apply() itself, so
 * callers hand it the received message and the map.
 */
#include "config/neighbor_info_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

constexpr MappedFields _neighborInfoFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"updateInterval", "update_interval", MappedField::Kind::integer},
    {"transmitOverLora", "transmit_over_lora", MappedField::Kind::boolean},
};

}  // namespace

// Substitutes nothing: an interval of 0 stays 0 in the map, and fields() deals with how it is
// shown. Replacing it here would make an unedited save change the message.
ValuesMap NeighborInfoSection::read(const durazodaze::ModuleConfig_NeighborInfoConfig& section) {
    return messagefield::readAll(section, _neighborInfoFields);
}

FieldShapes NeighborInfoSection::fields() {
    // Shared by the interval and the LoRa switch, so both disappear while the module is off.
    const auto on = sectionshapes::whileOn(QStringLiteral("enabled"));
    // The list feeds both the plain options and the rule for an unset value. 14400 must remain in
    // it, because that is the entry an interval of 0 is shown on.
    const QList<qint64> seconds{14400, 18000, 21600, 43200, 64800, 86400, 129600, 172800, 259200};
    FieldShapes shapes;
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("enabled"),
         .label = QStringLiteral("Информация о соседях включена"),
         .help = QStringLiteral("Enable neighbor info broadcasting. Periodically sends information about "
                                "directly-heard neighbors to help visualize mesh topology."),
         .group = QStringLiteral("Параметры")});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("updateInterval"),
         .label = QStringLiteral("Интервал обновления"),
         .help = QStringLiteral("How often to broadcast neighbor info."),
         .group = QStringLiteral("Настройки"),
         .visibleWhen = on},
        {.options = Intervals::choices(seconds),
         .choicesFor = sectionshapes::unsetShownAs(QStringLiteral("updateInterval"), seconds, 14400),
         .labelFor = &Intervals::label});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("transmitOverLora"),
         .label = QStringLiteral("Передать через LoRa"),
         .help = QStringLiteral("Whether to transmit neighbor info over LoRa in addition to MQTT and PhoneAPI. Not "
                                "available on channels with default key and name."),
         .group = QStringLiteral("Настройки"),
         .visibleWhen = on});
    return shapes;
}

durazodaze::ModuleConfig_NeighborInfoConfig NeighborInfoSection::apply(
    const durazodaze::ModuleConfig_NeighborInfoConfig& section, const ValuesMap& values) {
    // A copy of the received message, so a key that is missing from the map leaves its field as
    // the radio sent it.
    durazodaze::ModuleConfig_NeighborInfoConfig copy = section;
    messagefield::writeAll(copy, values, _neighborInfoFields);
    return copy;
}

QFuture<bool> NeighborInfoSection::save(const AdminSettings& admin, AppDatabase& database,
                                        const durazodaze::ModuleConfig_NeighborInfoConfig& section,
                                        const ValuesMap& values) {
    // Filled with this one module, so the save carries no other module's settings.
    durazodaze::ModuleConfig config;
    *config.mutable_neighbor_info() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
