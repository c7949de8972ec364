/*
 * Converts the remote hardware settings between the protobuf message and the form. The two
 * switches go through a field table, while the repeated pin messages travel as a single RemotePins
 * value under "availablePins". That value is built by one helper for both reading and comparing,
 * so apply() can tell an edited list from an untouched one and rewrites the pins only when they
 * differ. The result is wrapped in a ModuleConfig by save().
 */
#include "config/remote_hardware_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/pin_list_field_shape.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"
#include "core/proto/enum_values.h"
#include "core/proto/field_range.h"
#include "core/proto/wire.h"

namespace {

constexpr MappedFields _remoteHardwareFields{
    {"enabled", "enabled", MappedField::Kind::boolean},
    {"allowUndefinedPinAccess", "allow_undefined_pin_access", MappedField::Kind::boolean},
};

// Used by read() to fill the form and by apply() to detect an edit. Both sides must convert a pin
// the same way, or an untouched list would look changed and be rewritten.
RemotePins _pinsOf(const durazodaze::ModuleConfig_RemoteHardwareConfig& section) {
    RemotePins pins;
    for (const durazodaze::RemoteHardwarePin& pin : section.available_pins())
        pins.pins.append(
            {qint64(pin.gpio_pin()), QString::fromStdString(pin.name()), int(messagefield::intOf(pin, "type"))});
    return pins;
}

}  // namespace

// The list is built from the enum on the first call and kept for the life of the program, so the
// returned reference stays valid.
const ChoiceEntries& RemoteHardwareSection::types() {
    static const ChoiceEntries entries = [] {
        ChoiceEntries list;
        for (const auto type : enumValues<durazodaze::RemoteHardwarePinType>())
            list.append({enumName(type), int(type)});
        return list;
    }();
    return entries;
}

ValuesMap RemoteHardwareSection::read(const durazodaze::ModuleConfig_RemoteHardwareConfig& section) {
    ValuesMap values = messagefield::readAll(section, _remoteHardwareFields);
    values.insert(QStringLiteral("availablePins"), _pinsOf(section));
    return values;
}

FieldShapes RemoteHardwareSection::fields() {
    const QString group = QStringLiteral("Настройка удаленного оборудования");
    FieldShapes shapes;
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("enabled"), .label = QStringLiteral("Удаленное оборудование включено"), .group = group});
    shapes << BoolFieldShape::make({.key = QStringLiteral("allowUndefinedPinAccess"),
                                    .label = QStringLiteral("Разрешить неопределённый контакт"),
                                    .group = group});
    // The choices offered for a pin carry the enum numbers from types(), which apply() turns back
    // into enum values.
    shapes << PinListFieldShape::make(
        {.key = QStringLiteral("availablePins"), .label = QStringLiteral("Доступные контакты"), .group = group}, 4, 14,
        types());
    return shapes;
}

durazodaze::ModuleConfig_RemoteHardwareConfig RemoteHardwareSection::apply(
    const durazodaze::ModuleConfig_RemoteHardwareConfig& section, const ValuesMap& values) {
    durazodaze::ModuleConfig_RemoteHardwareConfig copy = section;
    messagefield::writeAll(copy, values, _remoteHardwareFields);
    const FieldValue pins = values.value(QStringLiteral("availablePins"));
    // A null value means the form holds no pin list, so the stored pins stay. The comparison
    // respects order: stored pins 4 and 5 edited to 5 and 4 are unequal and get written anew.
    if (pins.isNull() || pins.toPins() == _pinsOf(section)) return copy;
    copy.clear_available_pins();
    for (const RemotePin& entry : pins.toPins().pins) {
        durazodaze::RemoteHardwarePin* pin = copy.add_available_pins();
        // The form holds the pin number as a signed 64-bit value and the message as an unsigned
        // 32-bit one, hence the conversion through checkedUint32.
        pin->set_gpio_pin(checkedUint32(entry.gpio));
        pin->set_name(entry.name.toStdString());
        // A number outside the enum gives no value here and falls back to 0: type 2 stays 2, type
        // 9 becomes 0.
        const auto type = valueOf<durazodaze::RemoteHardwarePinType>(entry.type);
        pin->set_type(type.value_or(durazodaze::RemoteHardwarePinType(0)));
    }
    forgetRetainedField(copy, durazodaze::ModuleConfig_RemoteHardwareConfig::kAvailablePinsFieldNumber);
    return copy;
}

QFuture<bool> RemoteHardwareSection::save(const AdminSettings& admin, AppDatabase& database,
                                          const durazodaze::ModuleConfig_RemoteHardwareConfig& section,
                                          const ValuesMap& values) {
    durazodaze::ModuleConfig config;
    *config.mutable_remote_hardware() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
