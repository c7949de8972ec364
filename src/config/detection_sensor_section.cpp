/*
 * Carries the detection sensor section between the node's protobuf message and a flat map of form
 * values, and describes the form's fields. The camelCase keys tie the parts together: read() fills
 * the map, fields() gives a shape for each key, and apply() writes edited values under the same
 * keys onto a copy of the stored section. save() runs apply(), wraps the result in a ModuleConfig
 * and hands it on for saving. No state is kept between calls, so each one depends on its arguments
 * alone.
 */
#include "config/detection_sensor_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// Pairs a form key with a message field name and the kind of value it holds. Loading and writing
// back both go through this table, so a new row covers both directions, but it also needs a shape
// with the same key in fields(). The trigger type has no row because it is an enumeration and
// takes separate calls in read() and apply().
constexpr MappedFields _detectionSensorFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"sendBell", "send_bell", MappedField::Kind::boolean},
    {"name", "name", MappedField::Kind::text},
    {"monitorPin", "monitor_pin", MappedField::Kind::integer},
    {"usePullup", "use_pullup", MappedField::Kind::boolean},
    {"minimumBroadcastSecs", "minimum_broadcast_secs", MappedField::Kind::integer},
    {"stateBroadcastSecs", "state_broadcast_secs", MappedField::Kind::integer},
};

}  // namespace

ValuesMap DetectionSensorSection::read(const durazodaze::ModuleConfig_DetectionSensorConfig& section) {
    ValuesMap values = messagefield::readAll(section, _detectionSensorFields);
    // The enumeration travels as its number, so a stored 3 matches the choice "Rising Edge" in
    // fields(). The key has to stay the same here, there and in apply().
    values.insert(QStringLiteral("detectionTriggerType"), messagefield::intOf(section, "detection_trigger_type"));
    return values;
}

FieldShapes DetectionSensorSection::fields() {
    // Shared by the shapes below except the "enabled" switch itself: with this condition on it,
    // the switch would vanish as soon as the module is off and could not be turned on again.
    const auto on = sectionshapes::whileOn(QStringLiteral("enabled"));
    const QString sensor = QStringLiteral("Параметры датчика");
    const QString interval = QStringLiteral("Интервал обновления");
    FieldShapes shapes;
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("enabled"),
         .label = QStringLiteral("Датчик определения включен"),
         .help = QStringLiteral("Включает модуль датчика обнаружения. Его необходимо включить как на ноде с датчиком, "
                                "так и на всех нодах, на которых вы хотите получать текстовые сообщения датчика "
                                "обнаружения или просматривать журнал и график датчика обнаружения."),
         .group = QStringLiteral("Параметры")});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("sendBell"),
         .label = QStringLiteral("Отправить колокол"),
         .help = QStringLiteral("Отправьте ASCII колокольчик с предупреждающим сообщением. Полезно для срабатывания "
                                "внешнего уведомления на колокольчик."),
         .group = sensor,
         .visibleWhen = on});
    shapes << TextFieldShape::make({.key = QStringLiteral("name"),
                                    .label = QStringLiteral("Имя"),
                                    .help = QStringLiteral("Имя датчика для сообщений mesh-сети"),
                                    .group = sensor,
                                    .visibleWhen = on},
                                   19);
    shapes << IntFieldShape::make({.key = QStringLiteral("monitorPin"),
                                   .label = QStringLiteral("Контакт GPIO для мониторинга"),
                                   .help = QStringLiteral("GPIO pin watched for state changes."),
                                   .group = sensor,
                                   .visibleWhen = on},
                                  0, 255);
    // The numbers are what gets stored, not positions in the list: choosing "Falling Edge" stores
    // 2. Labels can be reordered as long as each one keeps its number.
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("detectionTriggerType"),
                                      .label = QStringLiteral("Тип триггера"),
                                      .help = QStringLiteral("Тип события-триггера"),
                                      .group = sensor,
                                      .visibleWhen = on},
                                     {.options = {{QStringLiteral("Low"), 0},
                                                  {QStringLiteral("High"), 1},
                                                  {QStringLiteral("Falling Edge"), 2},
                                                  {QStringLiteral("Rising Edge"), 3},
                                                  {QStringLiteral("Either Edge Low"), 4},
                                                  {QStringLiteral("Either Edge High"), 5}}});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("usePullup"),
         .label = QStringLiteral("Использует подтягивающий резистор"),
         .help = QStringLiteral("Независимо от того, используется ли режим INPUT_PULLUP для вывода GPIO. Применимо "
                                "только в том случае, если на выводе платы используются подтягивающие резисторы"),
         .group = sensor,
         .visibleWhen = on});
    // Choices in seconds, from 15 up to 259200, which is three days (72 × 3600), plus 0.
    shapes << sectionshapes::intervals({.key = QStringLiteral("minimumBroadcastSecs"),
                                        .label = QStringLiteral("Минимальное время между передачами обнаружения"),
                                        .help = QStringLiteral("Минимальное время между передачами обнаружения."),
                                        .group = interval,
                                        .visibleWhen = on},
                                       {0,     15,    30,    60,    120,   300,   600,   900,    1800,   3600,  7200,
                                        10800, 14400, 18000, 21600, 43200, 64800, 86400, 129600, 172800, 259200});
    // The same steps as above from 900 on: past 0, the shortest choice is 15 minutes, not 15
    // seconds.
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("stateBroadcastSecs"),
         .label = QStringLiteral("Интервал передачи состояния"),
         .help = QStringLiteral("How often to send the detection sensor state to the mesh, whether or not anything was "
                                "detected."),
         .group = interval,
         .visibleWhen = on},
        {0, 900, 1800, 3600, 7200, 10800, 14400, 18000, 21600, 43200, 64800, 86400, 129600, 172800, 259200});
    return shapes;
}

durazodaze::ModuleConfig_DetectionSensorConfig DetectionSensorSection::apply(
    const durazodaze::ModuleConfig_DetectionSensorConfig& section, const ValuesMap& values) {
    // Working on a copy lets message fields that have no form key pass through with their stored
    // values.
    durazodaze::ModuleConfig_DetectionSensorConfig copy = section;
    messagefield::writeAll(copy, values, _detectionSensorFields);
    // Kept apart from the table because the number is checked first; if it is not written, the
    // value copied from the section stands.
    messagefield::writeEnumIfKnown(copy, "detection_trigger_type", values, QStringLiteral("detectionTriggerType"));
    return copy;
}

// The whole section is sent, not a difference, so `section` should be the latest one known: from a
// stale one, old values of fields outside the form would be written back.
QFuture<bool> DetectionSensorSection::save(const AdminSettings& admin, AppDatabase& database,
                                           const durazodaze::ModuleConfig_DetectionSensorConfig& section,
                                           const ValuesMap& values) {
    durazodaze::ModuleConfig config;
    *config.mutable_detection_sensor() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
