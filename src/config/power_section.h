#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

#include <optional>

class AdminSettings;
class AppDatabase;

// The node's power settings (the "power" section). Which fields a board has depends on its
// processor family, looked up from the hardware model, and for power saving on the role. The
// shutdown delay and the ADC multiplier mean "off" when 0 and are shown as a switch and a value:
// a stored 0 reads as the switch off with the value 1800 s or 2.0. An ADC multiplier that is not
// a number counts as off too.
class PowerSection {
public:
    PowerSection() = delete;

    static QString name() { return QStringLiteral("power"); }

    static ValuesMap read(const durazodaze::Config_PowerConfig& power);
    static FieldShapes fields(int hwModel, int role);
    static durazodaze::Config_PowerConfig apply(const durazodaze::Config_PowerConfig& power, const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_PowerConfig& power, const ValuesMap& values);

    // "esp32", "esp32-s3", "esp32-c3", "esp32-c6", "nrf52840", "rp2040" or "portduino"; none for
    // a hardware model the table lacks.
    static std::optional<QString> family(int hwModel);
};
