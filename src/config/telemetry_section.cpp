/*
 * Maps the telemetry settings of a radio to a page with four groups: device, environment, air
 * quality and power. read fills the value map through a field table, fields builds the inputs, and
 * apply writes the map back through the same table into a copy of the stored message before save
 * passes it on. The firmware version shapes only the page: it decides whether the device group has
 * a switch, while reading and writing cover the same fields for every version.
 */
#include "config/telemetry_section.h"

#include "config/admin_settings.h"
#include "config/choice_field_shape.h"
#include "config/firmware_version.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// The first name is the page key used by the shapes and their predicates, the second the field of
// the message. A key misspelled on one side would leave its input without a stored value.
// deviceTelemetryEnabled stays in the table even when the page shows no switch for it.
constexpr MappedFields _telemetryFields{
    {"deviceTelemetryEnabled", "device_telemetry_enabled", MappedField::Kind::boolean},
    {"deviceUpdateInterval", "device_update_interval", MappedField::Kind::integer},
    {"environmentMeasurementEnabled", "environment_measurement_enabled", MappedField::Kind::boolean},
    {"environmentUpdateInterval", "environment_update_interval", MappedField::Kind::integer},
    {"environmentScreenEnabled", "environment_screen_enabled", MappedField::Kind::boolean},
    {"environmentDisplayFahrenheit", "environment_display_fahrenheit", MappedField::Kind::boolean},
    {"airQualityEnabled", "air_quality_enabled", MappedField::Kind::boolean},
    {"airQualityInterval", "air_quality_interval", MappedField::Kind::integer},
    {"powerMeasurementEnabled", "power_measurement_enabled", MappedField::Kind::boolean},
    {"powerUpdateInterval", "power_update_interval", MappedField::Kind::integer},
    {"powerScreenEnabled", "power_screen_enabled", MappedField::Kind::boolean},
};

// Builds one update interval input, so that the four metrics offer the same choices. The list runs
// from 0 over 1800 (half an hour in seconds) to 259200 (72 hours) and ends with Intervals::never.
// An empty predicate for shown means the input depends on no switch.
FieldShapePtr _interval(const char* key, const char* label, const QString& group, const char* help,
                        FieldBase::Predicate shown) {
    return sectionshapes::intervals({.key = QString::fromLatin1(key),
                                     .label = QString::fromUtf8(label),
                                     .help = QString::fromUtf8(help),
                                     .group = group,
                                     .visibleWhen = std::move(shown)},
                                    {0, 1800, 3600, 7200, 10800, 14400, 18000, 21600, 43200, 64800, 86400, 129600,
                                     172800, 259200, Intervals::never});
}

}  // namespace

// The leading 2 of the version is not passed: 7 and 13 stand for 2.7.13.
bool TelemetrySection::hasDeviceToggle(const QString& firmware) { return firmwareAtLeast(firmware, 7, 13); }

ValuesMap TelemetrySection::read(const durazodaze::ModuleConfig_TelemetryConfig& section) {
    return messagefield::readAll(section, _telemetryFields);
}

FieldShapes TelemetrySection::fields(const QString& firmware) {
    const bool toggle = hasDeviceToggle(firmware);
    const QString device = QStringLiteral("Параметры устройства");
    const QString environment = QStringLiteral("Параметры датчика окружения");
    const QString air = QStringLiteral("Air Quality Sensor Options");
    const QString power = QStringLiteral("Параметры питания сенсоров");
    // Environment and power have several dependent inputs each, so their predicates are made once
    // and copied into the shapes. Air quality has a single one and makes its predicate in place.
    const auto environmentOn = sectionshapes::whileOn(QStringLiteral("environmentMeasurementEnabled"));
    const auto powerOn = sectionshapes::whileOn(QStringLiteral("powerMeasurementEnabled"));
    FieldShapes shapes;
    // Without the switch the device group consists of the interval alone.
    if (toggle) {
        shapes << sectionshapes::switchField(
            "deviceTelemetryEnabled", "Показатели широковещательного устройства", device,
            "Включить передачу метрик устройства в ячеистую сеть. При отключении метрики отправляются "
            "только подключенным клиентам.");
    }
    // The interval may depend on the switch only where the switch exists. On older firmware a
    // predicate on deviceTelemetryEnabled could hide the interval with nothing on the page to
    // bring it back, so an empty predicate is passed instead.
    shapes << _interval(
        "deviceUpdateInterval", "Интервал обновления метрик устройства", device,
        "How often device metrics are sent over the mesh.",
        toggle ? sectionshapes::whileOn(QStringLiteral("deviceTelemetryEnabled")) : FieldBase::Predicate());
    shapes << sectionshapes::switchField("environmentMeasurementEnabled", "Метрики окружения включены", environment,
                                         "Collect environment measurements");
    shapes << _interval("environmentUpdateInterval", "Интервал обновления метрик среды", environment,
                        "How often environment metrics are sent over the mesh.", environmentOn);
    // The null pointer fills the help position, which comes before the predicate; this switch and
    // the next have no help text.
    shapes << sectionshapes::switchField("environmentScreenEnabled", "Показать на экране устройства", environment,
                                         nullptr, environmentOn);
    shapes << sectionshapes::switchField("environmentDisplayFahrenheit", "Отображение по Фаренгейту", environment,
                                         nullptr, environmentOn);
    // The three measurement switches carry no predicate. Each stays visible when off, since it is
    // the way to bring back the inputs that depend on it.
    shapes << sectionshapes::switchField("airQualityEnabled", "Модуль измерения качества воздуха включен", air,
                                         "Collect air quality metrics");
    shapes << _interval("airQualityInterval", "Интервал обновления данных качества воздуха", air,
                        "How often air quality metrics are sent over the mesh.",
                        sectionshapes::whileOn(QStringLiteral("airQualityEnabled")));
    shapes << sectionshapes::switchField("powerMeasurementEnabled", "Модуль метрик питания включен", power,
                                         "Collect power metrics");
    shapes << _interval("powerUpdateInterval", "Интервал обновления метрик электропитания", power,
                        "How often power metrics are sent over the mesh.", powerOn);
    // Depends on the power measurement switch, like the power interval: with measuring off, both
    // disappear from the page but keep their values in the map.
    shapes << sectionshapes::switchField("powerScreenEnabled", "Питание экрана", power,
                                         "Display power metrics on device", powerOn);
    return shapes;
}

durazodaze::ModuleConfig_TelemetryConfig TelemetrySection::apply(
    const durazodaze::ModuleConfig_TelemetryConfig& section, const ValuesMap& values) {
    // The copy carries over the message fields the table does not name.
    durazodaze::ModuleConfig_TelemetryConfig copy = section;
    messagefield::writeAll(copy, values, _telemetryFields);
    return copy;
}

QFuture<bool> TelemetrySection::save(const AdminSettings& admin, AppDatabase& database,
                                     const durazodaze::ModuleConfig_TelemetryConfig& section, const ValuesMap& values) {
    // Only the telemetry part of this new config is set, so the save concerns this one module.
    durazodaze::ModuleConfig config;
    *config.mutable_telemetry() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
