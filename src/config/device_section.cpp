/*
 * Converts a node's device settings between the protobuf message and a key-value map, and
 * describes the form fields that edit that map. read() fills the map through the field table and
 * then adjusts it; fields() builds shapes under the same keys; apply() puts an edited map back
 * onto a copy of the message, which save() wraps in a Config and hands to saveConfig. The role and
 * mode tables feed both the choices offered and the help texts. No state is kept between calls, so
 * the caller holds the message it read and passes it back when saving.
 */
#include "config/device_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

#include <array>

namespace {

// One selectable role. The value is the number stored in the message, so rows can be reordered
// freely but not renumbered. Keep the size of the array below equal to its rows: a missing row
// would be zero-filled into a second role 0 with a null label.
struct Role {
    int value;
    const char* label;
    const char* description;  // null when the role has none
};

// In the order offered.
constexpr std::array<Role, 11> _roles{{
    {0, "Client", "Приложение подключено или автономное устройство обмена сообщениями."},
    {1, "Client Mute", "Устройство, которое не пересылает пакеты с других устройств."},
    {8, "Client Hidden",
     "Устройство, которое передает сигнал только при необходимости для скрытности или экономии энергии."},
    {5, "Tracker", "Транслирует пакеты местоположения GPS в приоритетном порядке."},
    {9, "Lost and Found",
     "Регулярно отправляет местоположение в виде сообщения в основной канал, чтобы помочь с восстановлением "
     "устройства."},
    {6, "Sensor", "Транслирует пакеты телеметрии в приоритетном порядке."},
    {7, "TAK", "Оптимизировано для связи с системой ATAK, сокращает текущие передачи."},
    {10, "TAK Tracker", "Включает автоматические трансляции TAK PLI и сокращает рутинные трансляции."},
    {2, "Router",
     "Infrastructure node on a tower or mountain top only.  Not to be used for roofs or mobile nodes.  Needs "
     "exceptional coverage. Visible in Nodes list."},
    {11, "Router Late",
     "Инфраструктурная нода, которая всегда ретранслирует пакеты один раз, но только после всех остальных "
     "режимов. Отображается в списке нод. Не лучший выбор для нод на крышах."},
    {12, "Client Base",
     "Used for rooftop nodes to distribute messages more widely from multiple nearby client mute nodes."},
}};

// Kept out of the role table because every row there becomes a choice in fields(). Role 4 still
// needs its text for a node that already has it.
constexpr const char* _repeaterDescription =
    "Устаревшая инфраструктурная роль, создающая разрывы в цепочке ретрансляции mesh-сети. Переключите эту ноду "
    "на роль на основе Router (Router или Router Late).";
// Appended by roleHelp() for roles 3 and 4, which have no row in the role table.
constexpr const char* _deprecated =
    "This role is deprecated. Select a Router-based role to keep this node on a supported configuration.";

// One rebroadcast mode: the stored number, the label for the choice and the help shown while it is
// selected.
struct Mode {
    int value;
    const char* label;
    const char* description;
};

// fields() offers the modes in this order, which here is also the order of their numbers.
constexpr std::array<Mode, 6> _modes{{
    {0, "All",
     "Rebroadcast any observed message, if it was on our private channel or from another channel with the same "
     "lora params."},
    {1, "All Skip Decoding",
     "Same as behavior as ALL but skips packet decoding and simply rebroadcasts them. Only available in Repeater "
     "role. Setting this on any other roles will result in ALL behavior."},
    {2, "Local Only",
     "Ignores observed messages from foreign meshes that are open or those which it cannot decrypt. Only "
     "rebroadcasts message on the nodes local primary / secondary channels."},
    {3, "Known Only",
     "Ignores observed messages from foreign meshes like Local Only, but takes it step further by also ignoring "
     "messages from nodes not already in the node's known list."},
    {4, "None",
     "Only permitted for SENSOR, TRACKER and TAK_TRACKER roles, this will inhibit all rebroadcasts, not unlike "
     "CLIENT_MUTE role."},
    {5, "Core Portnums Only",
     "Only rebroadcasts packets from the core portnums: NodeInfo, Text, Position, Telemetry, and Routing."},
}};

// Three hours, equal to the first interval offered in fields(), so a value raised to this minimum
// by read() is one the form can select. Change the two together.
constexpr qint64 _minNodeInfoSecs = 10800;

// Each row pairs a key of the values map with the message's field name and its kind. The key must
// match the one used in fields(), because read() and apply() both go through this table. The LED
// heartbeat has no row: its stored flag has the opposite meaning, so those two methods convert it
// by hand.
constexpr MappedFields _deviceFields{
    {"role", "role", MappedField::Kind::integer},
    {"rebroadcastMode", "rebroadcast_mode", MappedField::Kind::integer},
    {"nodeInfoBroadcastSecs", "node_info_broadcast_secs", MappedField::Kind::integer},
    {"doubleTapAsButtonPress", "double_tap_as_button_press", MappedField::Kind::boolean},
    {"disableTripleClick", "disable_triple_click", MappedField::Kind::boolean},
    {"tzdef", "tzdef", MappedField::Kind::text},
    {"buttonGpio", "button_gpio", MappedField::Kind::integer},
    {"buzzerGpio", "buzzer_gpio", MappedField::Kind::integer},
};

}  // namespace

