#pragma once

#include "config/field_spec.h"

// A switch; its value is a bool, stored as given.
class BoolFieldSpec : public FieldSpec {
public:
    explicit BoolFieldSpec(FieldBase base) : FieldSpec(std::move(base)) {}
    static std::shared_ptr<const BoolFieldSpec> make(FieldBase base) {
        return std::make_shared<const BoolFieldSpec>(std::move(base));
    }

    FieldKind kind() const override { return FieldKind::boolean; }
};
