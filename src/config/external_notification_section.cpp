/*
 * Translates the external notification settings between the protobuf message and the values of a
 * form, and declares the form itself. One mapping table serves read() and apply(), so a value
 * returns to the message field it came from. fields() describes the controls for the same keys.
 * save() runs apply() on the given section and passes the wrapped result to saveModuleConfig. No
 * state is kept between the calls: the caller holds the section and the edited values.
 */
#include "config/external_notification_section.h"

#include "config/admin_settings.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// Each row pairs a form key with the name of a message field and the kind of its value. The form
// keys must match the keys used in fields(), as a control finds its value by key alone. The
// integer kind of "output" and "outputBuzzer" also matters to _nonZero, which reads them with
// intIn and would meet a FieldTypeError on a switch value.
constexpr MappedFields _externalNotificationFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"alertBell", "alert_bell", MappedField::Kind::boolean},
    {"alertMessage", "alert_message", MappedField::Kind::boolean},
    {"usePwm", "use_pwm", MappedField::Kind::boolean},
    {"useI2sAsBuzzer", "use_i2s_as_buzzer", MappedField::Kind::boolean},
    {"output", "output", MappedField::Kind::integer},
    {"active", "active", MappedField::Kind::boolean},
    {"outputMs", "output_ms", MappedField::Kind::integer},
    {"nagTimeout", "nag_timeout", MappedField::Kind::integer},
    {"alertBellBuzzer", "alert_bell_buzzer", MappedField::Kind::boolean},
    {"alertBellVibra", "alert_bell_vibra", MappedField::Kind::boolean},
    {"alertMessageBuzzer", "alert_message_buzzer", MappedField::Kind::boolean},
    {"alertMessageVibra", "alert_message_vibra", MappedField::Kind::boolean},
    {"outputBuzzer", "output_buzzer", MappedField::Kind::integer},
    {"outputVibra", "output_vibra", MappedField::Kind::integer},
};

// Builds a condition that is true while the number under the key is not 0. A missing or null value
// is read as 0 and gives false, so this condition never uses the null result that counts as "yes".
FieldBase::Predicate _nonZero(const QString& key) {
    // The key is captured by value because the condition lives on in the shape, after the caller's
    // string is gone.
    return [key](const ValuesMap& v) -> std::optional<bool> { return intIn(v, key) != 0; };
}

// A pin number field without a unit. Its range is 0..255, so normalize() stores an input of 300 as
// 255 and -1 as 0. The label goes through fromUtf8 because it holds Cyrillic text, while the keys
// are plain ASCII.
FieldShapePtr _gpio(const char* key, const char* label, const QString& group) {
    return IntFieldShape::make({.key = QString::fromLatin1(key), .label = QString::fromUtf8(label), .group = group}, 0,
                               255);
}

}  // namespace

ValuesMap ExternalNotificationSection::read(const durazodaze::ModuleConfig_ExternalNotificationConfig& section) {
    return messagefield::readAll(section, _externalNotificationFields);
}

