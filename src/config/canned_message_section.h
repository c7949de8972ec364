#pragma once

#include "config/choice_entry.h"
#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The input settings of the radio's canned message module (the "cannedMessage" module section).
// A preset chosen in the form ("preset", never sent to the radio and read as 0 every time)
// fills the control type, pins and key events from a table and locks them.
class CannedMessageSection {
public:
    CannedMessageSection() = delete;

    static QString name() { return QStringLiteral("cannedMessage"); }

    static ValuesMap read(const durazodaze::ModuleConfig_CannedMessageConfig& section);
    static FieldShapes fields();
    static void adjust(ValuesMap& values);
    // A key event number that is no input event is written as NONE, unless it is the number the
    // radio reported (which goes back as it came).
    static durazodaze::ModuleConfig_CannedMessageConfig apply(
        const durazodaze::ModuleConfig_CannedMessageConfig& section, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_CannedMessageConfig& section,
                                            const ValuesMap& values);

    // The key event choices.
    static const ChoiceEntries& events();
};
