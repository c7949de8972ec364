#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's people counter module (the "paxcounter" module section). Thresholds stored as 0
// (unset) read as -80 dBm; an unset interval shows on the one-hour entry and stays 0.
class PaxCounterSection {
public:
    PaxCounterSection() = delete;

    static QString name() { return QStringLiteral("paxcounter"); }

    static ValuesMap read(const durazodaze::ModuleConfig_PaxcounterConfig& section);
    static FieldShapes fields();
    static durazodaze::ModuleConfig_PaxcounterConfig apply(const durazodaze::ModuleConfig_PaxcounterConfig& section,
                                                           const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_PaxcounterConfig& section,
                                            const ValuesMap& values);
};
