/*
 * Stores the message together with a UTF-8 copy that what() can point into.
 */
#include "mqtt/mqtt_link_error.h"

MqttLinkError::MqttLinkError(const QString& message) : _message(message), _what(message.toUtf8()) {}
