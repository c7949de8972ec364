/*
 * Groups the steps of editing this module as static functions: read() fills the form values,
 * fields() describes their controls and save() sends the edited values on.
 */
#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's external notification module (the "externalNotification" module section): alert
// outputs on GPIO pins, buzzer and vibration.
class ExternalNotificationSection {
public:
    ExternalNotificationSection() = delete;

    static QString name() { return QStringLiteral("externalNotification"); }

    static ValuesMap read(const durazodaze::ModuleConfig_ExternalNotificationConfig& section);
    static FieldShapes fields();
    // Returns a changed copy; the section passed in stays as it is.
    static durazodaze::ModuleConfig_ExternalNotificationConfig apply(
        const durazodaze::ModuleConfig_ExternalNotificationConfig& section, const ValuesMap& values);
    // Calls apply() itself, so pass the unedited section with the form values.
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_ExternalNotificationConfig& section,
                                            const ValuesMap& values);
};
