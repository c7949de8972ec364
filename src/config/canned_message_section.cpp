/*
 * Maps the canned message input settings to form values and back, and fills them from a preset
 * when one is chosen. The preset lives only in the value map: adjust() turns its number into
 * concrete switches, pins and events, and apply() then writes those without knowing where they
 * came from. For that reason adjust() has to run after a preset is picked and before save(). Key
 * events are enumerations, so they bypass the field table and go through a pair of name arrays
 * instead.
 */
#include "config/canned_message_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

namespace {

// The three key events have no row here because apply() writes them with a fallback for unknown
// numbers.
constexpr MappedFields _cannedMessageFields{
    {"sendBell", "send_bell", MappedField::Kind::boolean},
    {"rotary1Enabled", "rotary1_enabled", MappedField::Kind::boolean},
    {"updown1Enabled", "updown1_enabled", MappedField::Kind::boolean},
    {"inputbrokerPinA", "inputbroker_pin_a", MappedField::Kind::integer},
    {"inputbrokerPinB", "inputbroker_pin_b", MappedField::Kind::integer},
    {"inputbrokerPinPress", "inputbroker_pin_press", MappedField::Kind::integer},
};

// Parallel to _eventFields: the same index must name the same event in both arrays. The loops in
// read() and apply() run to a fixed 3, so another event means changing both arrays and both loops.
const char* const _eventKeys[] = {"inputbrokerEventCw", "inputbrokerEventCcw", "inputbrokerEventPress"};
const char* const _eventFields[] = {"inputbroker_event_cw", "inputbroker_event_ccw", "inputbroker_event_press"};

// Preset 0 is the manual choice. This condition unlocks the fields that a preset would otherwise
// fill.
bool _manual(const ValuesMap& v) { return intIn(v, QStringLiteral("preset")) == 0; }

// One row of values for adjust() to copy into the map. _preset() initialises it by position, so
// reordering the members would silently swap pins and events.
struct Preset {
    bool updown;
    bool rotary;
    int pinA;
    int pinB;
    int pinPress;
    int cw;
    int ccw;
    int press;
};

// Returns null for 0 and for an unknown number, which adjust() takes as "leave the values alone".
// The first row turns the up/down control on with pins 4, 10 and 9; its events 18, 17 and 10 are
// Down, Up and Select in events(). The second turns both controls off and sets the pins to 0 and
// the events to None.
const Preset* _preset(qint64 number) {
    static const Preset rak{true, false, 4, 10, 9, 18, 17, 10};
    static const Preset keypad{false, false, 0, 0, 0, 0, 0, 0};
    if (number == 1) return &rak;
    if (number == 2) return &keypad;
    return nullptr;
}

}  // namespace

// The numbers are the event values stored in the message and have gaps, so they must not be
// renumbered. The list is built once and shared by reference.
const ChoiceEntries& CannedMessageSection::events() {
    static const ChoiceEntries entries{{QStringLiteral("None"), 0},    {QStringLiteral("Select"), 10},
                                       {QStringLiteral("Up"), 17},     {QStringLiteral("Down"), 18},
                                       {QStringLiteral("Left"), 19},   {QStringLiteral("Right"), 20},
                                       {QStringLiteral("Cancel"), 24}, {QStringLiteral("Back"), 27}};
    return entries;
}

ValuesMap CannedMessageSection::read(const durazodaze::ModuleConfig_CannedMessageConfig& section) {
    ValuesMap values = messagefield::readAll(section, _cannedMessageFields);
    // The message has no record of a preset, so the form opens in manual mode even if the stored
    // values equal those of a preset.
    values.insert(QStringLiteral("preset"), 0);
    for (int i = 0; i < 3; ++i)
        values.insert(QString::fromLatin1(_eventKeys[i]), messagefield::intOf(section, _eventFields[i]));
    return values;
}

