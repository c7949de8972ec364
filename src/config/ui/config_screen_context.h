#pragma once

#include <functional>
#include <memory>

class AdminSettings;
class FileDialogs;
class LivePreset;
class LiveSources;
class ProviderContainer;
class RadioConfig;

// What the channel, backup and administration screens read and act through: the live sources
// (active node database, own node number, whether the radio can send), the stored preset and
// configuration, the admin write path, the user's disconnection and the file dialogs. The program
// installs one made from its provider container; tests make their own from fakes.
struct ConfigScreenContext {
    LiveSources* sources = nullptr;
    LivePreset* preset = nullptr;
    RadioConfig* radioConfig = nullptr;
    std::function<const AdminSettings&()> admin;
    // The user's disconnection of the radio (no automatic reconnection follows).
    std::function<void()> disconnect;
    std::shared_ptr<FileDialogs> files;

    bool valid() const { return sources && preset && radioConfig && admin; }

    // The context the screens made by QML use; an invalid one until installed.
    static const ConfigScreenContext& installed();
    static void install(const ConfigScreenContext& context);
    // The program's context over its provider container, with the platform's file dialogs; null
    // uninstalls.
    static void installProviders(ProviderContainer* providers);
};
