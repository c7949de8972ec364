/*
 * Maps the Bluetooth settings to form values and back, with special handling for the PIN, which is
 * a number in the message but text in the form. read() and apply() must agree on that conversion,
 * since apply() calls read() to find out whether the PIN text was changed. The mode decides both
 * whether the PIN field is shown and whether its text is looked at on saving. A bad new PIN makes
 * apply() throw, and so save() as well, before anything is sent.
 */
#include "config/bluetooth_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/message_fields.h"
#include "config/text_field_shape.h"

#include <QRegularExpression>

namespace {

// Returns an optional to fit the visibility condition of a field, but it holds a value on every
// call, which is why apply() can dereference it unchecked.
std::optional<bool> _fixed(const ValuesMap& v) { return intIn(v, QStringLiteral("mode")) == 1; }

}  // namespace

bool BluetoothSection::isValidPin(const QString& text) {
    // A leading zero is refused because the PIN is stored as a number: "012345" would become 12345
    // and come back as five digits. The expression is static so that it is built once.
    static const QRegularExpression pin(QStringLiteral("^[1-9][0-9]{5}$"));
    return pin.match(text).hasMatch();
}

ValuesMap BluetoothSection::read(const durazodaze::Config_BluetoothConfig& bluetooth) {
    ValuesMap values;
    values.insert(QStringLiteral("enabled"), bluetooth.enabled());
    values.insert(QStringLiteral("mode"), messagefield::intOf(bluetooth, "mode"));
    // A stored 0 becomes empty text, so the form does not show "0" as if it were a PIN.
    values.insert(QStringLiteral("fixedPin"),
                  bluetooth.fixed_pin() == 0 ? QString() : QString::number(bluetooth.fixed_pin()));
    return values;
}

FieldShapes BluetoothSection::fields() {
    const QString group = QStringLiteral("Параметры");
    FieldShapes shapes;
    shapes << BoolFieldShape::make({.key = QStringLiteral("enabled"),
                                    .label = QStringLiteral("Bluetooth включен"),
                                    .help = QStringLiteral("Включить Bluetooth на устройстве"),
                                    .group = group});
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("mode"),
                                      .label = QStringLiteral("Режим сопряжения"),
                                      .help = QStringLiteral("Стратегия подключения Bluetooth"),
                                      .group = group},
                                     {.options = {{QStringLiteral("Random Pin"), 0},
                                                  {QStringLiteral("Фиксированный PIN"), 1},
                                                  {QStringLiteral("No PIN (Just Works)"), 2}}});
    // The checking function returns nothing to accept the text and a message to refuse it.
    shapes << TextFieldShape::make(
        {.key = QStringLiteral("fixedPin"),
         .label = QStringLiteral("Фиксированный PIN"),
         .help = QStringLiteral("Фиксированный PIN-код для подключения к Bluetooth. Используется при соединении с "
                                "фиксированным PIN-кодом"),
         .group = group,
         .visibleWhen = _fixed},
        6, false, [](const QString& text) -> std::optional<QString> {
            if (isValidPin(text)) return std::nullopt;
            return QStringLiteral("Длина пин-кода BLE должна быть 6 цифр.");
        });
    return shapes;
}

durazodaze::Config_BluetoothConfig BluetoothSection::apply(const durazodaze::Config_BluetoothConfig& bluetooth,
                                                           const ValuesMap& values) {
    durazodaze::Config_BluetoothConfig copy = bluetooth;
    // The PIN is kept out of this table because it needs converting and is written only under the
    // condition below.
    messagefield::writeAll(
        copy, values,
        {{"enabled", "enabled", MappedField::Kind::boolean}, {"mode", "mode", MappedField::Kind::integer}});
    // In the other modes the PIN text is ignored and the stored number stays in the copy, ready
    // for a return to the fixed mode.
    if (*_fixed(values)) {
        const QString pin = textIn(values, QStringLiteral("fixedPin"));
        // An unchanged PIN is let through before the check, so an odd stored value does not block
        // saving the other settings. A stored 1234 reads as "1234", which isValidPin() refuses,
        // yet it may stay.
        const QString stored = read(bluetooth).value(QStringLiteral("fixedPin")).toText();
        if (pin == stored) return copy;
        // The form refuses another text while the field is shown; a PIN that is not six digits is
        // never written.
        if (!isValidPin(pin)) throw std::invalid_argument("PIN-код должен состоять из шести цифр");
        messagefield::setInt(copy, "fixed_pin", pin.toLongLong());
    }
    return copy;
}

QFuture<bool> BluetoothSection::save(const AdminSettings& admin, AppDatabase& database,
                                     const durazodaze::Config_BluetoothConfig& bluetooth, const ValuesMap& values) {
    durazodaze::Config config;
    *config.mutable_bluetooth() = apply(bluetooth, values);
    return saveConfig(admin, database, name(), config);
}
