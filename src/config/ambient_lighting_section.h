#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's ambient lighting module (the "ambientLighting" module section).
class AmbientLightingSection {
public:
    AmbientLightingSection() = delete;

    static QString name() { return QStringLiteral("ambientLighting"); }

    static ValuesMap read(const durazodaze::ModuleConfig_AmbientLightingConfig& section);
    static FieldShapes fields();
    static durazodaze::ModuleConfig_AmbientLightingConfig apply(
        const durazodaze::ModuleConfig_AmbientLightingConfig& section, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_AmbientLightingConfig& section,
                                            const ValuesMap& values);

    // The colour of the red, green and blue values, opaque: 0xFF, red, green, blue from the
    // highest byte down (not clamped).
    static quint32 argb(const ValuesMap& values);
};
