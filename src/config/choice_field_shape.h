#pragma once

#include "config/choice_entry.h"
#include "config/field_shape.h"

// The parts of a drop-down beyond the base: the offered entries and the texts for values.
struct ChoiceParts {
    using TextFor = std::function<std::optional<QString>(qint64)>;

    // The description of the selected value, shown after the general help.
    TextFor helpFor{};
    // A text the user confirms before a newly picked value is stored.
    TextFor warnFor{};
    // The fixed entries (empty when choicesFor gives them).
    ChoiceEntries options{};
    // Entries that depend on other values; replaces options when it gives a list.
    std::function<std::optional<ChoiceEntries>(const ValuesMap&)> choicesFor{};
    // The label of a value that is not among the offered entries.
    std::function<QString(qint64)> labelFor{};
};

// A drop-down of choice entries; its value is the entry's number.
class ChoiceFieldShape : public FieldShape {
public:
    ChoiceFieldShape(FieldBase base, ChoiceParts parts) : FieldShape(std::move(base)), _parts(std::move(parts)) {}
    static std::shared_ptr<const ChoiceFieldShape> make(FieldBase base, ChoiceParts parts) {
        return std::make_shared<const ChoiceFieldShape>(std::move(base), std::move(parts));
    }

    FieldKind kind() const override { return FieldKind::choice; }
    const ChoiceEntries& options() const { return _parts.options; }

    // The entries to offer for these values. The stored value is always among them: when no
    // offered entry has it, one last entry is added for it, labelled by labelFor or by the
    // number in decimal.
    ChoiceEntries choices(const ValuesMap& values) const;
    std::optional<QString> helpFor(qint64 value) const;
    std::optional<QString> warnFor(qint64 value) const;
    // The label of a value: the offered entry's, else labelFor's, else the number in decimal.
    QString labelOf(qint64 value, const ValuesMap& values) const;

private:
    ChoiceParts _parts;
};
