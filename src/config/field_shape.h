#pragma once

#include "config/field_value.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The kind of a field shape, which fixes the type of its value and the control that edits it.
enum class FieldKind { boolean, integer, real, choice, text, pinList };

// What every field shape has: the key of its value, the label and help of its control, the card
// it belongs to and when it is shown and editable.
struct FieldBase {
    // A condition over the values; a null result counts as "yes".
    using Predicate = std::function<std::optional<bool>(const ValuesMap&)>;

    QString key;
    QString label;
    std::optional<QString> help{};
    // Title of the card; consecutive shown shapes with the same group share one card.
    std::optional<QString> group{};
    // False hides the field and leaves its value out of validation.
    Predicate visibleWhen{};
    // False shows the control dimmed and ignores input on it.
    Predicate enabledWhen{};
};

// The declaration of one editable setting: an immutable description of one entry of a section's
// values. The kinds derive from it; lists of shapes are shared between forms.
class FieldShape {
public:
    explicit FieldShape(FieldBase base) : _base(std::move(base)) {}
    virtual ~FieldShape() = default;
    FieldShape(const FieldShape&) = delete;
    FieldShape& operator=(const FieldShape&) = delete;

    virtual FieldKind kind() const = 0;

    const QString& key() const { return _base.key; }
    const QString& label() const { return _base.label; }
    const std::optional<QString>& help() const { return _base.help; }
    const std::optional<QString>& group() const { return _base.group; }
    bool hasVisibleWhen() const { return bool(_base.visibleWhen); }

    // The result of visibleWhen on the values; true without a condition or for a null result.
    bool visible(const ValuesMap& values) const;
    // The result of enabledWhen on the values, read the same way.
    bool enabled(const ValuesMap& values) const;

    // The value to store for an input; the base stores the input unchanged.
    virtual FieldValue normalize(const FieldValue& input) const { return input; }
    // The error text of a value, or none; the base knows no errors.
    virtual std::optional<QString> validate(const FieldValue& value) const;

private:
    FieldBase _base;
};

using FieldShapePtr = std::shared_ptr<const FieldShape>;
using FieldShapes = QList<FieldShapePtr>;

// The shape of that key in the list; null when there is none.
FieldShapePtr findShape(const FieldShapes& shapes, const QString& key);
