#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's neighbour info module (the "neighborInfo" module section). An unset interval (0)
// shows on the four-hour entry and stays 0.
class NeighborInfoSection {
public:
    NeighborInfoSection() = delete;

    static QString name() { return QStringLiteral("neighborInfo"); }

    static ValuesMap read(const durazodaze::ModuleConfig_NeighborInfoConfig& section);
    static FieldShapes fields();
    static durazodaze::ModuleConfig_NeighborInfoConfig apply(const durazodaze::ModuleConfig_NeighborInfoConfig& section,
                                                             const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_NeighborInfoConfig& section,
                                            const ValuesMap& values);
};
