/*
 * Evaluates the optional conditions of a shape and finds shapes by key.
 */
#include "config/field_shape.h"

namespace {

bool _holds(const FieldBase::Predicate& predicate, const ValuesMap& values) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!predicate) return true;
    return predicate(values).value_or(true);
}

}  // namespace

bool FieldShape::visible(const ValuesMap& values) const { return _holds(_base.visibleWhen, values); }

bool FieldShape::enabled(const ValuesMap& values) const { return _holds(_base.enabledWhen, values); }

std::optional<QString> FieldShape::validate(const FieldValue&) const { return std::nullopt; }

FieldShapePtr findShape(const FieldShapes& shapes, const QString& key) {
    for (const FieldShapePtr& shape : shapes) {
        // With duplicate keys the first shape in list order wins.
        if (shape->key() == key) return shape;
    }
    return nullptr;
}
