#pragma once

#include <QFuture>
#include <QString>

#include <functional>

class AdminSettings;
class KeyBackupStore;
class LiveSettings;
class LiveSources;
class MqttProxy;
class PositionSource;
class ProviderContainer;
class RadioConfig;

// What the radio's settings screens reach of the application: the live sources (own node
// number, whether the radio can send, the active node database), the stored configuration, the
// configuration write gateway, the key backups, the settings and the MQTT proxy. The shell
// installs the provider container's values at start-up; tests install their own.
struct ConfigContext {
    LiveSources* sources = nullptr;
    RadioConfig* radioConfig = nullptr;
    const AdminSettings* admin = nullptr;
    // Made on first use.
    std::function<KeyBackupStore*()> keyBackups;
    LiveSettings* settings = nullptr;
    std::function<QFuture<void>(const QString& key, const QString& value)> saveSetting;
    std::function<MqttProxy*()> mqttProxy;
    PositionSource* positionSource = nullptr;
    // For the hooks run after a save (the LoRa page's node download); may be null.
    ProviderContainer* container = nullptr;

    bool complete() const { return sources && radioConfig && admin; }
};

namespace configui {

// Installs the provider container's values (none: nothing installed).
void setProviders(ProviderContainer* providers);
// Installs a context of the caller's (tests).
void setContext(const ConfigContext& context);
const ConfigContext& context();

}  // namespace configui
