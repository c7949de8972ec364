#pragma once

class ProviderContainer;

// Where the radio's settings screens reach the application's values: the provider container the
// shell installs at start-up (none in tests that build controllers over their own values).
namespace configui {

void setProviders(ProviderContainer* providers);
ProviderContainer* providers();

}  // namespace configui
