/*
 * Holds the single context that the settings screens share, in a function-local static which
 * setProviders() or setContext() overwrites as a whole. context() returns a reference to that
 * object, so it shows whatever was installed last.
 */
#include "config/ui/config_ui.h"

#include "app/provider_container.h"
#include "config/ui/platform_file_dialogs.h"
#include "core/radio/radio_session.h"
#include "store/app_settings.h"

namespace {

ConfigContext& installed() {
    static ConfigContext context;
    return context;
}

}  // namespace

namespace configui {

void setProviders(ProviderContainer* providers) {
    if (!providers) {
        // An empty context makes complete() false.
        installed() = {};
        return;
    }
    ConfigContext context;
    context.sources = &providers->liveSources();
    context.preset = &providers->livePreset();
    context.radioConfig = &providers->radioConfigProvider();
    context.admin = &providers->adminSettingsProvider();
    // The key backups, the MQTT proxy and the location service are fetched only when a screen
    // calls for them. These closures keep the bare container pointer, so the container must
    // outlive the installed context.
    context.keyBackups = [providers] { return &providers->keyBackupStoreProvider(); };
    context.settings = &providers->appSettings();
    context.mqttProxy = [providers] { return &providers->mqttProxyProvider(); };
    context.positionSource = [providers] { return &providers->positionSourceProvider(); };
    context.disconnect = [providers] { providers->radioProvider().disconnectRadio(); };
    context.files = std::make_shared<PlatformFileDialogs>();
    context.container = providers;
    installed() = context;
}

void setContext(const ConfigContext& context) { installed() = context; }

const ConfigContext& context() { return installed(); }

}  // namespace configui
