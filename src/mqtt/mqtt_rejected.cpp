/*
 * Turns a broker's refusal into an exception that carries a text to show and whether a further
 * attempt is pointless.
 */
#include "mqtt/mqtt_rejected.h"

// The UTF-8 bytes are kept in a member because `what` returns a bare pointer, which has to stay
// valid as long as the exception.
MqttRejected::MqttRejected(const QString& message, bool fatal)
    : _message(message), _fatal(fatal), _what(message.toUtf8()) {}

MqttRejected MqttRejected::fromReturnCode(int code) {
    switch (code) {
        case 4:  // bad user name or password
        case 5:  // not authorized
            return MqttRejected(QStringLiteral("MQTT: соединение отклонено (проверьте учетные данные)"), true);
        case 2:
            return MqttRejected(QStringLiteral("MQTT: Соединение отклонено: Invalid Id"), true);
        case 1:
            return MqttRejected(QStringLiteral("MQTT: Соединение отклонено: Unacceptable Protocol version"), false);
        case 3:
            return MqttRejected(QStringLiteral("MQTT: Соединение отклонено: Invalid Server"), false);
        default:
            return MqttRejected(QStringLiteral("Не удается подключиться к брокеру"), false);
    }
}
