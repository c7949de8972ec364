/*
 * Maps the range test settings between the protobuf message and the form, with one field table
 * serving both directions. The form is filled by read() and described by fields(); apply() writes
 * the edited values into a copy of the message, which save() wraps in a ModuleConfig and hands to
 * saveModuleConfig. The same primaryPublic flag should reach fields() and apply(), because the
 * first locks the form and the second enforces the rule in the data.
 */
#include "config/range_test_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// Each row pairs a form key with the message field it stands for. The form keys must match the
// .key texts in fields(), or an edit would not reach the message.
constexpr MappedFields _rangeTestFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"sender", "sender", MappedField::Kind::integer},
    {"save", "save", MappedField::Kind::boolean},
};

}  // namespace

ValuesMap RangeTestSection::read(const durazodaze::ModuleConfig_RangeTestConfig& section) {
    return messagefield::readAll(section, _rangeTestFields);
}

FieldShapes RangeTestSection::fields(bool hasWifi, bool primaryPublic) {
    const QString group = QStringLiteral("Параметры");
    // The flag is captured by value and the form values are ignored, so a changed primary channel
    // shows only after fields() is called again.
    const auto editable = [primaryPublic](const ValuesMap&) -> std::optional<bool> { return !primaryPublic; };
    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("enabled"),
                                    .label = QStringLiteral("Проверка дальности включена"),
                                    .help = QStringLiteral("Enable range test module"),
                                    .group = group,
                                    .enabledWhen = editable});
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("sender"),
         .label = QStringLiteral("Sender Interval"),
         .help = QStringLiteral("This device will send out range test messages on the selected interval. 0 disables "
                                "sending."),
         .group = group,
         .enabledWhen = editable},
        {0, 15, 30, 45, 60, 300, 600, 900, 1800, 3600});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("save"),
         .label = QStringLiteral("Сохранить"),
         .help = QStringLiteral("Сохраняет CSV с деталями сообщений тестирования дальности, в настоящее время доступно "
                                "только на устройствах ESP32 с веб-сервером."),
         .group = group,
         .enabledWhen = [hasWifi, primaryPublic](const ValuesMap&) -> std::optional<bool> {
             return hasWifi && !primaryPublic;
         }});
    return shapes;
}

durazodaze::ModuleConfig_RangeTestConfig RangeTestSection::apply(
    const durazodaze::ModuleConfig_RangeTestConfig& section, const ValuesMap& values, bool primaryPublic) {
    durazodaze::ModuleConfig_RangeTestConfig copy = section;
    messagefield::writeAll(copy, values, _rangeTestFields);
    // Has to follow writeAll, which would otherwise put the form's value back: with enabled true
    // in the values and a public primary channel the result is false. The sender interval and the
    // save switch are still written as given.
    if (primaryPublic) messagefield::setBool(copy, "enabled", false);
    return copy;
}

QFuture<bool> RangeTestSection::save(const AdminSettings& admin, AppDatabase& database,
                                     const durazodaze::ModuleConfig_RangeTestConfig& section, const ValuesMap& values,
                                     bool primaryPublic) {
    durazodaze::ModuleConfig config;
    *config.mutable_range_test() = apply(section, values, primaryPublic);
    return saveModuleConfig(admin, database, name(), config);
}
