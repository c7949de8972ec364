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
#include <vector>

// The working part of a Database: the connection, the queue of work for the database's
// thread and the watched queries. Internal to the SQLite layer.
//
// Group commit (worker mode): the pieces of work that wait in the queue together run in one
// transaction, each inside a savepoint of its own. A piece that fails gets its error at once and
// keeps what it would have kept on its own (its completed statements and transactions); a piece that only read, with no
// write of the group before it, is settled at once; the others are settled after the commit, in arrival order, and all
// of them fail when the commit fails (or SQLite ended the transaction by itself). A group ends when the queue runs dry,
// when it has run for a fifth of the live queries' longest delay, after `maxGroupWork` pieces, or before a piece that
// must run alone.
class DatabaseCore : public std::enable_shared_from_this<DatabaseCore> {
public:
    enum class Mode { worker, caller };
    // How a piece of work runs: inside the group transaction in a savepoint of its own; inside the
    // group transaction as one statement, which SQLite undoes by itself when it fails, so it needs
    // no savepoint; or on its own outside any transaction (the statements SQLite refuses inside
    // one, and the layer's own chores).
    enum class Kind { grouped, statement, alone };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Finishes the future of a piece of work once the fate of its writes is known: with nothing
    // when they are stored (or it failed on its own, or wrote nothing), or with the reason they
    // were lost.
    using Settle = std::function<void(std::exception_ptr lost)>;
    struct Outcome {
        bool failed = false;  // the work threw: its savepoint is rolled back
        Settle settle;        // empty: the future is finished already
    };
    // Receives the open connection, or nullptr and the reason the file could not be opened (or the
    // handle is closed).
    using Work = std::function<Outcome(SqlConnection*, std::exception_ptr)>;
    using Chore = std::function<void(SqlConnection*, std::exception_ptr)>;

    struct Timing {
        // Shortest time between two re-runs of the live queries.
        std::chrono::milliseconds liveQueryInterval{50};
        // Longest time a committed write waits for the live queries while writes keep coming.
        std::chrono::milliseconds liveQueryMaxDelay{250};
        // Most pieces of work under one commit.
        int maxGroupWork = 10000;
        // The steady clock unless a test gives another.
        Clock clock;
    };

    DatabaseCore(QString path, Mode mode, std::function<void(SqlConnection&)> onOpen, Timing timing, QObject* owner);
    ~DatabaseCore();

    void start();
    // Queues a piece of work. In caller mode it runs at once, outside any group.
    void submit(Work work, Kind kind = Kind::grouped);
    // Queues a chore of the layer (runs alone).
    void submitChore(Chore chore);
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
    struct Entry {
        Work work;
        Kind kind = Kind::grouped;
    };

    void _loop();
    bool _take(Entry& out, bool groupedOnly);
    void _runNext();
    void _runGroup(SqlConnection& connection, Entry first);
    bool _runInGroup(SqlConnection& connection, Entry& entry, std::vector<Settle>& pending);
    void _execute(Entry& entry);
    SqlConnection* _open(std::exception_ptr& failure);
    void _afterWork();
    void _refresh();
    void _scheduleRefresh(std::chrono::milliseconds delay);
    bool _queueEmpty();
    std::chrono::steady_clock::time_point _now() const;
    std::chrono::steady_clock::duration _spacing() const;

    const QString _path;
    const Mode _mode;
    const std::function<void(SqlConnection&)> _onOpen;
    const Timing _timing;
    QObject* const _owner;

    std::unique_ptr<SqlConnection> _connection;
    QThread* _thread = nullptr;
    int _executing = 0;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Entry> _queue;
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
