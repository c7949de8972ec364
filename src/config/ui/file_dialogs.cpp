/*
 * Asks for a path, then writes the bytes there; without a chosen path nothing is written and the
 * result is empty.
 */
#include "config/ui/file_dialogs.h"

#include "store/sql/private_file.h"

QFuture<std::optional<QString>> FileDialogs::saveToFile(FileDialogs& dialogs, const QByteArray& bytes,
                                                        const QString& suggestedName) {
    return dialogs.choosePathToSave(QStringLiteral("Сохранить в файл"), suggestedName)
        .then([bytes](const std::optional<QString>& path) {
            // The bytes were captured by value, as the choice may come after the caller has
            // returned.
            if (path) writePrivateFile(*path, bytes);
            return path;
        });
}
