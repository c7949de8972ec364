#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// The file dialogs of the settings screens: the platform's own on the desktop, a scripted fake in
// tests. Each gives the chosen path, or none when the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // A save dialog with its title, proposing a file name.
    [[nodiscard]] virtual QFuture<std::optional<QString>> choosePathToSave(const QString& title,
                                                                           const QString& suggestedName) = 0;
    // An open dialog for one file of any type.
    [[nodiscard]] virtual QFuture<std::optional<QString>> choosePathToOpen(const QString& title) = 0;

    // The one save step of every file export: the save dialog titled "Сохранить в файл" with the
    // proposed name; a chosen path gets the bytes (written safely, readable by the owner only: an
    // export may hold secrets). Gives the path, none when cancelled; fails with FileWriteError.
    [[nodiscard]] static QFuture<std::optional<QString>> saveToFile(FileDialogs& dialogs, const QByteArray& bytes,
                                                                    const QString& suggestedName);
};
