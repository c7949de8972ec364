/*
 * Wires the radio session, the proxy and the target watcher together. Radio frames that carry a
 * proxy message go to the proxy for publishing, and the proxy writes to the radio and the journal
 * through callbacks given at construction. A target change starts or stops the proxy through one
 * slot.
 */
#include "mqtt/mqtt_bridge.h"

#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "mqtt/mqtt_proxy.h"
#include "mqtt/mqtt_proxy_target.h"

MqttBridge::MqttBridge(RadioSession& radio, Journal& journal, AppDatabase& db, AppSettings& settings, QObject* parent)
    : MqttBridge(radio, journal, db, settings, Options(), parent) {}

MqttBridge::MqttBridge(RadioSession& radio, Journal& journal, AppDatabase& db, AppSettings& settings, Options options,
                       QObject* parent)
    : QObject(parent), _radio(radio) {
    _link = std::make_unique<MqttClientLink>(options.link);
    _proxy = std::make_unique<MqttProxy>(
        *_link,
        [&journal](const QString& text, const std::optional<QString>& fileText) {
            journal.add(JournalKind::app, text, fileText);
        },
        [&radio](const durazodaze::ToRadio& message) { return radio.send(message); }, options.clock);

    MqttProxy* proxy = _proxy.get();
    _frames = connect(&radio, &RadioSession::packets, this, [proxy](const durazodaze::FromRadio& frame) {
        if (frame.has_mqtt_client_proxy_message()) proxy->publish(frame.mqtt_client_proxy_message());
    });

    _target = std::make_unique<MqttProxyTarget>(radio, db, settings);
    connect(_target.get(), &MqttProxyTarget::targetChanged, this, &MqttBridge::_apply);
    // The signal was connected only after the watcher was built, so its present target is applied
    // here by hand.
    _apply(_target->target());
}

MqttBridge::~MqttBridge() {
    QObject::disconnect(_frames);
    // The watcher goes before the proxy is disposed of, so that no target change can start it
    // again.
    _target.reset();
    _proxy->dispose();
}

void MqttBridge::setDatabase(AppDatabase& db) { _target->setDatabase(db); }

void MqttBridge::_apply(const std::optional<MqttProxyConfig>& target) {
    if (target)
        _proxy->start(*target, _radio.myNodeNum());
    else
        _proxy->stop();
}
