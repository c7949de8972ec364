#include "store/sql/database_core.h"

#include "store/sql/sql_error.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace {

std::exception_ptr _closedError() { return std::make_exception_ptr(SqlError(QStringLiteral("База данных закрыта"))); }

std::exception_ptr _lostError() {
    return std::make_exception_ptr(
        SqlError(QStringLiteral("Запись не сохранена: транзакция прервана ошибкой базы данных")));
}

}  // namespace

DatabaseCore::DatabaseCore(QString path, Mode mode, std::function<void(SqlConnection&)> onOpen, Timing timing,
                           QObject* owner)
    : _path(std::move(path)), _mode(mode), _onOpen(std::move(onOpen)), _timing(std::move(timing)), _owner(owner) {}

DatabaseCore::~DatabaseCore() { join(); }

void DatabaseCore::start() {
    if (_mode != Mode::worker) return;
    _thread = QThread::create([this] { _loop(); });
    _thread->setObjectName(QStringLiteral("sqlite"));
    _thread->start();
}

bool DatabaseCore::onOwnThread() const {
    if (_mode == Mode::worker) return QThread::currentThread() == _thread;
    return _executing > 0;
}

SqlConnection& DatabaseCore::connectionHere() {
    std::exception_ptr failure;
    SqlConnection* connection = _open(failure);
    if (!connection) std::rethrow_exception(failure);
    return *connection;
}

bool DatabaseCore::isClosing() const {
    std::lock_guard lock(_mutex);
    return _closing;
}

std::chrono::steady_clock::time_point DatabaseCore::_now() const {
    return _timing.clock ? _timing.clock() : std::chrono::steady_clock::now();
}

void DatabaseCore::submit(Work work, Kind kind) {
    bool closed = false;
    {
        std::lock_guard lock(_mutex);
        closed = _closing;
        if (!closed && _mode == Mode::worker) {
            _queue.push_back({std::move(work), kind});
            _wake.notify_one();
            return;
        }
    }
    if (closed) {
        Outcome outcome = work(nullptr, _closedError());
        if (outcome.settle) outcome.settle(nullptr);
        return;
    }
    Entry entry{std::move(work), kind};
    _execute(entry);
}

void DatabaseCore::submitChore(Chore chore) {
    submit(
        [chore = std::move(chore)](SqlConnection* connection, std::exception_ptr failure) {
            chore(connection, failure);
            return Outcome{};
        },
        Kind::alone);
}

void DatabaseCore::close(std::function<void()> done) {
    bool runNow = false;
    {
        std::lock_guard lock(_mutex);
        const bool first = !_closing;
        _closing = true;
        if (_mode == Mode::worker && !_stop) {
            // After the work queued before: the first close ends the connection and the thread.
            Work work = [this, first, done = std::move(done)](SqlConnection*, std::exception_ptr) {
                if (first) {
                    _connection.reset();
                    std::lock_guard stopLock(_mutex);
                    _stop = true;
                }
                if (done) done();
                return Outcome{};
            };
            _queue.push_back({std::move(work), Kind::alone});
            _wake.notify_one();
            return;
        }
        runNow = true;
    }
    if (runNow) {
        if (_mode == Mode::caller) {
            if (_executing == 0) _connection.reset();
        } else if (_thread && QThread::currentThread() != _thread) {
            // A later close of a worker handle: the first one ended the connection on the
            // worker's thread, whose state is not touched from here; wait for that thread to end.
            _thread->wait();
        }
        if (done) done();
    }
}

void DatabaseCore::join() {
    if (!_thread) return;
    if (QThread::currentThread() != _thread) {
        _thread->wait();
        // The thread's last step let go of the queue's lock: taking it once here orders all it did
        // before what follows, also for tools that do not see inside QThread::wait (ThreadSanitizer).
        std::lock_guard lock(_mutex);
    }
    delete _thread;
    _thread = nullptr;
}

void DatabaseCore::_loop() {
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_queue.empty(); });
        }
        _runNext();
        std::lock_guard lock(_mutex);
        if (_stop && _queue.empty()) return;
    }
}

