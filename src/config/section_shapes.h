#pragma once

// Shape builders and rules shared by several section models.

#include "config/choice_field_shape.h"
#include "config/field_shape.h"

#include <QList>

namespace sectionshapes {

// A drop-down of durations in seconds, labelled (also for a stored value outside the list) by
// Intervals::label.
std::shared_ptr<const ChoiceFieldShape> intervals(FieldBase base, const QList<qint64>& seconds);
// An on/off switch; `label` and `help` are UTF-8.
FieldShapePtr switchField(const char* key, const char* label, const QString& group, const char* help = nullptr,
                          FieldBase::Predicate shown = {});
// Shown while the switch under `key` is on.
FieldBase::Predicate whileOn(const QString& key);
// The offered entries with the one of `shownAs` seconds replaced by an entry of the same label
// whose value is 0, when the current value under `key` is 0: an unset interval shows as that
// entry and choosing it keeps 0.
std::function<std::optional<ChoiceEntries>(const ValuesMap&)> unsetShownAs(const QString& key,
                                                                           const QList<qint64>& seconds,
                                                                           qint64 shownAs);

}  // namespace sectionshapes
