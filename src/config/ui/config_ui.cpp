#include "config/ui/config_ui.h"

namespace {

ProviderContainer* g_providers = nullptr;

}  // namespace

namespace configui {

void setProviders(ProviderContainer* providers) { g_providers = providers; }

ProviderContainer* providers() { return g_providers; }

}  // namespace configui