FieldShapes CannedMessageSection::fields() {
    // Wraps _manual(), which returns a plain bool, in the optional result that a field condition
    // has.
    const auto manual = [](const ValuesMap& v) -> std::optional<bool> { return _manual(v); };
    const QString control = QStringLiteral("Тип управления");
    const auto pin = [&manual](const char* key, const char* label) {
        return IntFieldShape::make({.key = QString::fromLatin1(key),
                                    .label = QString::fromUtf8(label),
                                    .group = QStringLiteral("Входы"),
                                    .enabledWhen = manual},
                                   0, 255);
    };
    const auto event = [&manual](const char* key, const char* label) {
        return ChoiceFieldShape::make({.key = QString::fromLatin1(key),
                                       .label = QString::fromUtf8(label),
                                       .group = QStringLiteral("Назначение клавиш"),
                                       .enabledWhen = manual},
                                      {.options = events()});
    };
    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("sendBell"),
                                    .label = QStringLiteral("Отправить колокол"),
                                    .group = QStringLiteral("Параметры")});
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("preset"),
                                      .label = QStringLiteral("Преднастройки конфигурации"),
                                      .group = QStringLiteral("Пресеты")},
                                     {.options = {{QStringLiteral("Manual Configuration"), 0},
                                                  {QStringLiteral("RAK Rotary Encoder"), 1},
                                                  {QStringLiteral("M5 Stack Card KB / RAK Keypad"), 2}}});
    // The two control switches exclude each other: while one is on, the other is disabled, so the
    // first has to be turned off before the second can be turned on.
    shapes << BoolFieldShape::make({.key = QStringLiteral("rotary1Enabled"),
                                    .label = QStringLiteral("Поворотный 1"),
                                    .group = control,
                                    .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> {
                                        return _manual(v) && !boolIn(v, QStringLiteral("updown1Enabled"));
                                    }});
    shapes << BoolFieldShape::make({.key = QStringLiteral("updown1Enabled"),
                                    .label = QStringLiteral("Вверх вниз 1"),
                                    .group = control,
                                    .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> {
                                        return _manual(v) && !boolIn(v, QStringLiteral("rotary1Enabled"));
                                    }});
    shapes << pin("inputbrokerPinA", "Pin A");
    shapes << pin("inputbrokerPinB", "Pin B");
    shapes << pin("inputbrokerPinPress", "Контакт нажатия");
    shapes << event("inputbrokerEventCw", "Вращение по часовой стрелке");
    shapes << event("inputbrokerEventCcw", "Вращение энкодера против часовой стрелки");
    shapes << event("inputbrokerEventPress", "Событие нажатия энкодера");
    return shapes;
}

// Overwrites the eight values a preset covers and leaves sendBell as it is. Going back to manual
// returns early and keeps the numbers already filled in: after preset 1 and then 0, the pins still
// read 4, 10 and 9 and can be edited from there.
void CannedMessageSection::adjust(ValuesMap& values) {
    const Preset* preset = _preset(intIn(values, QStringLiteral("preset")));
    if (!preset) return;
    // These keys must match the ones in the table and in _eventKeys; a misspelt key would add an
    // entry that apply() does not look at.
    values.insert(QStringLiteral("updown1Enabled"), preset->updown);
    values.insert(QStringLiteral("rotary1Enabled"), preset->rotary);
    values.insert(QStringLiteral("inputbrokerPinA"), preset->pinA);
    values.insert(QStringLiteral("inputbrokerPinB"), preset->pinB);
    values.insert(QStringLiteral("inputbrokerPinPress"), preset->pinPress);
    values.insert(QStringLiteral("inputbrokerEventCw"), preset->cw);
    values.insert(QStringLiteral("inputbrokerEventCcw"), preset->ccw);
    values.insert(QStringLiteral("inputbrokerEventPress"), preset->press);
}

durazodaze::ModuleConfig_CannedMessageConfig CannedMessageSection::apply(
    const durazodaze::ModuleConfig_CannedMessageConfig& section, const ValuesMap& values) {
    durazodaze::ModuleConfig_CannedMessageConfig copy = section;
    // The preset number stays behind in the map, because no row of the table names it.
    messagefield::writeAll(copy, values, _cannedMessageFields);
    // The last argument, 0, is the number for None in events(). The copy still holds the reported
    // event at this point, since the table above does not touch it.
    for (int i = 0; i < 3; ++i)
        messagefield::writeEnumOr(copy, _eventFields[i], values, QString::fromLatin1(_eventKeys[i]), 0);
    return copy;
}

QFuture<bool> CannedMessageSection::save(const AdminSettings& admin, AppDatabase& database,
                                         const durazodaze::ModuleConfig_CannedMessageConfig& section,
                                         const ValuesMap& values) {
    // The values are taken as they stand. adjust() is not called here, so the caller's map must
    // already carry the preset's numbers.
    durazodaze::ModuleConfig config;
    *config.mutable_canned_message() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
