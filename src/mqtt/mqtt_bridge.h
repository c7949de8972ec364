#pragma once

#include "core/radio/radio_clock.h"
#include "mqtt/mqtt_client_link.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <optional>

class AppDatabase;
class Journal;
class MqttProxy;
class AppSettings;
class MqttProxyTarget;
class RadioSession;
struct MqttProxyConfig;

// The MQTT client proxy of the run, wired to the radio: one broker link and one MqttProxy for
// the whole run, started and stopped as MqttProxyTarget says (started with the radio's own node
// number), the radio's MqttClientProxyMessage frames published in arrival order, downlink
// messages written to the radio with RadioSession::send (outside the send queue), progress as
// `app` lines of the journal.
class MqttBridge : public QObject {
    Q_OBJECT

public:
    struct Options {
        MqttClientLink::Options link;
        // The proxy's timers; the system's when empty.
        std::shared_ptr<RadioClock> clock;
    };

    // The radio session, the journal and the settings must outlive the bridge; `db` is the active
    // node database (see setDatabase).
    MqttBridge(RadioSession& radio, Journal& journal, AppDatabase& db, AppSettings& settings,
               QObject* parent = nullptr);
    MqttBridge(RadioSession& radio, Journal& journal, AppDatabase& db, AppSettings& settings, Options options,
               QObject* parent = nullptr);
    // Stops taking frames, then disposes of the proxy.
    ~MqttBridge() override;

    MqttProxy& proxy() { return *_proxy; }
    MqttProxyTarget& target() { return *_target; }

    // The active node database changed.
    void setDatabase(AppDatabase& db);

private:
    void _apply(const std::optional<MqttProxyConfig>& target);

    RadioSession& _radio;
    std::unique_ptr<MqttClientLink> _link;
    std::unique_ptr<MqttProxy> _proxy;
    std::unique_ptr<MqttProxyTarget> _target;
    QMetaObject::Connection _frames;
};
