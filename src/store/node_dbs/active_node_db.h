#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class AppDatabase;

// Which radio's node database is in use, and the open handle on it.
//
// At start-up prepare() moves an older single-file installation into per-node files and makes
// the first database of "db.nodes" active. When the radio reports its own node number,
// switchTo() moves that number to the front of "db.nodes" (at most five databases are kept),
// makes its database active and deletes the files of the databases that fell off the list.
//
// The handle on the active file is opened on its first use after the number became active.
// A handle that is replaced stays open for `closeDelay` (ten seconds) so that work started on it
// before the switch (a frame still being stored, a message being sent) can finish; then it is
// closed after the work queued on it.
class ActiveNodeDb : public QObject {
    Q_OBJECT

public:
    // Opens the node database at `path`, linked to the application database.
    using Opener = std::function<std::unique_ptr<AppDatabase>(const QString& path, AppDatabase* appDb)>;
    using JournalSink = std::function<void(const QString& text)>;

    struct Options {
        std::chrono::milliseconds closeDelay{10000};
        // The default opener when empty: a worker thread per handle and the version check.
        Opener open;
        // Journal lines of the application ("База ноды !0000abcd") and errors ("Базы нод: …",
        // "Удаление базы …"); dropped when empty.
        JournalSink journalApp;
        JournalSink journalError;
    };

    ActiveNodeDb(QString dir, AppDatabase& appDb, Options options, QObject* parent = nullptr);
    ActiveNodeDb(QString dir, AppDatabase& appDb, QObject* parent = nullptr);
    // Closes every handle after the work queued on it.
    ~ActiveNodeDb() override;

    // dir + "/" + "node_" + number + ".sqlite".
    QString path(quint32 nodeNum) const;
    // The active node number; 0 until prepare() or switchTo() sets another.
    quint32 number() const { return _number; }
    // The handle on the active node database, opened on first use.
    AppDatabase& database();
    // Handles replaced and not yet closed.
    int closingCount() const { return int(_closing.size()); }

    // The one-time move to per-node files (migrateToNodeDbs) and the start-up number. A failure
    // is journalled as "Базы нод: " + its text and leaves number 0 active; never fails.
    [[nodiscard]] QFuture<quint32> prepare();
    // The radio reported `nodeNum`: "db.nodes" is stored with it in front, it becomes active
    // ("База ноды " + node id is journalled when it was not), and the files of the numbers that
    // fell off the list are deleted with the secure-store entries of their keys; each deletion is
    // journalled by name, a failure as "Удаление базы " + number + ": " + text, and the next
    // number is tried.
    // Completes when all that is done; fails only when "db.nodes" cannot be read or written.
    // Switches run one after another: each reads the list the previous one wrote.
    [[nodiscard]] QFuture<void> switchTo(quint32 nodeNum);

signals:
    void activeChanged(quint32 nodeNum);

private:
    [[nodiscard]] QFuture<void> _switchNow(quint32 nodeNum);
    void _setActive(quint32 nodeNum);
    void _retire(std::unique_ptr<AppDatabase> handle);
    void _journalApp(const QString& text) const;
    void _journalError(const QString& text) const;

    QString _dir;
    AppDatabase& _appDb;
    Options _options;
    quint32 _number = 0;
    std::unique_ptr<AppDatabase> _handle;
    QFuture<void> _lastSwitch;
    std::vector<std::unique_ptr<AppDatabase>> _closing;
};
