/*
 * Builds form shapes and rules that depend on other form values. The rules are closures that own
 * copies of their arguments and look at the values passed on each call, so they follow the form as
 * it is edited.
 */
#include "config/section_shapes.h"

#include "config/bool_field_shape.h"
#include "config/intervals.h"

namespace sectionshapes {

std::shared_ptr<const ChoiceFieldShape> intervals(FieldBase base, const QList<qint64>& seconds) {
    return ChoiceFieldShape::make(std::move(base),
                                  {.options = Intervals::choices(seconds), .labelFor = &Intervals::label});
}

// A null `help` becomes no help text at all, not an empty one. The key is read as Latin-1, so it
// should be plain ASCII.
FieldShapePtr switchField(const char* key, const char* label, const QString& group, const char* help,
                          FieldBase::Predicate shown) {
    return BoolFieldShape::make({.key = QString::fromLatin1(key),
                                 .label = QString::fromUtf8(label),
                                 .help = help ? std::optional<QString>(QString::fromUtf8(help)) : std::nullopt,
                                 .group = group,
                                 .visibleWhen = std::move(shown)});
}

FieldBase::Predicate whileOn(const QString& key) {
    return [key](const ValuesMap& v) -> std::optional<bool> { return boolIn(v, key); };
}

std::function<std::optional<ChoiceEntries>(const ValuesMap&)> unsetShownAs(const QString& key,
                                                                           const QList<qint64>& seconds,
                                                                           qint64 shownAs) {
    // The list is rebuilt on each call. With 900 and 1800 offered, `shownAs` 900 and a current
    // value of 0, the entries carry 0 and 1800; once the value is no longer 0, they carry 900 and
    // 1800 again. A `shownAs` missing from `seconds` changes nothing.
    return [key, seconds, shownAs](const ValuesMap& v) -> std::optional<ChoiceEntries> {
        ChoiceEntries entries = Intervals::choices(seconds);
        if (intIn(v, key) == 0) {
            for (ChoiceEntry& entry : entries) {
                if (entry.value == shownAs) entry.value = 0;
            }
        }
        return entries;
    };
}

}  // namespace sectionshapes
