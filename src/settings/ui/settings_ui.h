#pragma once

class ProviderContainer;

// What the settings screens made by QML reach the application through: the provider container
// installed by the shell at start-up (tests install their own).
namespace SettingsUi {

void setProviders(ProviderContainer* providers);
// The installed container; null when none is installed.
ProviderContainer* providers();

}  // namespace SettingsUi
