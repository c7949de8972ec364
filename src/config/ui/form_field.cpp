/*
 * Turns a field shape and the form's working value into the state one control shows, and passes
 * the control's edits back to the form. An edit checks _mayEdit and writes with the form's set;
 * refresh then reads the form into cached members, so the control shows what the form holds and
 * not what was typed. Where the two can differ without a change in the cache, the edit methods
 * announce valueChanged themselves. Pin edits replace the whole list as one value.
 */
#include "config/ui/form_field.h"

#include "config/choice_field_shape.h"
#include "config/double_field_shape.h"
#include "config/int_field_shape.h"
#include "config/pin_list_field_shape.h"
#include "config/settings_form.h"
#include "config/text_field_shape.h"

#include <QLocale>

#include <cmath>

namespace {

FormField::Kind kindOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::boolean:
            return FormField::Switch;
        case FieldKind::integer:
            return FormField::Integer;
        case FieldKind::real:
            return FormField::Real;
        case FieldKind::choice:
            return FormField::Choice;
        case FieldKind::text:
            return FormField::Text;
        case FieldKind::pinList:
            return FormField::PinList;
    }
    return FormField::Text;
}

// The kind is what makes the static cast valid; other shapes give null, which callers use as their
// kind check.
const ChoiceFieldShape* asChoice(const FieldShapePtr& shape) {
    return shape->kind() == FieldKind::choice ? static_cast<const ChoiceFieldShape*>(shape.get()) : nullptr;
}

const PinListFieldShape* asPins(const FieldShapePtr& shape) {
    return shape->kind() == FieldKind::pinList ? static_cast<const PinListFieldShape*>(shape.get()) : nullptr;
}

