#pragma once

#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The working part of a Database: the connection, the queue of work for the database's
// thread and the watched queries. Internal to the SQLite layer.
class DatabaseCore : public std::enable_shared_from_this<DatabaseCore> {
public:
    enum class Mode { worker, caller };
    using Task = std::function<void(SqlConnection*, std::exception_ptr)>;

    DatabaseCore(QString path, Mode mode, std::function<void(SqlConnection&)> onOpen,
                 std::chrono::milliseconds liveQueryInterval, QObject* owner);
    ~DatabaseCore();

    void start();
    // Queues a task. It receives the open connection, or nullptr and the reason the file
    // could not be opened (or the handle is closed). In caller mode it runs at once.
    void submit(Task task);
    // Queues the end of the connection after all earlier work; `done` runs on the database's
    // thread after closing.
    void close(std::function<void()> done);
    // Waits for the worker thread to end (after close).
    void join();
    bool isClosing() const;
    bool onOwnThread() const;
    // The open connection for work already running on the database's thread.
    SqlConnection& connectionHere();

    void addWatcher(std::shared_ptr<LiveQueryEntry> entry);
    void removeWatcher(const LiveQueryEntry* entry);

    QString path() const { return _path; }

private:
    void _loop();
    void _execute(Task& task);
    SqlConnection* _open(std::exception_ptr& failure);
    void _afterTask();
    void _refresh();
    void _scheduleRefresh(std::chrono::milliseconds delay);
    bool _queueEmpty();

    const QString _path;
    const Mode _mode;
    const std::function<void(SqlConnection&)> _onOpen;
    const std::chrono::milliseconds _interval;
    QObject* const _owner;

    std::unique_ptr<SqlConnection> _connection;
    QThread* _thread = nullptr;
    int _executing = 0;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Task> _queue;
    bool _closing = false;
    bool _stop = false;

    std::mutex _watchersMutex;
    std::vector<std::shared_ptr<LiveQueryEntry>> _watchers;

    // Only touched on the database's thread.
    QSet<QString> _dirty;
    std::chrono::steady_clock::time_point _lastRefresh{};
    std::chrono::steady_clock::duration _lastRefreshCost{};
    bool _refreshScheduled = false;
};
