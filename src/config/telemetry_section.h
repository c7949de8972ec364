#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's telemetry module (the "telemetry" module section): which metrics the node
// measures and how often it sends them. The switch for device metrics over the mesh exists from
// firmware 2.7.13 on.
class TelemetrySection {
public:
    TelemetrySection() = delete;

    static QString name() { return QStringLiteral("telemetry"); }

    static ValuesMap read(const durazodaze::ModuleConfig_TelemetryConfig& section);
    static FieldShapes fields(const QString& firmware);
    static durazodaze::ModuleConfig_TelemetryConfig apply(const durazodaze::ModuleConfig_TelemetryConfig& section,
                                                          const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_TelemetryConfig& section,
                                            const ValuesMap& values);
    static bool hasDeviceToggle(const QString& firmware);
};
