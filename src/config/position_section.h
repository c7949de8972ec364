#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

#include <optional>

class AdminSettings;
class AppDatabase;

// The node's position settings (the "position" section): broadcast interval and smart
// broadcast, GPS mode and update interval, the optional fields of a position report (one switch
// per bit of the flags, keyed "flag" + bit) and the GPS pins; and the fixed position.
class PositionSection {
public:
    PositionSection() = delete;

    static QString name() { return QStringLiteral("position"); }

    static ValuesMap read(const durazodaze::Config_PositionConfig& position);
    static FieldShapes fields();
    // Flag bits outside the table keep their stored state.
    static durazodaze::Config_PositionConfig apply(const durazodaze::Config_PositionConfig& position,
                                                   const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_PositionConfig& position, const ValuesMap& values);

    static QString flagKey(int bit) { return QStringLiteral("flag%1").arg(bit); }
    // The flag bits, in display order.
    static QList<int> flagBits();

    // Sets the node's fixed position (or removes it with none). Once acknowledged, stores the
    // position section with its fixed-position flag following; nothing is stored otherwise and
    // no refresh is asked for.
    [[nodiscard]] static QFuture<bool> setFixed(const AdminSettings& admin, AppDatabase& database,
                                                const durazodaze::Config_PositionConfig& stored,
                                                const std::optional<durazodaze::Position>& position);
};
