#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's serial module (the "serial" module section).
class SerialSection {
public:
    SerialSection() = delete;

    static QString name() { return QStringLiteral("serial"); }

    static ValuesMap read(const durazodaze::ModuleConfig_SerialConfig& serial);
    static FieldShapes fields();
    // A baud or mode number the enumeration does not list keeps the stored field.
    static durazodaze::ModuleConfig_SerialConfig apply(const durazodaze::ModuleConfig_SerialConfig& serial,
                                                       const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_SerialConfig& serial,
                                            const ValuesMap& values);
};
