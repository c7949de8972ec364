#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The node's Bluetooth settings (the "bluetooth" section): on or off, pairing mode and the fixed
// PIN, edited as text (empty for a stored 0) and written only in the fixed-PIN mode.
class BluetoothSection {
public:
    BluetoothSection() = delete;

    static QString name() { return QStringLiteral("bluetooth"); }

    static ValuesMap read(const durazodaze::Config_BluetoothConfig& bluetooth);
    static FieldShapes fields();
    static durazodaze::Config_BluetoothConfig apply(const durazodaze::Config_BluetoothConfig& bluetooth,
                                                    const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_BluetoothConfig& bluetooth,
                                            const ValuesMap& values);

    // Six decimal digits, the first not 0.
    static bool isValidPin(const QString& text);
};
