#pragma once

#include "config/field_shape.h"

// A switch; its value is a bool, stored as given.
class BoolFieldShape : public FieldShape {
public:
    explicit BoolFieldShape(FieldBase base) : FieldShape(std::move(base)) {}
    static std::shared_ptr<const BoolFieldShape> make(FieldBase base) {
        return std::make_shared<const BoolFieldShape>(std::move(base));
    }

    FieldKind kind() const override { return FieldKind::boolean; }
};
