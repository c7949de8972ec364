#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's detection sensor module (the "detectionSensor" module section); everything but the
// first switch is shown only while the module is on. A trigger type the enumeration does not
// list keeps the stored one.
class DetectionSensorSection {
public:
    DetectionSensorSection() = delete;

    static QString name() { return QStringLiteral("detectionSensor"); }

    static ValuesMap read(const durazodaze::ModuleConfig_DetectionSensorConfig& section);
    static FieldShapes fields();
    static durazodaze::ModuleConfig_DetectionSensorConfig apply(
        const durazodaze::ModuleConfig_DetectionSensorConfig& section, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_DetectionSensorConfig& section,
                                            const ValuesMap& values);
};
