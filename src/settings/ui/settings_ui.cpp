/*
 * Keeps one process-wide pointer to the container without owning it; the QPointer reads as null
 * once the container is destroyed.
 */
#include "settings/ui/settings_ui.h"

#include "app/provider_container.h"

#include <QPointer>

namespace {

QPointer<ProviderContainer>& installedProviders() {
    static QPointer<ProviderContainer> providers;
    return providers;
}

}  // namespace

namespace SettingsUi {

void setProviders(ProviderContainer* providers) { installedProviders() = providers; }

ProviderContainer* providers() { return installedProviders().data(); }

}  // namespace SettingsUi
