#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

class AdminSettings;
class FileDialogs;
class KeyBackupStore;
class LivePreset;
class AppSettings;
class LiveSources;
class MqttProxy;
class PositionSource;
class ProviderContainer;
class RadioConfig;

// What the radio's settings screens reach of the application: the live sources (own node
// number, whether the radio can send, the active node database), the stored preset and
// configuration, the configuration write gateway, the key backups, the settings, the MQTT proxy,
// the computer's location service, the user's disconnection and the file dialogs. The shell
// installs the provider container's values at start-up; tests install their own.
struct ConfigContext {
    LiveSources* sources = nullptr;
    LivePreset* preset = nullptr;
    RadioConfig* radioConfig = nullptr;
    const AdminSettings* admin = nullptr;
    // Made on first use.
    std::function<KeyBackupStore*()> keyBackups;
    AppSettings* settings = nullptr;
    std::function<MqttProxy*()> mqttProxy;
    // The computer's location service, made on first use; none: "Установить с телефона" fails
    // with its text.
    std::function<PositionSource*()> positionSource;
    // The user's disconnection of the radio (no automatic reconnection follows).
    std::function<void()> disconnect;
    std::shared_ptr<FileDialogs> files;
    // For the hooks run after a save (the LoRa page's node download); may be null.
    ProviderContainer* container = nullptr;

    bool complete() const { return sources && radioConfig && admin; }
};

namespace configui {

// Installs the provider container's values with the platform's file dialogs (none: nothing
// installed).
void setProviders(ProviderContainer* providers);
// Installs a context of the caller's (tests).
void setContext(const ConfigContext& context);
const ConfigContext& context();

}  // namespace configui
