// File dialogs for the settings screens' tests.
#pragma once

#include "config/ui/file_dialogs.h"

#include <QFuture>
#include <QStringList>

#include <optional>

// File dialogs that answer what the test chose, and record what they were asked.
class FakeFileDialogs : public FileDialogs {
public:
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    QStringList titles;
    QString suggestedName;

    QFuture<std::optional<QString>> choosePathToSave(const QString& title, const QString& name) override {
        titles << title;
        suggestedName = name;
        return QtFuture::makeReadyFuture(savePath);
    }
    QFuture<std::optional<QString>> choosePathToOpen(const QString& title) override {
        titles << title;
        return QtFuture::makeReadyFuture(openPath);
    }
};
