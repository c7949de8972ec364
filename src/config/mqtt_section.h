#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's MQTT module (the "mqtt" module section): broker, credentials, root topic, TLS and
// map reports. When the address names the mesh project's public server, the public credentials
// are forced and hidden and TLS follows the firmware. The map-report interval and precision are
// shown only after the user switched map reports on and consented.
//
// Read substitutions: an interval under one hour reads as 3600, a precision outside 12..19 as
// 14, an empty root topic as "msh"; a save writes them.
class MqttSection {
public:
    MqttSection() = delete;

    static QString name() { return QStringLiteral("mqtt"); }
    static QString defaultRoot() { return QStringLiteral("msh"); }

    static ValuesMap read(const durazodaze::ModuleConfig_MQTTConfig& mqtt);
    static FieldShapes fields(const QString& firmware);
    // Forces the public credentials while the address names the public server. They replace what
    // the form held: after a change to another server the fields show the public user name and
    // password until the user types others.
    static void adjust(ValuesMap& values);
    static durazodaze::ModuleConfig_MQTTConfig apply(const durazodaze::ModuleConfig_MQTTConfig& mqtt,
                                                     const ValuesMap& values, const QString& firmware);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_MQTTConfig& mqtt, const ValuesMap& values,
                                            const QString& firmware);

    // The address names the public server: trimmed, lower case, without a port.
    static bool usesPublicServer(const QString& address);
    // Firmware 2.7.4 or newer needs TLS for the public server.
    static bool tlsRequired(const QString& firmware);
    // "В пределах 5,8 км", "В пределах 730 м", or the number of bits alone for 16 and above.
    static QString precisionLabel(qint64 bits);
};
