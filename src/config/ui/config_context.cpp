/*
 * Gathers the services the settings screens use into one set of values, taken from the provider
 * container or handed in by the caller. Some are plain pointers fetched at once; others are
 * functions that ask the container when called, so building a context does not create them. None
 * of the pointers is owned here; only the file dialogs are shared.
 */
#include "config/ui/config_context.h"

#include "app/provider_container.h"
#include "config/ui/file_dialogs.h"
#include "core/async/future_outcome.h"
#include "core/radio/radio_session.h"
#include "store/app_settings.h"

ConfigContext::Values ConfigContext::containerValues(ProviderContainer& providers, std::shared_ptr<FileDialogs> files) {
    Values values;
    values.sources = &providers.liveSources();
    values.preset = &providers.livePreset();
    values.radioConfig = &providers.radioConfigProvider();
    values.admin = &providers.adminSettingsProvider();
    // The functions below keep this pointer, so the container must outlive the context and any
    // copy of its values.
    ProviderContainer* container = &providers;
    values.keyBackups = [container] { return &container->keyBackupStoreProvider(); };
    values.settings = &providers.appSettings();
    values.mqttProxy = [container] { return &container->mqttProxyProvider(); };
    values.positionSource = [container] { return &container->positionSourceProvider(); };
    // The link badge and the page follow the radio's state as the link closes.
    values.disconnect = [container] { ignoreOutcome(container->radioProvider().disconnectRadio()); };
    values.files = std::move(files);
    values.container = container;
    return values;
}

ConfigContext::ConfigContext(ProviderContainer& providers, std::shared_ptr<FileDialogs> files, QObject* parent)
    : ConfigContext(containerValues(providers, std::move(files)), parent) {}

ConfigContext::ConfigContext(Values values, QObject* parent) : QObject(parent), _values(std::move(values)) {}

ConfigContext::~ConfigContext() = default;

const ConfigContext::Values& ConfigContext::valuesOf(const ConfigContext* context) {
    // A static, so the reference returned for a null context stays valid. Its pointers are null,
    // which makes complete() false, but its functions are empty and must be tested before a call.
    static const Values none;
    return context ? context->_values : none;
}