// Searches the offered roles first, then the two retired ones. A number such as 13 matches neither
// and gives no label, which leaves the fallback text to the caller.
std::optional<QString> DeviceSection::roleLabel(qint64 role) {
    for (const Role& r : _roles) {
        if (r.value == role) return QString::fromUtf8(r.label);
    }
    if (role == 3) return QStringLiteral("Router Client");
    if (role == 4) return QStringLiteral("Repeater");
    return std::nullopt;
}

// Collects the parts that apply and joins them, so the blank line appears only between two parts.
// Role 1 gives its description alone, role 3 only the deprecation note, role 4 both, and an
// unknown number an empty string.
QString DeviceSection::roleHelp(qint64 role) {
    QStringList parts;
    for (const Role& r : _roles) {
        if (r.value == role && r.description) parts << QString::fromUtf8(r.description);
    }
    if (role == 4) parts << QString::fromUtf8(_repeaterDescription);
    if (role == 3 || role == 4) parts << QString::fromUtf8(_deprecated);
    return parts.join(QStringLiteral("\n\n"));
}

// Covers the two router roles, 2 and 11, with one text and Client Base, 12, with another. The role
// field in fields() passes this function on as its warnFor.
std::optional<QString> DeviceSection::roleWarning(qint64 role) {
    if (role == 2 || role == 11) {
        return QStringLiteral(
            "The Router roles are only for high vantage locations like mountaintops and towers with "
            "few nearby nodes, not for use in urban areas. Improper use will hurt your local mesh.");
    }
    if (role == 12) {
        return QStringLiteral(
            "Switching to Client Base will clear this node's favorites. Client Base should only "
            "favorite other nodes you control. Improper use will hurt your local mesh.");
    }
    return std::nullopt;
}

// The table read comes first, since the adjustments below look up and replace what it put in the
// map. Role 4 is not replaced and reaches the form as it is.
ValuesMap DeviceSection::read(const durazodaze::Config_DeviceConfig& device) {
    ValuesMap values = messagefield::readAll(device, _deviceFields);
    if (intIn(values, QStringLiteral("role")) == 3) values.insert(QStringLiteral("role"), 1);
    // The comparison is strict: 10799 becomes 10800, while 10800 and longer intervals stay as
    // stored.
    if (intIn(values, QStringLiteral("nodeInfoBroadcastSecs")) < _minNodeInfoSecs)
        values.insert(QStringLiteral("nodeInfoBroadcastSecs"), _minNodeInfoSecs);
    // Inverted so the form can show a positive switch: a stored "disabled" of true reads as a
    // heartbeat of false.
    values.insert(QStringLiteral("ledHeartbeat"), !device.led_heartbeat_disabled());
    return values;
}