// The order of the shapes is the layout: consecutive shapes with the same group share one card. As
// listed they form three runs, of five, four and six shapes. A shape placed inside a run of
// another group would split that run into two cards with the same title.
FieldShapes ExternalNotificationSection::fields() {
    const QString parameters = QStringLiteral("Параметры");
    const QString primary = QStringLiteral("Первичный GPIO");
    const QString secondary = QStringLiteral("Дополнительный GPIO");
    FieldShapes shapes;
    shapes << sectionshapes::switchField("enabled", "Внешние уведомления включены", parameters);
    shapes << sectionshapes::switchField("alertBell", "Предупреждение при получении звукового сигнала", parameters);
    shapes << sectionshapes::switchField("alertMessage", "Предупреждение при получении сообщения", parameters);
    // The condition at the end ties this switch to the buzzer pin: it holds once "outputBuzzer" is
    // anything but 0.
    shapes << sectionshapes::switchField(
        "usePwm", "Использовать PWM зуммер", parameters,
        "Используйте выход PWM (например, RAK Buzzer) для мелодий вместо вывода вкл/выкл. Это будет "
        "игнорировать вывод, длительность вывода и активные настройки и использовать опцию GPIO зуммера в "
        "конфигурации устройства.",
        _nonZero(QStringLiteral("outputBuzzer")));
    shapes << sectionshapes::switchField(
        "useI2sAsBuzzer", "Использовать I2S как зуммер", parameters,
        "Позволяет устройствам с нативным аудиовыходом I2S использовать RTTTL через динамик как зуммер. "
        "Например, T-Watch S3 и T-Deck имеют эту возможность.");
    shapes << _gpio("output", "Выходной контакт GPIO", primary);
    // Tied to the pin declared just above: with "output" at 0 the condition is false.
    shapes << sectionshapes::switchField(
        "active", "Активно", primary,
        "Если включено, контакт 'output' будет активирован на высоком уровне, отключено означает активный "
        "низкий уровень.",
        _nonZero(QStringLiteral("output")));
    // The stored numbers are milliseconds, so "One Second" is 1000. labelFor words a number by
    // itself, for example 2500 as "2500 мс".
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("outputMs"), .label = QStringLiteral("Длительность выхода GPIO"), .group = primary},
        {.options = {{QStringLiteral("Не задан"), 0},
                     {QStringLiteral("One Second"), 1000},
                     {QStringLiteral("Two Seconds"), 2000},
                     {QStringLiteral("Three Seconds"), 3000},
                     {QStringLiteral("Four Seconds"), 4000},
                     {QStringLiteral("Five Seconds"), 5000},
                     {QStringLiteral("Ten Seconds"), 10000},
                     {QStringLiteral("Fifteen Seconds"), 15000},
                     {QStringLiteral("Thirty Seconds"), 30000},
                     {QStringLiteral("Одна минута"), 60000}},
         .labelFor = [](qint64 v) { return QStringLiteral("%1 мс").arg(v); }});
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("nagTimeout"), .label = QStringLiteral("Интервал повтора"), .group = primary},
        {0, 1, 5, 10, 15, 30, 60});
    shapes << sectionshapes::switchField("alertBellBuzzer",
                                         "Предупреждающий зуммер GPIO при получении звукового сигнала", secondary);
    shapes << sectionshapes::switchField("alertBellVibra",
                                         "Предупреждающий вибромотор GPIO о получении звукового сигнала", secondary);
    shapes << sectionshapes::switchField("alertMessageBuzzer", "Предупреждающий зуммер GPIO при получении сообщения",
                                         secondary);
    shapes << sectionshapes::switchField("alertMessageVibra", "Вибрация при уведомлении", secondary,
                                         "Предупреждающий вибромотор GPIO о получении сообщения");
    shapes << _gpio("outputBuzzer", "Выходной контакт зуммера GPIO", secondary);
    shapes << _gpio("outputVibra", "Выходной контакт вибрации GPIO", secondary);
    return shapes;
}

durazodaze::ModuleConfig_ExternalNotificationConfig ExternalNotificationSection::apply(
    const durazodaze::ModuleConfig_ExternalNotificationConfig& section, const ValuesMap& values) {
    // Starting from a copy keeps the message fields that the table doesn't name, and leaves the
    // caller's section as it was.
    durazodaze::ModuleConfig_ExternalNotificationConfig copy = section;
    messagefield::writeAll(copy, values, _externalNotificationFields);
    return copy;
}

QFuture<bool> ExternalNotificationSection::save(const AdminSettings& admin, AppDatabase& database,
                                                const durazodaze::ModuleConfig_ExternalNotificationConfig& section,
                                                const ValuesMap& values) {
    // mutable_external_notification() marks the submessage as present, even when every value in it
    // is a default.
    durazodaze::ModuleConfig config;
    *config.mutable_external_notification() = apply(section, values);
    // name() must be the section name that saveModuleConfig expects; the returned future is passed
    // on untouched.
    return saveModuleConfig(admin, database, name(), config);
}
