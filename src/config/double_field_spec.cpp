/*
 * Clamps a real input to _min.._max; NaN is caught first, since std::clamp would hand it back.
 */
#include "config/double_field_spec.h"

#include <algorithm>
#include <cmath>

FieldValue DoubleFieldSpec::normalize(const FieldValue& input) const {
    if (input.isNull()) return input;
    const double real = input.toReal();
    if (std::isnan(real)) return FieldValue(_min);
    return FieldValue(std::clamp(real, _min, _max));
}
