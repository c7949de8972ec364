/*
 * Gives each proxy state a fixed lower-case name; a value outside the enumeration passes the
 * switch, which has no default branch, and gives a null string.
 */
#include "mqtt/mqtt_proxy_state.h"

QString mqttProxyStateName(MqttProxyState state) {
    switch (state) {
        case MqttProxyState::inactive:
            return QStringLiteral("inactive");
        case MqttProxyState::connecting:
            return QStringLiteral("connecting");
        case MqttProxyState::connected:
            return QStringLiteral("connected");
        case MqttProxyState::reconnecting:
            return QStringLiteral("reconnecting");
        case MqttProxyState::failed:
            return QStringLiteral("failed");
    }
    return QString();
}
