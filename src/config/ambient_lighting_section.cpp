/*
 * Converts the ambient lighting part of the module configuration into a map of form values and
 * back. One table of key and field names drives both directions: read() fills the map from it, and
 * apply() writes the edited map over a copy of the stored message. fields() describes the form for
 * the same keys, so a key must be spelled alike in the table, the form and argb().
 */
#include "config/ambient_lighting_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// Each row pairs a form key with its protobuf field name and value kind. A setting without a row
// here would be shown by fields() but neither read nor written.
constexpr MappedFields _ambientLightingFields{
    {"ledState", "led_state", MappedField::Kind::boolean},
    {"current", "current", MappedField::Kind::integer},
    {"red", "red", MappedField::Kind::integer},
    {"green", "green", MappedField::Kind::integer},
    {"blue", "blue", MappedField::Kind::integer},
};

// The bounds 0 and 255 match the eight bits argb() gives each channel. Labels go through
// fromUtf8() because they are Cyrillic; fromLatin1() would garble them.
FieldShapePtr _channel(const char* key, const char* label, const char* help) {
    return IntFieldShape::make({.key = QString::fromLatin1(key),
                                .label = QString::fromUtf8(label),
                                .help = QString::fromUtf8(help),
                                .group = QStringLiteral("Цвет")},
                               0, 255);
}

}  // namespace

quint32 AmbientLightingSection::argb(const ValuesMap& values) {
    // Red 255, green 128 and blue 0 give 0xFF000000 | 0x00FF0000 | 0x00008000 = 0xFFFF8000. The
    // casts come before the shifts so that they work on unsigned numbers.
    return 0xFF000000u | (quint32(intIn(values, QStringLiteral("red"))) << 16) |
           (quint32(intIn(values, QStringLiteral("green"))) << 8) | quint32(intIn(values, QStringLiteral("blue")));
}

ValuesMap AmbientLightingSection::read(const durazodaze::ModuleConfig_AmbientLightingConfig& section) {
    return messagefield::readAll(section, _ambientLightingFields);
}

FieldShapes AmbientLightingSection::fields() {
    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("ledState"),
                                    .label = QStringLiteral("Состояние LED"),
                                    .help = QStringLiteral("Состояние LED (вкл/выкл)"),
                                    .group = QStringLiteral("Параметры")});
    shapes << IntFieldShape::make({.key = QStringLiteral("current"),
                                   .label = QStringLiteral("Ток"),
                                   .help = QStringLiteral("Ток управления для выхода светодиода."),
                                   .group = QStringLiteral("Параметры")},
                                  0, 31);
    shapes << _channel("red", "Красный", "Уровень красного канала светодиода подсветки.");
    shapes << _channel("green", "Зеленый", "Уровень зелёного канала светодиода подсветки.");
    shapes << _channel("blue", "Синий", "Уровень синего светодиода фоновой подсветки.");
    return shapes;
}

durazodaze::ModuleConfig_AmbientLightingConfig AmbientLightingSection::apply(
    const durazodaze::ModuleConfig_AmbientLightingConfig& section, const ValuesMap& values) {
    // Starting from the stored message keeps the value of any field the table does not name.
    durazodaze::ModuleConfig_AmbientLightingConfig copy = section;
    messagefield::writeAll(copy, values, _ambientLightingFields);
    return copy;
}

QFuture<bool> AmbientLightingSection::save(const AdminSettings& admin, AppDatabase& database,
                                           const durazodaze::ModuleConfig_AmbientLightingConfig& section,
                                           const ValuesMap& values) {
    durazodaze::ModuleConfig config;
    *config.mutable_ambient_lighting() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
