/*
 * Asks the user for a file through a replaceable picker and carries out the save or read on the
 * path. The picker in use sits in one process-wide slot that current() fills with the platform's
 * when it is empty. saveToFile() passes the picked path to privatefile::write, whose returned text
 * decides between saved and failed; readFile() needs no picker.
 */
#include "settings/ui/file_picker.h"

#include "store/sql/private_file.h"

#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

std::shared_ptr<FilePicker>& installedDialogs() {
    static std::shared_ptr<FilePicker> dialogs;
    return dialogs;
}

}  // namespace

// Installing null empties the slot, so the next call here creates the platform's picker again.
// Callers get a plain reference and should not keep it across install(), which may destroy the
// object.
FilePicker& FilePicker::current() {
    std::shared_ptr<FilePicker>& dialogs = installedDialogs();
    if (!dialogs) dialogs = std::make_shared<PlatformFilePicker>();
    return *dialogs;
}

void FilePicker::install(std::shared_ptr<FilePicker> dialogs) { installedDialogs() = std::move(dialogs); }

// The dialog opens in the documents folder with the suggested name filled in.
std::optional<QString> PlatformFilePicker::savePath(const QString& title, const QString& suggestedName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(nullptr, title, folder + QLatin1Char('/') + suggestedName);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QStringList PlatformFilePicker::openPaths(const QString& title) {
    const QString path = QFileDialog::getOpenFileName(nullptr, title);
    return path.isEmpty() ? QStringList{} : QStringList{path};
}

SaveOutcome saveToFile(FilePicker& dialogs, const QByteArray& bytes, const QString& suggestedName) {
    SaveOutcome outcome;
    const std::optional<QString> path = dialogs.savePath(QStringLiteral("Сохранить в файл"), suggestedName);
    // The outcome starts as cancelled, so leaving here reports a cancellation without touching the
    // disk.
    if (!path) return outcome;
    // Exports hold secrets (channel keys, passwords): readable by the owner only.
    const QString failure = privatefile::write(*path, bytes);
    // An empty text means success; anything else is passed on as the error to show.
    if (!failure.isEmpty()) {
        outcome.kind = SaveOutcome::Kind::failed;
        outcome.error = failure;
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
