#pragma once

#include "config/field_shape.h"

// A text field whose value is cut to a number of UTF-8 bytes; `obscure` hides the input.
class TextFieldShape : public FieldShape {
public:
    using Validator = std::function<std::optional<QString>(const QString&)>;

    TextFieldShape(FieldBase base, int maxBytes, bool obscure = false, Validator validator = {})
        : FieldShape(std::move(base)), _maxBytes(maxBytes), _obscure(obscure), _validator(std::move(validator)) {}
    static std::shared_ptr<const TextFieldShape> make(FieldBase base, int maxBytes, bool obscure = false,
                                                      Validator validator = {}) {
        return std::make_shared<const TextFieldShape>(std::move(base), maxBytes, obscure, std::move(validator));
    }

    FieldKind kind() const override { return FieldKind::text; }
    int maxBytes() const { return _maxBytes; }
    bool obscure() const { return _obscure; }

    // trimToBytes of the input to maxBytes; null stays null.
    FieldValue normalize(const FieldValue& input) const override;
    // The validator's verdict on the text (null read as the empty text); none without one.
    std::optional<QString> validate(const FieldValue& value) const override;

private:
    int _maxBytes;
    bool _obscure;
    Validator _validator;
};
