#pragma once

#include "config/field_shape.h"

// A real-number field with a unit after it. An input outside min..max is stored as the nearest
// bound; a number is never reported as invalid.
class DoubleFieldShape : public FieldShape {
public:
    DoubleFieldShape(FieldBase base, double min, double max, std::optional<QString> unit = std::nullopt)
        : FieldShape(std::move(base)), _min(min), _max(max), _unit(std::move(unit)) {}
    static std::shared_ptr<const DoubleFieldShape> make(FieldBase base, double min, double max,
                                                        std::optional<QString> unit = std::nullopt) {
        return std::make_shared<const DoubleFieldShape>(std::move(base), min, max, std::move(unit));
    }

    FieldKind kind() const override { return FieldKind::real; }
    double min() const { return _min; }
    double max() const { return _max; }
    const std::optional<QString>& unit() const { return _unit; }

    // The input as a real number clamped to min..max; NaN, which has no place in the range, is
    // stored as min. Null stays null.
    FieldValue normalize(const FieldValue& input) const override;

private:
    double _min;
    double _max;
    std::optional<QString> _unit;
};
