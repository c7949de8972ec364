// The file dialogs of the program's screens and the one save step that every file export uses.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The platform's file dialogs, behind an interface so that tests answer them.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // The path picked in a save dialog with that title proposing `suggestedName` (any file type);
    // none when the user cancelled.
    virtual std::optional<QString> savePath(const QString& title, const QString& suggestedName) = 0;
    // The files picked in an open dialog with that title (any file type); empty when cancelled.
    virtual QStringList openPaths(const QString& title) = 0;

    // The dialogs screens use: the platform's unless a test installed others.
    static FilePicker& current();
    static void install(std::shared_ptr<FilePicker> dialogs);
};

// The platform's dialogs (modal, on the UI thread).
class PlatformFilePicker : public FilePicker {
public:
    std::optional<QString> savePath(const QString& title, const QString& suggestedName) override;
    QStringList openPaths(const QString& title) override;
};

// The outcome of the save step.
struct SaveOutcome {
    enum class Kind { saved, cancelled, failed };
    Kind kind = Kind::cancelled;
    QString path;   // the written file, when saved
    QString error;  // the failure's text, when failed

    bool saved() const { return kind == Kind::saved; }
    bool cancelled() const { return kind == Kind::cancelled; }
    bool failed() const { return kind == Kind::failed; }
};

// The save step of every file export: the save dialog titled "Сохранить в файл" proposing
// `suggestedName`; cancelling writes nothing; a picked path gets the bytes (an existing file is
// replaced only once the new content is complete).
SaveOutcome saveToFile(FilePicker& dialogs, const QByteArray& bytes, const QString& suggestedName);

// The bytes of a file picked to be read; the failure's text otherwise.
struct ReadOutcome {
    std::optional<QByteArray> bytes;
    QString error;
};
ReadOutcome readFile(const QString& path);
