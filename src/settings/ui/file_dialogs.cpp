/*
 * Shows the save and open dialogs and moves bytes between memory and the file picked. One
 * process-wide slot holds the dialogs in use: current() fills it on demand and install() replaces
 * it. saveToFile() takes its path from whichever FileDialogs it is handed, then writes through
 * QSaveFile, while readFile() works on a path that the caller already has.
 */
#include "settings/ui/file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

std::shared_ptr<FileDialogs>& installedDialogs() {
    static std::shared_ptr<FileDialogs> dialogs;
    return dialogs;
}

}  // namespace

// The platform's dialogs are created on first use, and again after install() was given null. The
// reference does not own the object, so a later install() may end its life.
FileDialogs& FileDialogs::current() {
    std::shared_ptr<FileDialogs>& dialogs = installedDialogs();
    if (!dialogs) dialogs = std::make_shared<PlatformFileDialogs>();
    return *dialogs;
}

void FileDialogs::install(std::shared_ptr<FileDialogs> dialogs) { installedDialogs() = std::move(dialogs); }

std::optional<QString> PlatformFileDialogs::savePath(const QString& title, const QString& suggestedName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(nullptr, title, folder + QLatin1Char('/') + suggestedName);
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QStringList PlatformFileDialogs::openPaths(const QString& title) {
    const QString path = QFileDialog::getOpenFileName(nullptr, title);
    return path.isEmpty() ? QStringList{} : QStringList{path};
}

SaveOutcome saveToFile(FileDialogs& dialogs, const QByteArray& bytes, const QString& suggestedName) {
    SaveOutcome outcome;
    const std::optional<QString> path = dialogs.savePath(QStringLiteral("Сохранить в файл"), suggestedName);
    if (!path) return outcome;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and commit() renames it over the target. Returning
    // before a successful commit leaves an existing file as it was; a short write counts as a
    // failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        outcome.kind = SaveOutcome::Kind::failed;
        outcome.error = file.errorString();
        return outcome;
    }
    outcome.kind = SaveOutcome::Kind::saved;
    outcome.path = *path;
    return outcome;
}

ReadOutcome readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, file.errorString()};
    return {file.readAll(), QString()};
}
