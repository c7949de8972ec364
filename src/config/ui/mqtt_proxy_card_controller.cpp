/*
 * Answers the card's questions by reading the proxy and the settings afresh on each call, without
 * keeping copies of their values. The change signals of both sources are passed on as one
 * `changed`. Switching the proxy writes to the settings only, and the card hears of it through
 * their signal.
 */
#include "config/ui/mqtt_proxy_card_controller.h"

#include "mqtt/mqtt_proxy.h"
#include "store/app_settings.h"

MqttProxyCardController::MqttProxyCardController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    // With a context already given the connections are made at once; without one they wait for a
    // later `contextSet`.
    if (context) contextSet();
}

void MqttProxyCardController::contextSet() {
    const ConfigContext::Values& linked = program();
    // Both the function and its result may be empty; `_proxy` then stays null and the getters fall
    // back to empty texts, the plain tone and no traffic.
    if (linked.mqttProxy) _proxy = linked.mqttProxy();
    if (_proxy) connect(_proxy, &MqttProxy::changed, this, &MqttProxyCardController::changed);
    if (linked.settings)
        connect(linked.settings, &AppSettings::mqttProxyLocalChanged, this, &MqttProxyCardController::changed);
}

bool MqttProxyCardController::proxyOn() const {
    const ConfigContext::Values& linked = program();
    if (!linked.settings) return true;
    return linked.settings->mqttProxyLocal();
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

// Each `arg` fills the lowest-numbered marker left, so the calls must keep the order broker,
// radio, dropped.
QString MqttProxyCardController::trafficText(qint64 toBroker, qint64 toRadio, qint64 dropped) {
    return QStringLiteral("В брокер: %1 · в ноду: %2 · отброшено: %3").arg(toBroker).arg(toRadio).arg(dropped);
}

QString MqttProxyCardController::traffic() const {
    return _proxy ? trafficText(_proxy->sentToBroker(), _proxy->sentToRadio(), _proxy->dropped()) : QString();
}

void MqttProxyCardController::setProxyOn(bool on) {
    const ConfigContext::Values& linked = program();
    // Without settings there is nowhere to write, and `proxyOn` goes on answering true.
    if (!linked.settings || on == proxyOn()) return;
    linked.settings->setMqttProxyLocal(on);
}
