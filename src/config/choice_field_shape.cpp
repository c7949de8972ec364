/*
 * Builds the entries a drop-down offers for the current values and finds labels among them, so
 * that a stored number without an entry of its own can still be shown.
 */
#include "config/choice_field_shape.h"

ChoiceEntries ChoiceFieldShape::choices(const ValuesMap& values) const {
    ChoiceEntries list = _parts.options;
    if (_parts.choicesFor) {
        // No list keeps the fixed options, while an empty list replaces them.
        if (std::optional<ChoiceEntries> given = _parts.choicesFor(values)) list = std::move(*given);
    }
    const FieldValue current = values.value(key());
    if (current.isNull()) return list;
    const qint64 number = current.toInt();
    for (const ChoiceEntry& entry : list) {
        if (entry.value == number) return list;
    }
    list.append({_parts.labelFor ? _parts.labelFor(number) : QString::number(number), number});
    return list;
}

std::optional<QString> ChoiceFieldShape::helpFor(qint64 value) const {
    return _parts.helpFor ? _parts.helpFor(value) : std::nullopt;
}

std::optional<QString> ChoiceFieldShape::warnFor(qint64 value) const {
    return _parts.warnFor ? _parts.warnFor(value) : std::nullopt;
}

QString ChoiceFieldShape::labelOf(qint64 value, const ValuesMap& values) const {
    // Puts the asked value in a copy, so choices adds an entry for it when needed: 42 without an
    // entry or labelFor reads "42".
    ValuesMap with = values;
    with.insert(key(), FieldValue(value));
    for (const ChoiceEntry& entry : choices(with)) {
        if (entry.value == value) return entry.label;
    }
    return QString::number(value);
}
