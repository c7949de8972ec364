#include "store/sql/database_core.h"

#include "store/sql/sql_error.h"

#include <QMetaObject>
#include <QTimer>

DatabaseCore::DatabaseCore(QString path, Mode mode, std::function<void(SqlConnection&)> onOpen,
                           std::chrono::milliseconds liveQueryInterval, QObject* owner)
    : _path(std::move(path)), _mode(mode), _onOpen(std::move(onOpen)), _interval(liveQueryInterval), _owner(owner) {}

DatabaseCore::~DatabaseCore() {
    join();
}

void DatabaseCore::start() {
    if (_mode != Mode::worker)
        return;
    _thread = QThread::create([this] { _loop(); });
    _thread->setObjectName(QStringLiteral("sqlite"));
    _thread->start();
}

bool DatabaseCore::onOwnThread() const {
    if (_mode == Mode::worker)
        return QThread::currentThread() == _thread;
    return _executing > 0;
}

SqlConnection& DatabaseCore::connectionHere() {
    std::exception_ptr failure;
    SqlConnection* connection = _open(failure);
    if (!connection)
        std::rethrow_exception(failure);
    return *connection;
}

bool DatabaseCore::isClosing() const {
    std::lock_guard lock(_mutex);
    return _closing;
}

void DatabaseCore::submit(Task task) {
    bool closed = false;
    {
        std::lock_guard lock(_mutex);
        closed = _closing;
        if (!closed && _mode == Mode::worker) {
            _queue.push_back(std::move(task));
            _wake.notify_one();
            return;
        }
    }
    if (closed) {
        task(nullptr, std::make_exception_ptr(SqlError(QStringLiteral("База данных закрыта"))));
        return;
    }
    _execute(task);
}

void DatabaseCore::close(std::function<void()> done) {
    bool runNow = false;
    {
        std::lock_guard lock(_mutex);
        const bool first = !_closing;
        _closing = true;
        if (_mode == Mode::worker && !_stop) {
            // After the work queued before: the first close ends the connection and the thread.
            _queue.push_back([this, first, done = std::move(done)](SqlConnection*, std::exception_ptr) {
                if (first) {
                    _connection.reset();
                    std::lock_guard stopLock(_mutex);
                    _stop = true;
                }
                if (done)
                    done();
            });
            _wake.notify_one();
            return;
        }
        runNow = true;
    }
    if (runNow) {
        if (_executing == 0)
            _connection.reset();
        if (done)
            done();
    }
}

void DatabaseCore::join() {
    if (!_thread)
        return;
    if (QThread::currentThread() != _thread)
        _thread->wait();
    delete _thread;
    _thread = nullptr;
}

void DatabaseCore::_loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_queue.empty(); });
            task = std::move(_queue.front());
            _queue.pop_front();
        }
        _execute(task);
        std::lock_guard lock(_mutex);
        if (_stop && _queue.empty())
            return;
    }
}

SqlConnection* DatabaseCore::_open(std::exception_ptr& failure) {
    if (_connection)
        return _connection.get();
    {
        std::lock_guard lock(_mutex);
        if (_stop) {
            failure = std::make_exception_ptr(SqlError(QStringLiteral("База данных закрыта")));
            return nullptr;
        }
    }
    try {
        auto connection = std::make_unique<SqlConnection>(_path);
        if (_onOpen)
            _onOpen(*connection);
        // Writes made while opening (creating or upgrading the schema) precede every watch.
        connection->takeTouchedTables();
        _connection = std::move(connection);
    } catch (...) {
        failure = std::current_exception();
        return nullptr;
    }
    return _connection.get();
}

void DatabaseCore::_execute(Task& task) {
    ++_executing;
    std::exception_ptr failure;
    SqlConnection* connection = _open(failure);
    task(connection, failure);
    --_executing;
    _afterTask();
}

bool DatabaseCore::_queueEmpty() {
    std::lock_guard lock(_mutex);
    return _queue.empty();
}

void DatabaseCore::_afterTask() {
    if (_connection)
        _dirty.unite(_connection->takeTouchedTables());
    if (_dirty.isEmpty() || !_connection || _executing > 0)
        return;
    // More work queued: the last piece of a burst re-runs the watches.
    if (_mode == Mode::worker && !_queueEmpty())
        return;
    // Re-runs take at most about a fifth of the thread's time: a handle whose watches are
    // costly re-runs them less often while writes keep coming.
    const auto spacing = std::max<std::chrono::steady_clock::duration>(_interval, 4 * _lastRefreshCost);
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - _lastRefresh;
    if (since >= spacing) {
        _refresh();
    } else if (!_refreshScheduled) {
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
                if (!core)
                    return;
                core->submit([raw = core.get()](SqlConnection*, std::exception_ptr) { raw->_refreshScheduled = false; });
            });
        },
        Qt::QueuedConnection);
}

void DatabaseCore::_refresh() {
    _lastRefresh = std::chrono::steady_clock::now();
    const QSet<QString> dirty = std::exchange(_dirty, {});
    std::vector<std::shared_ptr<LiveQueryEntry>> watchers;
    {
        std::lock_guard lock(_watchersMutex);
        watchers = _watchers;
    }
    for (const auto& entry : watchers) {
        if (!entry->alive.load() || !entry->tables.intersects(dirty))
            continue;
        entry->run(*_connection);
    }
    // Reads do not write; anything touched now came from a query with side effects.
    _connection->takeTouchedTables();
    _lastRefreshCost = std::chrono::steady_clock::now() - _lastRefresh;
}

void DatabaseCore::addWatcher(std::shared_ptr<LiveQueryEntry> entry) {
    {
        std::lock_guard lock(_watchersMutex);
        _watchers.push_back(entry);
    }
    std::weak_ptr<LiveQueryEntry> weak = entry;
    submit([weak](SqlConnection* connection, std::exception_ptr failure) {
        auto e = weak.lock();
        if (!e || !e->alive.load())
            return;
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
