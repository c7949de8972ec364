#pragma once

#include "core/proto/messages.h"
#include "mqtt/mqtt_proxy_config.h"
#include "store/tables/mesh_channel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppDatabase;
class AppSettings;
class LiveQuery;
class RadioSession;

// When and where the MQTT client proxy runs: a broker target while the radio is ready, the
// setting mqttProxyLocal is on (its default) and the radio's
// stored MQTT module section asks for a client proxy; none otherwise. The target is
// MqttProxyConfig::from the stored MQTT section, the channel slots and the stored LoRa section
// of the active node database, all watched, so it follows every change of them.
//
// Until the setting, the stored sections and the channel slots of a database have all been read
// once, the previous answer stands: the proxy neither connects with half the facts (only the
// direct-message topic, or against the user's "off") nor drops a running connection while a
// new database is being read. `targetChanged` is emitted only when the answer changes.
class MqttProxyTarget : public QObject {
    Q_OBJECT

public:
    // `db` is the active node database; `settings` must outlive the target.
    MqttProxyTarget(RadioSession& radio, AppDatabase& db, AppSettings& settings, QObject* parent = nullptr);
    ~MqttProxyTarget() override;

    // The active node database changed: the stored sections and slots are read from `db`.
    void setDatabase(AppDatabase& db);

    const std::optional<MqttProxyConfig>& target() const { return _target; }

signals:
    void targetChanged(const std::optional<MqttProxyConfig>& target);

private:
    void _watch(AppDatabase& db);
    void _recompute();

    RadioSession& _radio;
    AppSettings& _settings;
    bool _ready = false;
    // The settings have been read (or could not be: the switch then counts as on).
    bool _settingLoaded = false;
    bool _mqttLoaded = false;
    std::optional<durazodaze::ModuleConfig_MQTTConfig> _mqtt;
    bool _loraLoaded = false;
    std::optional<durazodaze::Config_LoRaConfig> _lora;
    bool _channelsLoaded = false;
    QList<MeshChannel> _channels;

    std::unique_ptr<LiveQuery> _mqttWatch;
    std::unique_ptr<LiveQuery> _loraWatch;
    std::unique_ptr<LiveQuery> _channelsWatch;

    std::optional<MqttProxyConfig> _target;
};
