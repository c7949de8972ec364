/*
 * Holds what the settings screens reach: a reference to the container, which must outlive this
 * object, shared dialogs, and a callback that may be empty.
 */
#include "settings/ui/settings_context.h"

#include "config/ui/file_dialogs.h"

SettingsContext::SettingsContext(ProviderContainer& providers, std::shared_ptr<FileDialogs> files,
                                 std::function<void()> requestPermission, QObject* parent)
    : QObject(parent),
      _providers(providers),
      _files(std::move(files)),
      _requestPermission(std::move(requestPermission)) {}

SettingsContext::~SettingsContext() = default;

void SettingsContext::requestPermission() const {
    if (_requestPermission) _requestPermission();
}
