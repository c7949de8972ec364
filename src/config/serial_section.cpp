/*
 * Turns the serial module's protobuf message into a map of editable values and back, and describes
 * the form fields that edit the map. read() fills the map under the keys that fields() gives its
 * shapes; apply() writes the edited map onto a copy of the message, and save() wraps that copy and
 * hands it on for sending. Simple fields pass through one shared table, while baud and mode go
 * separately because they are enumerations. No state is kept between calls.
 */
#include "config/serial_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/message_fields.h"
#include "core/proto/enum_values.h"

namespace {

// Each row pairs a key of the values map with the message's field name and its kind. readAll() and
// writeAll() take the same table, so one row serves both directions, and its key must match the
// one used in fields(). baud and mode stay out because apply() has to check their numbers against
// the enumeration.
constexpr MappedFields _plain{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"echo", "echo", MappedField::Kind::boolean},
    {"timeout", "timeout", MappedField::Kind::integer},
    {"overrideConsoleSerialPort", "override_console_serial_port", MappedField::Kind::boolean},
    {"rxd", "rxd", MappedField::Kind::integer},
    {"txd", "txd", MappedField::Kind::integer},
};

}  // namespace

ValuesMap SerialSection::read(const durazodaze::ModuleConfig_SerialConfig& serial) {
    ValuesMap values = messagefield::readAll(serial, _plain);
    // Enumerations enter the map as plain integers, the same form in which the options of fields()
    // state them.
    values.insert(QStringLiteral("baud"), messagefield::intOf(serial, "baud"));
    values.insert(QStringLiteral("mode"), messagefield::intOf(serial, "mode"));
    return values;
}

FieldShapes SerialSection::fields() {
    const QString parameters = QStringLiteral("Параметры");
    ChoiceEntries bauds{{QStringLiteral("По умолчанию"), 0}};
    const char* const rates[] = {"110",   "300",   "600",    "1200",   "2400",   "4800",   "9600",  "19200",
                                 "38400", "57600", "115200", "230400", "460800", "576000", "921600"};
    // The position in the array gives the stored number, with 0 already taken by the default
    // entry: "110" at index 0 becomes 1, "9600" at index 6 becomes 7 and "921600" at index 14
    // becomes 15. Reordering the rates would therefore change what is saved, and the bound 15 must
    // follow the array's length.
    for (int i = 0; i < 15; ++i) bauds.append({QString::fromLatin1(rates[i]) + QStringLiteral(" Baud"), i + 1});
    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("enabled"),
                                    .label = QStringLiteral("COM-порт включен"),
                                    .help = QStringLiteral("Enable serial module"),
                                    .group = parameters});
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("echo"),
         .label = QStringLiteral("Эхо"),
         .help = QStringLiteral("Если установлено, все отправляемые вами пакеты будут отправлены эхом обратно на ваше "
                                "устройство."),
         .group = parameters});
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("baud"),
                                      .label = QStringLiteral("Бод"),
                                      .help = QStringLiteral("Скорость COM-порта"),
                                      .group = parameters},
                                     {.options = bauds});
    // The options carry the timeout value itself, not an index. labelFor words a bare number, so
    // 45 reads "45 с".
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("timeout"),
         .label = QStringLiteral("Таймаут"),
         .help = QStringLiteral("How long to wait before treating received serial data as a complete packet. 0 uses "
                                "250 ms."),
         .group = parameters},
        {.options = {{QStringLiteral("Не задан"), 0},
                     {QStringLiteral("One Second"), 1},
                     {QStringLiteral("Five Seconds"), 5},
                     {QStringLiteral("Ten Seconds"), 10},
                     {QStringLiteral("Fifteen Seconds"), 15},
                     {QStringLiteral("Thirty Seconds"), 30},
                     {QStringLiteral("Одна минута"), 60},
                     {QStringLiteral("Пять минут"), 300}},
         .labelFor = [](qint64 v) { return QStringLiteral("%1 с").arg(v); }});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("mode"),
         .label = QStringLiteral("Режим"),
         .help = QStringLiteral("Serial module operation mode"),
         .group = parameters},
        {.options = {{QStringLiteral("По умолчанию"), 0},
                     {QStringLiteral("Simple"), 1},
                     {QStringLiteral("Protobufs"), 2},
                     {QStringLiteral("Text Message"), 3},
                     {QStringLiteral("NMEA Positions"), 4},
                     {QStringLiteral("CALTOPO"), 5},
                     {QStringLiteral("WS85"), 6},
                     {QStringLiteral("VE_DIRECT"), 7},
                     {QStringLiteral("MS_CONFIG"), 8},
                     {QStringLiteral("LOG"), 9},
                     {QStringLiteral("LOGTEXT"), 10}},
         .labelFor = [](qint64 v) {
             // A number the enumeration lists is shown by its enumerator's name; one it lacks has
             // no name to show and falls back to its digits.
             if (const auto mode = valueOf<durazodaze::ModuleConfig_SerialConfig_Serial_Mode>(v))
                 return enumName(*mode);
             return QString::number(v);
         }});
    shapes << BoolFieldShape::make({.key = QStringLiteral("overrideConsoleSerialPort"),
                                    .label = QStringLiteral("Переопределить COM-порт консоли"),
                                    .group = parameters});
    shapes << IntFieldShape::make({.key = QStringLiteral("rxd"),
                                   .label = QStringLiteral("Контакт GPIO приема данных (rxd)"),
                                   .help = QStringLiteral("RX pin number"),
                                   .group = QStringLiteral("GPIO")},
                                  0, 255);
    shapes << IntFieldShape::make({.key = QStringLiteral("txd"),
                                   .label = QStringLiteral("Контакт GPIO передачи данных (txd)"),
                                   .help = QStringLiteral("TX pin number"),
                                   .group = QStringLiteral("GPIO")},
                                  0, 255);
    return shapes;
}

durazodaze::ModuleConfig_SerialConfig SerialSection::apply(const durazodaze::ModuleConfig_SerialConfig& serial,
                                                           const ValuesMap& values) {
    // Starting from the stored message keeps every field that the form does not write.
    durazodaze::ModuleConfig_SerialConfig copy = serial;
    messagefield::writeAll(copy, values, _plain);
    // These two writes skip a number unknown to the enumeration, so the value copied from the
    // stored message stays in place.
    messagefield::writeEnumIfKnown(copy, "baud", values, QStringLiteral("baud"));
    messagefield::writeEnumIfKnown(copy, "mode", values, QStringLiteral("mode"));
    return copy;
}

QFuture<bool> SerialSection::save(const AdminSettings& admin, AppDatabase& database,
                                  const durazodaze::ModuleConfig_SerialConfig& serial, const ValuesMap& values) {
    // mutable_serial() marks the serial part as present in the wrapper, so the other module
    // sections stay unset in what is sent.
    durazodaze::ModuleConfig config;
    *config.mutable_serial() = apply(serial, values);
    return saveModuleConfig(admin, database, name(), config);
}
