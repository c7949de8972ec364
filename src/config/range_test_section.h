#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's range test module (the "rangeTest" module section). While the primary channel is
// public (no key or a one-byte key) the module cannot be switched on: the fields are read-only
// and a save writes it off.
class RangeTestSection {
public:
    RangeTestSection() = delete;

    static QString name() { return QStringLiteral("rangeTest"); }

    static ValuesMap read(const durazodaze::ModuleConfig_RangeTestConfig& section);
    static FieldShapes fields(bool hasWifi, bool primaryPublic);
    static durazodaze::ModuleConfig_RangeTestConfig apply(const durazodaze::ModuleConfig_RangeTestConfig& section,
                                                          const ValuesMap& values, bool primaryPublic);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_RangeTestConfig& section,
                                            const ValuesMap& values, bool primaryPublic);
};
