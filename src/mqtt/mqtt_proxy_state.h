#pragma once

#include <QString>

// The states of the MQTT client proxy, in this order.
enum class MqttProxyState {
    inactive,
    connecting,
    connected,
    // Waiting for, or making, a further attempt after a failure or a lost connection.
    reconnecting,
    // Refused for good (credentials, client identifier): no further attempt until started again.
    failed,
};

// "inactive", "connecting", "connected", "reconnecting", "failed".
QString mqttProxyStateName(MqttProxyState state);
