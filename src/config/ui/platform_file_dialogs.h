#pragma once

#include "config/ui/file_dialogs.h"

// The platform's own file dialogs, shown window-modal without blocking the event loop.
class PlatformFileDialogs : public FileDialogs {
public:
    [[nodiscard]] QFuture<std::optional<QString>> choosePathToSave(const QString& title,
                                                                   const QString& suggestedName) override;
    [[nodiscard]] QFuture<std::optional<QString>> choosePathToOpen(const QString& title) override;
};