// Builds new shapes on every call. The keys must stay equal to those in the field table, plus
// "ledHeartbeat", or an edited value would not find its way back in apply().
FieldShapes DeviceSection::fields() {
    ChoiceEntries roles;
    for (const Role& r : _roles) roles.append({QString::fromUtf8(r.label), r.value});
    ChoiceEntries modes;
    for (const Mode& m : _modes) modes.append({QString::fromUtf8(m.label), m.value});

    const QString parameters = QStringLiteral("Параметры");
    const QString hardware = QStringLiteral("Оборудование");
    FieldShapes shapes;
    // The options hold only offered roles, so labelFor also has to name the others: 4 gives
    // "Repeater", and a number without a label, such as 13, is shown as "13". helpFor wraps
    // roleHelp(), so an unknown role yields an empty text rather than none.
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("role"), .label = QStringLiteral("Роль устройства"), .group = parameters},
        {.helpFor = [](qint64 role) -> std::optional<QString> { return roleHelp(role); },
         .warnFor = [](qint64 role) { return roleWarning(role); },
         .options = roles,
         .labelFor = [](qint64 role) { return roleLabel(role).value_or(QString::number(role)); }});
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("rebroadcastMode"),
                                      .label = QStringLiteral("Режим повторной передачи"),
                                      .group = parameters},
                                     {.helpFor = [](qint64 mode) -> std::optional<QString> {
                                          // A mode number outside the table gets no help at all,
                                          // unlike an unknown role.
                                          for (const Mode& m : _modes) {
                                              if (m.value == mode) return QString::fromUtf8(m.description);
                                          }
                                          return std::nullopt;
                                      },
                                      .options = modes});
    shapes << sectionshapes::intervals(
        {.key = QStringLiteral("nodeInfoBroadcastSecs"),
         .label = QStringLiteral("Интервал вещания передачи информации об узле"),
         .help = QStringLiteral("How often node information is sent. Defaults to 900 seconds."),
         .group = parameters},
        {10800, 14400, 18000, 21600, 43200, 64800, 86400, 129600, 172800, 259200, Intervals::never});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("doubleTapAsButtonPress"),
         .label = QStringLiteral("Двойной тап как кнопка"),
         .help = QStringLiteral("Считать двойное нажатие на поддерживаемых акселерометрах как нажатие пользовательской "
                                "кнопки."),
         .group = hardware});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("disableTripleClick"),
         .label = QStringLiteral("Отключить тройное нажатие кнопки"),
         .help = QStringLiteral("Отключает горячую клавишу тройного нажатия пользовательской кнопки."),
         .group = hardware});
    // This key has no row in the field table; read() and apply() handle it separately, with the
    // value inverted.
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("ledHeartbeat"),
         .label = QStringLiteral("Пульс LED"),
         .help = QStringLiteral("Управляет мигающим светодиодом на устройстве. Для большинства устройств это будет "
                                "управлять одним из максимум 4 светодиодов, светодиоды зарядки и GPS не управляются."),
         .group = hardware});
    shapes << TextFieldShape::make({.key = QStringLiteral("tzdef"),
                                    .label = QStringLiteral("Часовой пояс"),
                                    .help = QStringLiteral("Строка определения часового пояса POSIX"),
                                    .group = QStringLiteral("Отладка")},
                                   63);
    shapes << IntFieldShape::make(
        {.key = QStringLiteral("buttonGpio"),
         .label = QStringLiteral("GPIO кнопки"),
         .help = QStringLiteral("GPIO-вывод для пользовательской кнопки; можно переназначить на платах с несколькими "
                                "кнопками"),
         .group = QStringLiteral("GPIO")},
        0, 255);
    shapes << IntFieldShape::make({.key = QStringLiteral("buzzerGpio"),
                                   .label = QStringLiteral("GPIO зуммер"),
                                   .help = QStringLiteral("GPIO-вывод для ШИМ-зуммера"),
                                   .group = QStringLiteral("GPIO")},
                                  0, 255);
    return shapes;
}

// Starts from a copy of the given message, so fields that the table and the heartbeat line do not
// cover keep their values. The caller's message is not changed.
durazodaze::Config_DeviceConfig DeviceSection::apply(const durazodaze::Config_DeviceConfig& device,
                                                     const ValuesMap& values) {
    durazodaze::Config_DeviceConfig copy = device;
    messagefield::writeAll(copy, values, _deviceFields);
    // Written only when the map has the key; a partial map therefore leaves the stored flag alone
    // instead of setting it from an absent value. A heartbeat of true is stored as "disabled"
    // false.
    if (values.contains(QStringLiteral("ledHeartbeat")))
        messagefield::setBool(copy, "led_heartbeat_disabled", !boolIn(values, QStringLiteral("ledHeartbeat")));
    return copy;
}

// Sends the whole section, not just the edited fields. The device argument should therefore be the
// node's current section, since an outdated one would put its old values back for everything the
// map does not replace.
QFuture<bool> DeviceSection::save(const AdminSettings& admin, AppDatabase& database,
                                  const durazodaze::Config_DeviceConfig& device, const ValuesMap& values) {
    durazodaze::Config config;
    *config.mutable_device() = apply(device, values);
    return saveConfig(admin, database, name(), config);
}

// Builds a fixed-offset zone without daylight-saving rules. The name in angle brackets carries the
// usual sign, while the offset after it has the opposite one, because POSIX counts the time to add
// to local time to reach UTC. For 19800 the total is 330 minutes, h is 5 and m is 30, giving
// "<+0530>-5:30"; for -12600 the result is "<-0330>3:30".
QString DeviceSection::posixTz(int offsetSeconds) {
    const bool negative = offsetSeconds < 0;
    // The sign is taken off before dividing, so hours and minutes both come out non-negative.
    // Seconds beyond a whole minute are dropped.
    const int total = (negative ? -offsetSeconds : offsetSeconds) / 60;
    const int h = total / 60;
    const int m = total % 60;
    QString first = QStringLiteral("<") + (negative ? QLatin1Char('-') : QLatin1Char('+')) +
                    QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    // Minutes appear only when they are not zero, here and in the offset below, so whole-hour
    // zones keep the short form.
    if (m != 0) first += QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    first += QLatin1Char('>');
    QString second = (negative ? QString() : QStringLiteral("-")) + QString::number(h);
    if (m != 0) second += QStringLiteral(":%1").arg(m, 2, 10, QLatin1Char('0'));
    return first + second;
}

// Uses the offset in force at the moment of the call, daylight saving included. The text does not
// follow a later clock change; it has to be produced again.
QString DeviceSection::phoneTz() { return posixTz(QDateTime::currentDateTime().offsetFromUtc()); }
