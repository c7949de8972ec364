#pragma once

#include <QByteArray>
#include <QString>

// One publication the broker delivered on a subscription.
struct MqttInbound {
    QByteArray payload;
    bool retained = false;
    QString topic;

    bool operator==(const MqttInbound& other) const = default;
};