bool DatabaseCore::_take(Entry& out, bool groupedOnly) {
    std::lock_guard lock(_mutex);
    if (_queue.empty() || (groupedOnly && _queue.front().kind == Kind::alone)) return false;
    out = std::move(_queue.front());
    _queue.pop_front();
    return true;
}

void DatabaseCore::_runNext() {
    Entry entry;
    if (!_take(entry, false)) return;
    if (entry.kind == Kind::alone) {
        _execute(entry);
        return;
    }
    std::exception_ptr failure;
    SqlConnection* connection = _open(failure);
    if (!connection) {
        Outcome outcome = entry.work(nullptr, failure);
        if (outcome.settle) outcome.settle(nullptr);
        return;
    }
    ++_executing;
    _runGroup(*connection, std::move(entry));
    --_executing;
    _afterWork();
}

void DatabaseCore::_runGroup(SqlConnection& connection, Entry first) {
    try {
        connection._begin();
    } catch (...) {
        // No transaction to share (the file is locked by another program, say): this piece runs
        // on its own, the next ones try again.
        Outcome outcome = first.work(&connection, nullptr);
        if (outcome.settle) outcome.settle(nullptr);
        return;
    }
    const auto started = _now();
    const auto budget = _timing.liveQueryMaxDelay / 5;
    std::vector<Settle> pending;
    Entry entry = std::move(first);
    for (;;) {
        if (!_runInGroup(connection, entry, pending)) return;  // the transaction is gone; the pieces of it were told
        if (int(pending.size()) >= _timing.maxGroupWork || _now() - started >= budget) break;
        if (!_take(entry, true)) break;
    }
    std::exception_ptr lost;
    try {
        connection._commit();
    } catch (...) {
        lost = std::current_exception();
        connection._rollback();
    }
    for (Settle& settle : pending) settle(lost);
}

bool DatabaseCore::_runInGroup(SqlConnection& connection, Entry& entry, std::vector<Settle>& pending) {
    const qint64 writesBefore = connection.writeCount();
    // One statement needs no savepoint: a failing statement leaves nothing behind.
    const bool savepoint = entry.kind == Kind::grouped;
    std::exception_ptr savepointFailure;
    try {
        if (savepoint) connection._begin();
    } catch (...) {
        savepointFailure = std::current_exception();
    }
    Outcome outcome = savepointFailure ? entry.work(nullptr, savepointFailure) : entry.work(&connection, nullptr);
    if (!connection._transactionAlive()) {
        // SQLite rolled the whole transaction back (a full disk, an I/O error): every write of the
        // group is gone.
        connection._forgetTransaction();
        const std::exception_ptr lost = _lostError();
        for (Settle& settle : pending) settle(lost);
        pending.clear();
        if (outcome.settle) outcome.settle(outcome.failed ? nullptr : lost);
        return false;
    }
    if (savepointFailure) {
        if (outcome.settle) outcome.settle(nullptr);
        return true;
    }
    // A piece that failed keeps what it would have kept on its own: statements that completed
    // (SQLite undid the failing one) and transactions it finished; a transaction() it left by the
    // exception rolled itself back. Its error reaches it at once, whatever the commit brings.
    if (outcome.failed && outcome.settle) {
        outcome.settle(nullptr);
        outcome.settle = {};
    }
    try {
        if (savepoint) connection._commit();  // releases the savepoint
    } catch (...) {
        connection._rollback();
        if (outcome.settle) outcome.settle(std::current_exception());
        return true;
    }
    if (!outcome.settle) return true;
    // A piece that read nothing but committed rows is done; one that wrote, or read what the
    // group wrote before it, shares the fate of the commit (and futures finish in arrival order).
    if (pending.empty() && connection.writeCount() == writesBefore)
        outcome.settle(nullptr);
    else
        pending.push_back(std::move(outcome.settle));
    return true;
}

SqlConnection* DatabaseCore::_open(std::exception_ptr& failure) {
    if (_connection) return _connection.get();
    {
        std::lock_guard lock(_mutex);
        if (_stop) {
            failure = _closedError();
            return nullptr;
        }
    }
    try {
        auto connection = std::make_unique<SqlConnection>(_path);
        if (_onOpen) _onOpen(*connection);
        // Writes made while opening (creating or upgrading the schema) precede every watch.
        connection->takeTouchedTables();
        _connection = std::move(connection);
    } catch (...) {
        failure = std::current_exception();
        return nullptr;
    }
    return _connection.get();
}

