#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AdminSettings;
class AppSettings;
class FileDialogs;
class KeyBackupStore;
class LivePreset;
class LiveSources;
class MqttProxy;
class PositionSource;
class ProviderContainer;
class RadioConfig;

// What the radio's settings screens reach of the program. The shell makes one over the run's
// provider container and attaches it to the engine of its window; a test makes its own, over the
// container or over values of its own. Without one the screens show that no radio is connected
// and write nothing.
class ConfigContext : public QObject {
    Q_OBJECT

public:
    // The live sources (own node number, whether the radio can send, the active node database),
    // the stored preset and configuration, the configuration write gateway, the key backups, the
    // settings, the MQTT proxy, the computer's location service, the user's disconnection and the
    // file dialogs.
    struct Values {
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

    // Over the provider container's values (containerValues), with those file dialogs.
    ConfigContext(ProviderContainer& providers, std::shared_ptr<FileDialogs> files, QObject* parent = nullptr);
    // Over values of the caller's.
    explicit ConfigContext(Values values, QObject* parent = nullptr);
    ~ConfigContext() override;

    // The provider container's values, with those file dialogs.
    static Values containerValues(ProviderContainer& providers, std::shared_ptr<FileDialogs> files);

    const Values& values() const { return _values; }
    // The values of `context`; none (nothing complete) without one.
    static const Values& valuesOf(const ConfigContext* context);

private:
    Values _values;
};
