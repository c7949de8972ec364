#pragma once

#include "config/field_shape.h"

// One run of consecutive shown shapes with the same group title; the form view draws one card
// per run.
struct FieldGroup {
    std::optional<QString> title;
    FieldShapes shapes;
};
