/*
 * Answers whether a field is shown and editable; an absent condition or a null result means yes.
 */
#include "config/field_spec.h"

namespace {

bool _holds(const FieldBase::Predicate& predicate, const ValuesMap& values) {
    // Must precede the call, which throws on an empty function.
    if (!predicate) return true;
    return predicate(values).value_or(true);
}

}  // namespace

bool FieldSpec::visible(const ValuesMap& values) const { return _holds(_base.visibleWhen, values); }

bool FieldSpec::enabled(const ValuesMap& values) const { return _holds(_base.enabledWhen, values); }

std::optional<QString> FieldSpec::validate(const FieldValue&) const { return std::nullopt; }
