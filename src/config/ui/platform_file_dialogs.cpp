/*
 * Sets up a save or an open dialog and returns a future that finishes when the dialog does, with
 * the chosen path or with an empty optional when the user cancels. The dialog has no parent and
 * deletes itself on closing.
 */
#include "config/ui/platform_file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

namespace {

QFuture<std::optional<QString>> _run(QFileDialog* dialog) {
    // The handler below shares ownership, which keeps the promise alive after this function
    // returns. If the dialog is destroyed without finishing, the promise goes with it and the
    // future ends as cancelled.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
        // Cancelling is an ordinary result, not a failure, so an empty path is added as well.
        std::optional<QString> path;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) path = chosen.first();
        promise->addResult(path);
        promise->finish();
    });
    dialog->open();
    return future;
}

QString _startFolder() {
    // Falls back to the home folder when the platform names no documents folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

}  // namespace

QFuture<std::optional<QString>> PlatformFileDialogs::choosePathToSave(const QString& title,
                                                                      const QString& suggestedName) {
    auto* dialog = new QFileDialog(nullptr, title, QDir(_startFolder()).filePath(suggestedName));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Allows a name that does not exist yet, unlike the open dialog's `ExistingFile`.
    dialog->setFileMode(QFileDialog::AnyFile);
    return _run(dialog);
}

QFuture<std::optional<QString>> PlatformFileDialogs::choosePathToOpen(const QString& title) {
    auto* dialog = new QFileDialog(nullptr, title, _startFolder());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return _run(dialog);
}
