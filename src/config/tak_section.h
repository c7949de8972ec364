#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's TAK module (the "tak" module section): team colour and member role. A number that
// is not a value of its enumeration keeps the stored field.
class TakSection {
public:
    TakSection() = delete;

    static QString name() { return QStringLiteral("tak"); }

    static ValuesMap read(const durazodaze::ModuleConfig_TAKConfig& section);
    // The two shapes of the section's page.
    static FieldShapes fields();
    static durazodaze::ModuleConfig_TAKConfig apply(const durazodaze::ModuleConfig_TAKConfig& section,
                                                    const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_TAKConfig& section, const ValuesMap& values);
};