// Tells whether the cached member changed, which decides if refresh has anything to announce.
template <class T>
bool update(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

// The kind is read from the member because the parameter has been moved from, so _shape must stay
// declared before _kind.
FormField::FormField(SettingsForm& form, FieldShapePtr shape, QObject* parent)
    : QObject(parent), _form(form), _shape(std::move(shape)), _kind(kindOf(_shape->kind())) {
    refresh();
}

QString FormField::unit() const {
    if (_shape->kind() == FieldKind::integer)
        return static_cast<const IntFieldShape*>(_shape.get())->unit().value_or(QString());
    if (_shape->kind() == FieldKind::real)
        return static_cast<const DoubleFieldShape*>(_shape.get())->unit().value_or(QString());
    return {};
}

bool FormField::obscure() const {
    return _shape->kind() == FieldKind::text && static_cast<const TextFieldShape*>(_shape.get())->obscure();
}

// In the order of pinTypes(), so a label's position is the row pinTypeIndex returns and setPinType
// takes.
QStringList FormField::pinTypeLabels() const {
    QStringList labels;
    if (const PinListFieldShape* pins = asPins(_shape))
        for (const ChoiceEntry& entry : pins->pinTypes()) labels.append(entry.label);
    return labels;
}

QString FormField::numberText(const FieldValue& value) {
    if (value.isInt()) return QString::number(value.toInt());
    if (!value.isReal()) return {};
    const double real = value.toReal();
    // 868.0 becomes "868" and 868.125 stays "868.125". The limit of 1e15 keeps the cast to qint64
    // in range; larger numbers take the shortest form below.
    if (std::isfinite(real) && real == std::floor(real) && std::fabs(real) < 1e15) return QString::number(qint64(real));
    return QString::number(real, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> FormField::parseReal(const QString& text) {
    QString typed = text.trimmed();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = typed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// No rounding and no wrapping: "1.5" and numbers beyond 64 bits give none.
std::optional<qint64> FormField::parseInteger(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Updates all cached members first and emits last, so a slot that reads several properties sees
// them from the same state of the form.
void FormField::refresh() {
    const ValuesMap values = _form.values();
    const FieldValue value = _form.value(key());
    bool state = false;
    bool shown = false;

    QString help = _shape->help().value_or(QString());
    const ChoiceFieldShape* choice = asChoice(_shape);
    if (choice && value.isInt()) {
        const QString forValue = choice->helpFor(value.toInt()).value_or(QString());
        if (!forValue.isEmpty()) help = help.isEmpty() ? forValue : help + QStringLiteral("\n\n") + forValue;
    }
    // The |= evaluates its right side every time; a short-circuiting || would skip later updates
    // once one had changed.
    state |= update(_help, help);
    state |= update(_enabled, _shape->enabled(values));
    state |= update(_active, !_form.saving());
    state |= update(_error, _form.error(key()).value_or(QString()));

    switch (_kind) {
        case Switch:
            shown |= update(_checked, value.isBool() && value.toBool());
            break;
        case Integer:
        case Real:
            shown |= update(_text, numberText(value));
            break;
        case Text:
            shown |= update(_text, value.isText() ? value.toText() : QString());
            break;
        case Choice: {
            // The entries may depend on other fields' values, so they are renewed before the index
            // is looked up in them.
            _choices.setEntries(choice->choices(values));
            shown |= update(_choiceIndex, value.isInt() ? _choices.indexOf(value.toInt()) : -1);
            break;
        }
        case PinList: {
            // A value of another type shows as an empty list.
            const RemotePins pins = value.isPins() ? value.toPins() : RemotePins{};
            _pins.setPins(pins);
            state |= update(_canAddPin, pins.pins.size() < maxPins && !_form.saving());
            break;
        }
    }
    if (state) emit stateChanged();
    if (shown) emit valueChanged();
}

// Asks the shape with the form's current values rather than the cached flag, which may be older.
// Typed inputs pass true and stay editable during a save; the other controls pass false.
bool FormField::_mayEdit(bool whileSaving) const {
    if (_locked || !_shape->enabled(_form.values())) return false;
    return whileSaving || !_form.saving();
}

void FormField::setChecked(bool on) {
    if (_kind != Switch || !_mayEdit(false)) {
        emit valueChanged();  // a switch that was flipped shows the stored value again
        return;
    }
    _form.set(key(), on);
}

void FormField::editNumber(const QString& typed) {
    if (_kind != Integer && _kind != Real) return;
    if (!_mayEdit(true)) {
        // Puts the stored number back into an input that may not be edited.
        _showStored(typed);
        return;
    }
    if (_kind == Integer) {
        // Text that does not parse leaves both form and input alone, so a half-typed "-" is not
        // wiped while the user goes on.
        if (const std::optional<qint64> number = parseInteger(typed)) {
            _form.set(key(), *number);
            _showStored(typed);
        }
    } else if (const std::optional<double> number = parseReal(typed)) {
        _form.set(key(), *number);
        _showStored(typed);
    }
}

void FormField::editText(const QString& typed) {
    if (_kind != Text) return;
    if (_mayEdit(true)) _form.set(key(), typed);
    _showStored(typed);
}

void FormField::_showStored(const QString& typed) {
    // The form may store something else than was typed (a text cut to its byte limit, a number
    // clamped to its bounds) that equals what it held before, so the form's change announces no
    // new value: the input must still show what will be saved.
    refresh();
    // With 100 stored as the upper bound and 150 typed, the clamped value is 100 again: refresh
    // finds no change, 150 differs from 100, and the signal resets the input.
    if (!keepsTyped(typed)) emit valueChanged();
}

QString FormField::warningFor(int row) const {
    const ChoiceFieldShape* choice = asChoice(_shape);
    if (!choice || row < 0 || row >= _choices.entries().size()) return {};
    return choice->warnFor(_choices.entries()[row].value).value_or(QString());
}

// Stores without looking at the warning, so warningFor must be asked first.
void FormField::pick(int row) {
    if (_kind != Choice || row < 0 || row >= _choices.entries().size() || !_mayEdit(false)) {
        emit valueChanged();  // the drop-down shows the stored entry again
        return;
    }
    _form.set(key(), _choices.entries()[row].value);
    // Sent even when the picked entry was already the stored one, a case in which refresh has
    // nothing to announce.
    emit valueChanged();
}

// Numbers are compared by value, so "868,0" stays in the input while the text is "868" and the
// user's typing is not rewritten. An Integer field is compared through parseReal as well.
bool FormField::keepsTyped(const QString& typed) const {
    if (typed == _text) return true;
    if (_kind == Integer || _kind == Real) {
        const std::optional<double> shown = parseReal(typed);
        const std::optional<double> current = parseReal(_text);
        return shown && current && *shown == *current;
    }
    return false;
}

int FormField::pinTypeIndex(int value) const {
    if (const PinListFieldShape* pins = asPins(_shape))
        for (int row = 0; row < pins->pinTypes().size(); ++row)
            if (pins->pinTypes()[row].value == value) return row;
    return -1;
}

// The form holds the pin list as one value, so the pin methods copy the list, change the copy and
// store it whole.
void FormField::_setPins(const RemotePins& pins) { _form.set(key(), pins); }

void FormField::setPinGpio(int row, const QString& typed) {
    if (_kind != PinList || !_mayEdit(false)) return;
    const std::optional<qint64> gpio = parseInteger(typed);
    RemotePins pins = _pins.pins();
    // Unreadable numbers and rows outside the list change nothing; the old gpio stays.
    if (!gpio || row < 0 || row >= pins.pins.size()) return;
    pins.pins[row].gpio = *gpio;
    _setPins(pins);
}

QString FormField::setPinName(int row, const QString& name) {
    RemotePins pins = _pins.pins();
    // A row that does not exist has no stored name, so the input keeps its own text.
    if (_kind != PinList || row < 0 || row >= pins.pins.size()) return name;
    if (_mayEdit(false)) {
        pins.pins[row].name = name;
        _setPins(pins);
        // Brings the pin rows up to date before the name is read back, since the form may have
        // stored a shorter one.
        refresh();
    }
    // When the edit was not allowed this is the old name, which resets the input. value(row) gives
    // a default pin if the row is gone, where indexing would be out of range.
    return _pins.pins().pins.value(row).name;
}

void FormField::setPinType(int row, int typeIndex) {
    const PinListFieldShape* shape = asPins(_shape);
    if (!shape || !_mayEdit(false)) return;
    RemotePins pins = _pins.pins();
    if (row < 0 || row >= pins.pins.size()) return;
    // An index outside the offered types, such as -1 for no selection, is stored as type 0.
    pins.pins[row].type =
        typeIndex >= 0 && typeIndex < shape->pinTypes().size() ? int(shape->pinTypes()[typeIndex].value) : 0;
    _setPins(pins);
}

void FormField::removePin(int row) {
    if (_kind != PinList || !_mayEdit(false)) return;
    RemotePins pins = _pins.pins();
    if (row < 0 || row >= pins.pins.size()) return;
    pins.pins.removeAt(row);
    _setPins(pins);
}

void FormField::addPin() {
    // The limit is checked again here and not left to canAddPin: with 3 pins a fourth is added,
    // with 4 nothing happens. A stored list that is already longer is not cut.
    if (_kind != PinList || !_mayEdit(false) || _pins.pins().pins.size() >= maxPins) return;
    RemotePins pins = _pins.pins();
    pins.pins.append(RemotePin{});
    _setPins(pins);
}
