#include "config/ui/config_ui.h"

#include "app/provider_container.h"
#include "settings/setting_values.h"

namespace {

ConfigContext& installed() {
    static ConfigContext context;
    return context;
}

}  // namespace

namespace configui {

void setProviders(ProviderContainer* providers) {
    if (!providers) {
        installed() = {};
        return;
    }
    ConfigContext context;
    context.sources = &providers->liveSources();
    context.radioConfig = &providers->radioConfigProvider();
    context.admin = &providers->adminSettingsProvider();
    context.keyBackups = [providers] { return &providers->keyBackupStoreProvider(); };
    context.settings = &providers->liveSettings();
    context.saveSetting = [providers](const QString& key, const QString& value) {
        return providers->settingValues().saveSetting(key, value);
    };
    context.mqttProxy = [providers] { return &providers->mqttProxyProvider(); };
    context.container = providers;
    installed() = context;
}

void setContext(const ConfigContext& context) { installed() = context; }

const ConfigContext& context() { return installed(); }

}  // namespace configui
