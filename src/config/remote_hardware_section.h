#pragma once

#include "config/choice_entry.h"
#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's remote hardware module (the "remoteHardware" module section): two switches and the
// list of GPIO pins it offers to the mesh, edited as one pin-list value.
class RemoteHardwareSection {
public:
    RemoteHardwareSection() = delete;

    static QString name() { return QStringLiteral("remoteHardware"); }

    static ValuesMap read(const durazodaze::ModuleConfig_RemoteHardwareConfig& section);
    static FieldShapes fields();
    // The pin list is written anew when it changed (a type number that is no pin type becomes
    // UNKNOWN); an unchanged list keeps the stored pins as they came.
    static durazodaze::ModuleConfig_RemoteHardwareConfig apply(
        const durazodaze::ModuleConfig_RemoteHardwareConfig& section, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_RemoteHardwareConfig& section,
                                            const ValuesMap& values);

    // One choice per pin type, labelled by its schema name.
    static const ChoiceEntries& types();
};
