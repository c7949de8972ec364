#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// The mark of one database file: set once anything working on it met damage, for every
// connection of that file at once.
struct DamagedFileMark {
    explicit DamagedFileMark(QString path) : path(std::move(path)) {}
    const QString path;
    std::atomic<bool> damaged{false};
};

// Which database files are known to be damaged. SQLite tells only the statement that happens to
// touch a damaged page (SQLITE_CORRUPT, SQLITE_NOTADB), and the others go on: a write that lands
// beside the damage changes a file that the user may still want to rescue as it is. So the fact is
// one per file, whoever met it first (a live query of the screens, a read of the notifications, a
// writer, a short-lived handle of the same file), and every connection of that file checks it before
// it writes. The mark lasts for the run, until the file is deleted or replaced (forget).
class DamagedFiles : public QObject {
    Q_OBJECT

public:
    // The one registry of the process.
    static DamagedFiles& instance();

    // The mark of the file at `path`; connections hold it while they are open.
    std::shared_ptr<DamagedFileMark> markOf(const QString& path);
    bool isDamaged(const QString& path);
    // Marks the file damaged; the first time also announces it (found).
    void setDamaged(DamagedFileMark& mark);
    // The file at `path` was deleted or replaced: a file made there later starts sound.
    void forget(const QString& path);

signals:
    // A file was found damaged (its path as the connection was opened with). Sent from the thread
    // that met the damage; receivers on other threads get it queued.
    void found(const QString& path);

private:
    DamagedFiles() = default;
    // The same file whichever way its folder was named.
    static QString _keyOf(const QString& path);

    std::mutex _mutex;
    QHash<QString, std::shared_ptr<DamagedFileMark>> _marks;
};
