/*
 * Keeps one context for the whole program in a function-local static: installed() hands out a
 * reference to it and install() overwrites it in place, so a reference obtained earlier shows the
 * new values. installProviders() fills a fresh context from the container before installing it.
 */
#include "config/ui/config_screen_context.h"

#include "app/provider_container.h"
#include "config/ui/platform_file_dialogs.h"
#include "core/radio/radio_session.h"

namespace {
ConfigScreenContext& _installed() {
    static ConfigScreenContext context;
    return context;
}
}  // namespace

const ConfigScreenContext& ConfigScreenContext::installed() { return _installed(); }

void ConfigScreenContext::install(const ConfigScreenContext& context) { _installed() = context; }

void ConfigScreenContext::installProviders(ProviderContainer* providers) {
    if (!providers) {
        // An empty context has null sources, so valid() turns false.
        install({});
        return;
    }
    ConfigScreenContext context;
    context.sources = &providers->liveSources();
    context.preset = &providers->livePreset();
    context.radioConfig = &providers->radioConfigProvider();
    // The admin path and the disconnection are looked up at each call through the captured
    // pointer, so the container must live as long as this context stays installed.
    context.admin = [providers]() -> const AdminSettings& { return providers->adminSettingsProvider(); };
    context.disconnect = [providers] { providers->radioProvider().disconnect(); };
    context.files = std::make_shared<PlatformFileDialogs>();
    install(context);
}
