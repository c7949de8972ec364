/*
 * Trims and checks a text field's value in two independent steps: validate judges the text it is
 * handed and does not trim it first.
 */
#include "config/text_field_shape.h"

#include "config/trim_to_bytes.h"

FieldValue TextFieldShape::normalize(const FieldValue& input) const {
    if (input.isNull()) return input;
    return FieldValue(trimToBytes(input.toText(), _maxBytes));
}

std::optional<QString> TextFieldShape::validate(const FieldValue& value) const {
    if (!_validator) return std::nullopt;
    return _validator(value.isNull() ? QString() : value.toText());
}
