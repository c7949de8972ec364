#pragma once

#include "config/field_spec.h"

// One run of consecutive shown specs with the same group title; the form view draws one card
// per run.
struct FieldGroup {
    std::optional<QString> title;
    FieldSpecs specs;
};