// Runs one piece of work outside any group.
void DatabaseCore::_execute(Entry& entry) {
    ++_executing;
    std::exception_ptr failure;
    SqlConnection* connection = _open(failure);
    Outcome outcome = entry.work(connection, failure);
    if (outcome.settle) outcome.settle(nullptr);
    --_executing;
    _afterWork();
}

bool DatabaseCore::_queueEmpty() {
    std::lock_guard lock(_mutex);
    return _queue.empty();
}

// Re-runs take at most about a fifth of the thread's time while that keeps them within the
// longest delay: a handle whose watches are costly re-runs them less often while writes keep
// coming, but never less often than that.
std::chrono::steady_clock::duration DatabaseCore::_spacing() const {
    const std::chrono::steady_clock::duration wanted =
        std::max<std::chrono::steady_clock::duration>(_timing.liveQueryInterval, 4 * _lastRefreshCost);
    return std::min<std::chrono::steady_clock::duration>(wanted, _timing.liveQueryMaxDelay * 2 / 5);
}

void DatabaseCore::_afterWork() {
    if (_connection) _dirty.unite(_connection->takeTouchedTables());
    if (_dirty.isEmpty() || !_connection || _executing > 0) return;
    {
        std::lock_guard lock(_watchersMutex);
        if (_watchers.empty()) {
            _dirty.clear();
            return;
        }
    }
    const auto spacing = _spacing();
    const auto since = _now() - _lastRefresh;
    if (since >= spacing) {
        _refresh();
        return;
    }
    // More work queued: a later group looks again, so that the screens follow a queue that never
    // empties.
    if (_mode == Mode::worker && !_queueEmpty()) return;
    if (!_refreshScheduled) {
        _refreshScheduled = true;
        _scheduleRefresh(std::chrono::duration_cast<std::chrono::milliseconds>(spacing - since) +
                         std::chrono::milliseconds(1));
    }
}

void DatabaseCore::_scheduleRefresh(std::chrono::milliseconds delay) {
    std::weak_ptr<DatabaseCore> weak = weak_from_this();
    QObject* owner = _owner;
    QMetaObject::invokeMethod(
        owner,
        [weak, owner, delay] {
            QTimer::singleShot(delay, owner, [weak] {
                auto core = weak.lock();
                if (!core) return;
                core->submitChore(
                    [raw = core.get()](SqlConnection*, std::exception_ptr) { raw->_refreshScheduled = false; });
            });
        },
        Qt::QueuedConnection);
}

void DatabaseCore::_refresh() {
    _lastRefresh = _now();
    const auto started = std::chrono::steady_clock::now();
    const QSet<QString> dirty = std::exchange(_dirty, {});
    std::vector<std::shared_ptr<LiveQueryEntry>> watchers;
    {
        std::lock_guard lock(_watchersMutex);
        watchers = _watchers;
    }
    for (const auto& entry : watchers) {
        if (!entry->alive.load() || !entry->tables.intersects(dirty)) continue;
        entry->run(*_connection);
    }
    // Reads do not write; anything touched now came from a query with side effects.
    _connection->takeTouchedTables();
    _lastRefreshCost = std::chrono::steady_clock::now() - started;
}

void DatabaseCore::addWatcher(std::shared_ptr<LiveQueryEntry> entry) {
    {
        std::lock_guard lock(_watchersMutex);
        _watchers.push_back(entry);
    }
    std::weak_ptr<LiveQueryEntry> weak = entry;
    submitChore([weak](SqlConnection* connection, std::exception_ptr failure) {
        auto e = weak.lock();
        if (!e || !e->alive.load()) return;
        if (connection)
            e->run(*connection);
        else
            e->fail(failure);
    });
}

void DatabaseCore::removeWatcher(const LiveQueryEntry* entry) {
    std::lock_guard lock(_watchersMutex);
    std::erase_if(_watchers, [entry](const auto& e) { return e.get() == entry; });
}
