#pragma once

#include "config/field_shape.h"

// A whole-number field with a unit after it. An input outside min..max is stored as the nearest
// bound; a number is never reported as invalid.
class IntFieldShape : public FieldShape {
public:
    IntFieldShape(FieldBase base, qint64 min, qint64 max, std::optional<QString> unit = std::nullopt)
        : FieldShape(std::move(base)), _min(min), _max(max), _unit(std::move(unit)) {}
    static std::shared_ptr<const IntFieldShape> make(FieldBase base, qint64 min, qint64 max,
                                                     std::optional<QString> unit = std::nullopt) {
        return std::make_shared<const IntFieldShape>(std::move(base), min, max, std::move(unit));
    }

    FieldKind kind() const override { return FieldKind::integer; }
    qint64 min() const { return _min; }
    qint64 max() const { return _max; }
    const std::optional<QString>& unit() const { return _unit; }

    // The input clamped to min..max; a real input is rounded to the nearest whole number first.
    // Null stays null.
    FieldValue normalize(const FieldValue& input) const override;

private:
    qint64 _min;
    qint64 _max;
    std::optional<QString> _unit;
};
