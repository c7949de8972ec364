#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's traffic management module (the "trafficManagement" module section, firmware 2.8
// on). The radio holds five numbers; the form shows a master switch and one switch per feature,
// derived from the numbers on reading and turned back into numbers by adjust and apply.
class TrafficManagementSection {
public:
    TrafficManagementSection() = delete;

    static QString name() { return QStringLiteral("trafficManagement"); }

    static ValuesMap read(const durazodaze::ModuleConfig_TrafficManagementConfig& section);
    static FieldShapes fields();
    static void adjust(ValuesMap& values);
    static std::optional<QString> check(const ValuesMap& values);
    // The numbers of a copy of the values run through adjust.
    static durazodaze::ModuleConfig_TrafficManagementConfig apply(
        const durazodaze::ModuleConfig_TrafficManagementConfig& section, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_TrafficManagementConfig& section,
                                            const ValuesMap& values);
    static bool supported(const QString& firmware);
};
