#include "config/ui/mqtt_proxy_card_controller.h"

#include "config/ui/config_ui.h"
#include "mqtt/mqtt_proxy.h"
#include "store/app_settings.h"

MqttProxyCardController::MqttProxyCardController(QObject* parent) : QObject(parent) {
    const ConfigContext& context = configui::context();
    if (context.mqttProxy) _proxy = context.mqttProxy();
    if (_proxy) connect(_proxy, &MqttProxy::changed, this, &MqttProxyCardController::changed);
    if (context.settings)
        connect(context.settings, &AppSettings::mqttProxyLocalChanged, this, &MqttProxyCardController::changed);
}

bool MqttProxyCardController::proxyOn() const {
    const ConfigContext& context = configui::context();
    if (!context.settings) return true;
    return context.settings->mqttProxyLocal();
}

QString MqttProxyCardController::statusText() const { return _proxy ? _proxy->statusText() : QString(); }

MqttProxyCardController::Tone MqttProxyCardController::statusTone() const {
    if (!_proxy) return Plain;
    switch (_proxy->state()) {
        case MqttProxyState::connected:
            return Good;
        case MqttProxyState::reconnecting:
        case MqttProxyState::failed:
            return Bad;
        default:
            return Plain;
    }
}

bool MqttProxyCardController::showTraffic() const {
    return proxyOn() && _proxy && _proxy->state() == MqttProxyState::connected;
}

QString MqttProxyCardController::trafficText(qint64 toBroker, qint64 toRadio, qint64 dropped) {
    return QStringLiteral("В брокер: %1 · в ноду: %2 · отброшено: %3").arg(toBroker).arg(toRadio).arg(dropped);
}

QString MqttProxyCardController::traffic() const {
    return _proxy ? trafficText(_proxy->sentToBroker(), _proxy->sentToRadio(), _proxy->dropped()) : QString();
}

void MqttProxyCardController::setProxyOn(bool on) {
    const ConfigContext& context = configui::context();
    if (!context.settings || on == proxyOn()) return;
    context.settings->setMqttProxyLocal(on);
}
