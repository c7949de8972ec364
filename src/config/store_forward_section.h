#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's store-and-forward module (the "storeForward" module section).
class StoreForwardSection {
public:
    StoreForwardSection() = delete;

    static QString name() { return QStringLiteral("storeForward"); }

    static ValuesMap read(const durazodaze::ModuleConfig_StoreForwardConfig& section);
    static FieldShapes fields();
    static durazodaze::ModuleConfig_StoreForwardConfig apply(const durazodaze::ModuleConfig_StoreForwardConfig& section,
                                                             const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_StoreForwardConfig& section,
                                            const ValuesMap& values);

    // The page's server note is shown while the module is on and acts as a server.
    static bool showServerNote(const ValuesMap& values);
};
