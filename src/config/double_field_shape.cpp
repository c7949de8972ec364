/*
 * Normalizes real-number input, testing for NaN before the clamp because std::clamp would return
 * NaN unchanged.
 */
#include "config/double_field_shape.h"

#include <algorithm>
#include <cmath>

FieldValue DoubleFieldShape::normalize(const FieldValue& input) const {
    if (input.isNull()) return input;
    const double real = input.toReal();
    if (std::isnan(real)) return FieldValue(_min);
    return FieldValue(std::clamp(real, _min, _max));
}
