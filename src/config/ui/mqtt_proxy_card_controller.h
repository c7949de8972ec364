#pragma once

#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

class MqttProxy;

// The MQTT proxy card of the MQTT page: whether this computer carries the radio's MQTT traffic
// (the setting "mqtt.proxyLocal", written at once, on while not yet read), the proxy's status
// line and its traffic while connected.
class MqttProxyCardController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool proxyOn READ proxyOn NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(Tone statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(bool showTraffic READ showTraffic NOTIFY changed)
    Q_PROPERTY(QString traffic READ traffic NOTIFY changed)

public:
    // How the status line is coloured: plain text, the primary colour, the error colour.
    enum Tone { Plain, Good, Bad };
    Q_ENUM(Tone)

    explicit MqttProxyCardController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    bool proxyOn() const;
    QString statusText() const;
    Tone statusTone() const;
    bool showTraffic() const;
    QString traffic() const;

    // "В брокер: 1 · в ноду: 2 · отброшено: 3".
    static QString trafficText(qint64 toBroker, qint64 toRadio, qint64 dropped);

    Q_INVOKABLE void setProxyOn(bool on);

signals:
    void changed();

private:
    void contextSet() override;

    QPointer<MqttProxy> _proxy;
};
