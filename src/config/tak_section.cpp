/*
 * Offers the TAK team and role as two choice lists and carries the chosen numbers between the
 * radio's message and the page. read puts the stored numbers into the map, fields supplies a name
 * for each number, and apply writes the picked numbers into a copy of the stored message, which
 * save sends on. The position of a name in its array is the number that is stored, so the arrays
 * must follow the order of the enumerations.
 */
#include "config/tak_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/message_fields.h"
#include "config/section_shapes.h"
#include "config/text_field_shape.h"

ValuesMap TakSection::read(const durazodaze::ModuleConfig_TAKConfig& section) {
    return {{QStringLiteral("team"), messagefield::intOf(section, "team")},
            {QStringLiteral("role"), messagefield::intOf(section, "role")}};
}

FieldShapes TakSection::fields() {
    const QString identity = QStringLiteral("Identity");
    ChoiceEntries teams;
    const char* const teamNames[] = {"Default (Cyan)", "White",      "Yellow",    "Orange", "Magenta", "Red",
                                     "Maroon",         "Purple",     "Dark Blue", "Blue",   "Cyan",    "Teal",
                                     "Green",          "Dark Green", "Brown"};
    // The index becomes the stored value: "Blue" is the tenth name and is saved as 9. "Default
    // (Cyan)" is 0 and "Cyan" is 10, so the two stay distinct choices. The bound is a literal and
    // has to grow with the array.
    for (int i = 0; i < 15; ++i) teams.append({QString::fromLatin1(teamNames[i]), i});
    ChoiceEntries roles;
    const char* const roleNames[] = {"Default (Team Member)", "Team Member", "Team Lead", "HQ", "Sniper", "Medic",
                                     "Forward Observer",      "RTO",         "K9"};
    // Numbered in the same way: "Team Member" is 1 and "K9" is 8, the last of the nine.
    for (int i = 0; i < 9; ++i) roles.append({QString::fromLatin1(roleNames[i]), i});
    FieldShapes shapes;
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("team"),
         .label = QStringLiteral("Team"),
         .help = QStringLiteral("These values are included in TAK position reports. Leaving either at its default lets "
                                "the firmware choose Cyan and Team Member."),
         .group = identity},
        {.options = teams});
    shapes << ChoiceFieldShape::make(
        {.key = QStringLiteral("role"), .label = QStringLiteral("Роль"), .group = identity}, {.options = roles});
    return shapes;
}

durazodaze::ModuleConfig_TAKConfig TakSection::apply(const durazodaze::ModuleConfig_TAKConfig& section,
                                                     const ValuesMap& values) {
    durazodaze::ModuleConfig_TAKConfig copy = section;
    // Each field is written on its own, so an unknown team number does not stop a valid role from
    // being stored.
    messagefield::writeEnumIfKnown(copy, "team", values, QStringLiteral("team"));
    messagefield::writeEnumIfKnown(copy, "role", values, QStringLiteral("role"));
    return copy;
}

QFuture<bool> TakSection::save(const AdminSettings& admin, AppDatabase& database,
                               const durazodaze::ModuleConfig_TAKConfig& section, const ValuesMap& values) {
    durazodaze::ModuleConfig config;
    *config.mutable_tak() = apply(section, values);
    return saveModuleConfig(admin, database, name(), config);
}
