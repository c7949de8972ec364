/*
 * Turns a number input into a whole number within the bounds.
 */
#include "config/int_field_shape.h"

#include <algorithm>
#include <cmath>

FieldValue IntFieldShape::normalize(const FieldValue& input) const {
    if (input.isNull()) return input;
    if (input.isReal()) {
        const double real = input.toReal();
        if (std::isnan(real)) return FieldValue(_min);
        // Clamping comes before the cast, so infinity becomes _max; 2.5 rounds to 3.
        return FieldValue(qint64(std::clamp(std::round(real), double(_min), double(_max))));
    }
    return FieldValue(std::clamp(input.toInt(), _min, _max));
}
