#pragma once

#include <QObject>

#include <functional>
#include <memory>

class FileDialogs;
class ProviderContainer;

// What the settings screens reach of the program: the provider container, the file dialogs and
// the question for permission to notify, which a notification switch asks when turned on. The
// shell makes one over the run's container and attaches it to the engine of its window; a test
// makes its own. Without one the screens show the settings' defaults and store nothing.
class SettingsContext : public QObject {
    Q_OBJECT

public:
    SettingsContext(ProviderContainer& providers, std::shared_ptr<FileDialogs> files,
                    std::function<void()> requestPermission, QObject* parent = nullptr);
    ~SettingsContext() override;

    ProviderContainer& container() const { return _providers; }
    const std::shared_ptr<FileDialogs>& files() const { return _files; }
    void requestPermission() const;

private:
    ProviderContainer& _providers;
    std::shared_ptr<FileDialogs> _files;
    std::function<void()> _requestPermission;
};
