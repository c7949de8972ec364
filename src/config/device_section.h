#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QDateTime>
#include <QFuture>

class AdminSettings;
class AppDatabase;

// The node's device settings (the "device" section): role, rebroadcast mode, node-info interval,
// button and LED behaviour, POSIX time zone and two GPIO pins.
//
// Read substitutions: a stored role 3 ("Router Client", no longer offered) reads as 1, and a
// node-info interval below three hours (0 included) reads as 10800; a save writes them.
class DeviceSection {
public:
    DeviceSection() = delete;

    static QString name() { return QStringLiteral("device"); }

    static ValuesMap read(const durazodaze::Config_DeviceConfig& device);
    static FieldShapes fields();
    static durazodaze::Config_DeviceConfig apply(const durazodaze::Config_DeviceConfig& device,
                                                 const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_DeviceConfig& device, const ValuesMap& values);

    // The label of a role ("Client", …, "Router Client" and "Repeater" for 3 and 4), none for
    // a number without one.
    static std::optional<QString> roleLabel(qint64 role);
    // The help of the selected role: its description and, for the retired roles 3 and 4, the
    // deprecation note, joined by a blank line.
    static QString roleHelp(qint64 role);
    // The confirmation asked before a role is taken, none for most roles.
    static std::optional<QString> roleWarning(qint64 role);

    // The computer's time zone now, as a POSIX time-zone text ("<+03>-3").
    static QString phoneTz();
    // The same for a given offset of local time from UTC, in seconds.
    static QString posixTz(int offsetSeconds);
};
