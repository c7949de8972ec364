#include "mqtt/mqtt_proxy_target.h"

#include "core/radio/radio_session.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/sql/live_query.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_table.h"

namespace {

const QString mqttKey = QStringLiteral("module.mqtt");
const QString loraKey = QStringLiteral("config.lora");

// The MQTT section of a stored module section: an empty one when the stored message holds
// another section, none when nothing is stored or the bytes cannot be read.
std::optional<durazodaze::ModuleConfig_MQTTConfig> _mqttSection(const std::optional<ConfigBlob>& blob) {
    if (!blob) return std::nullopt;
    durazodaze::ModuleConfig module;
    if (!module.ParseFromArray(blob->data.constData(), int(blob->data.size()))) return std::nullopt;
    return module.mqtt();
}

// The LoRa section of a stored configuration section, none when there is none.
std::optional<durazodaze::Config_LoRaConfig> _loraSection(const std::optional<ConfigBlob>& blob) {
    if (!blob) return std::nullopt;
    durazodaze::Config config;
    if (!config.ParseFromArray(blob->data.constData(), int(blob->data.size())) || !config.has_lora())
        return std::nullopt;
    return config.lora();
}

}  // namespace

MqttProxyTarget::MqttProxyTarget(RadioSession& radio, AppDatabase& db, AppSettings& settings, QObject* parent)
    : QObject(parent), _radio(radio), _settings(settings), _ready(radio.state() == RadioState::ready) {
    // Settings are the same whichever node database is active. A failed read counts as nothing
    // stored (the switch as on), so the proxy does not wait for it forever.
    _settingLoaded = _settings.ready();
    connect(&_settings, &AppSettings::mqttProxyLocalChanged, this, [this] {
        _settingLoaded = _settingLoaded || _settings.ready();
        _recompute();
    });
    connect(&_settings, &AppSettings::readFailed, this, [this] {
        _settingLoaded = true;
        _recompute();
    });
    connect(&radio, &RadioSession::stateChanged, this, [this](RadioState state) {
        const bool ready = state == RadioState::ready;
        if (ready == _ready) return;
        _ready = ready;
        _recompute();
    });
    _watch(db);
}

MqttProxyTarget::~MqttProxyTarget() = default;

void MqttProxyTarget::setDatabase(AppDatabase& db) { _watch(db); }

void MqttProxyTarget::_watch(AppDatabase& db) {
    _mqttWatch.reset();
    _loraWatch.reset();
    _channelsWatch.reset();
    _mqttLoaded = _loraLoaded = _channelsLoaded = false;
    _mqttWatch = db.configBlobs().watch(
        mqttKey, this,
        [this](const std::optional<ConfigBlob>& blob) {
            _mqttLoaded = true;
            _mqtt = _mqttSection(blob);
            _recompute();
        },
        [this](std::exception_ptr) {
            _mqttLoaded = true;
            _mqtt.reset();
            _recompute();
        });
    _loraWatch = db.configBlobs().watch(
        loraKey, this,
        [this](const std::optional<ConfigBlob>& blob) {
            _loraLoaded = true;
            _lora = _loraSection(blob);
            _recompute();
        },
        [this](std::exception_ptr) {
            _loraLoaded = true;
            _lora.reset();
            _recompute();
        });
    _channelsWatch = db.watchChannels(
        this,
        [this](const QList<MeshChannel>& channels) {
            _channelsLoaded = true;
            _channels = channels;
            _recompute();
        },
        [this](std::exception_ptr) {
            _channelsLoaded = true;
            _channels.clear();
            _recompute();
        });
}

void MqttProxyTarget::_recompute() {
    std::optional<MqttProxyConfig> next;
    if (_ready) {
        // Unread facts are not guessed: an unread switch taken as on would forward the radio's
        // traffic to an outside broker the user may have refused, and an unread LoRa section or
        // channel list would subscribe to the wrong topics (an unnamed primary channel under
        // "LongFast" instead of the radio's preset), handing another channel's traffic to the
        // radio. The answer so far stands until all of them are read.
        if (!_settingLoaded) return;
        if (_settings.mqttProxyLocal()) {
            if (!_mqttLoaded || !_loraLoaded || !_channelsLoaded) return;
            if (_mqtt && MqttProxyConfig::wanted(*_mqtt)) next = MqttProxyConfig::from(*_mqtt, _channels, _lora);
        }
    }
    if (next == _target) return;
    _target = next;
    emit targetChanged(_target);
}
