#pragma once

#include "core/async/future_outcome.h"
#include "store/sql/database_core.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// One database file (or ":memory:") and the thread that talks to it.
//
// Thread modes:
// - worker: SQLite runs on a thread of this handle's own; every call is queued there and
//   carried out one at a time in arrival order; results come back as QFutures (use
//   `future.then(context, ...)` to continue on a context's event loop).
// - caller: SQLite runs on the calling thread; run() carries the work out at once and returns a
//   finished future (the short-lived handles that open a file for one operation).
//
// The file is opened by the first piece of work, not by the constructor; `onOpen` then runs
// once on the open connection before that work (the schema version check). When opening or
// onOpen fails, that work fails with the error and the next piece of work tries again.
//
// Work is a callable taking `SqlConnection&`; it runs on the database's thread and must not
// keep the connection. Exceptions it throws reach the future unchanged (future.result() and
// waitForFinished() throw them again; onFailed handlers receive them by type).
//
// Group commit (worker mode): the pieces of work waiting in the queue together share one
// transaction, each inside a savepoint of its own. A piece that throws fails with its exception
// and touches no other piece; of its own writes it keeps what it would have kept without the group
// (a transaction() it left by the exception rolls back, statements that completed stay). The future of a piece that
// wrote resolves only after the shared commit succeeded; when the commit fails, every piece of the group that wrote
// fails with that error, so a future that reports success means the rows are in the file. A piece that only read
// resolves at once unless it came after a write of its group (it may have seen that write); then it shares the commit's
// fate. Futures of one handle finish in arrival order. Statements SQLite refuses inside a transaction (VACUUM) go
// through runAlone.
class Database : public QObject {
    Q_OBJECT

public:
    enum class Thread { worker, caller };

    struct Options {
        QString path;  // a file path, or ":memory:"
        Thread thread = Thread::worker;
        // Runs once after the file was opened, before the first piece of work.
        std::function<void(SqlConnection&)> onOpen;
        // Shortest time between two re-runs of the live queries of a busy handle (longer when
        // the re-runs themselves are slow, so that they take at most about a fifth of the
        // thread's time); the first write after a quiet period re-runs them at once.
        std::chrono::milliseconds liveQueryInterval{50};
        // Longest time the live queries lag behind committed writes while writes keep coming; a
        // group of work under one commit runs for at most a fifth of it.
        std::chrono::milliseconds liveQueryMaxDelay{250};
        // Most pieces of work under one commit.
        int maxGroupWork = 10000;
        // The steady clock of the group and live-query timing; tests give their own.
        std::function<std::chrono::steady_clock::time_point()> clock;
    };

    explicit Database(Options options, QObject* parent = nullptr);
    // Closes the handle and waits for the work queued before.
    ~Database() override;

    QString path() const { return _core->path(); }

    // Runs `work(SqlConnection&)` on the database's thread.
    template <class F>
    auto run(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>>;

    // The same inside one transaction of its own (a savepoint inside the group); an exception rolls
    // it back and fails the future with that exception.
    template <class F>
    auto transaction(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>>;

    // As run(), for work whose statements each stand on their own (one statement, such as the
    // table writes of partial rows, or several): SQLite undoes a failing statement by itself and
    // the statements before it keep their writes, as they would outside any transaction, so the
    // piece goes without a savepoint of its own (a transaction() inside it still rolls back whole).
    // Inside a savepoint SQLite copies every page the piece changes that an earlier piece of the
    // group changed into its statement journal once more; work that changes many pages of a large
    // table (the packet router's) saves that copy.
    template <class F>
    auto runStatement(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>>;

    // Runs the work on its own, outside any transaction (after the group before it committed).
    template <class F>
    auto runAlone(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>>;

    // Runs the work and waits for it; returns its result or throws its exception. From the
    // database's own thread (inside other work) it runs the work directly. Meant for tests, for
    // caller-mode handles and for work of one handle that needs another handle's answer (a
    // node database reaching its application database; never the other way round, or the two
    // threads could wait for each other). Never call it on the UI thread of a worker-mode handle
    // in production code.
    template <class F>
    auto runSync(F&& work) -> std::invoke_result_t<F&, SqlConnection&>;

    // Watches a query: `query(SqlConnection&)` returns a value comparable with ==. `tables`
    // lists tables whose writes re-run it; the tables its statements read are added by
    // themselves, so an empty list is usual. `onResult(const R&)` runs on `context`'s event
    // loop with the first result and with every later changed one; `onError` (optional)
    // receives a failed run's exception, and the watch continues.
    template <class F, class OnResult>
    std::unique_ptr<LiveQuery> watch(const QStringList& tables, F&& query, QObject* context, OnResult&& onResult,
                                     std::function<void(std::exception_ptr)> onError = {});

    // Closes the connection after the work queued before; later work fails with SqlError.
    [[nodiscard]] QFuture<void> close();
    bool isClosed() const { return _core->isClosing(); }

private:
    template <class F>
    auto _submit(F&& work, DatabaseCore::Kind kind) -> QFuture<std::invoke_result_t<F&, SqlConnection&>>;
    template <class R, class F>
    static DatabaseCore::Outcome _perform(const std::shared_ptr<QPromise<R>>& promise, F& work,
                                          SqlConnection* connection, std::exception_ptr failure);

    std::shared_ptr<DatabaseCore> _core;
};

template <class R, class F>
DatabaseCore::Outcome Database::_perform(const std::shared_ptr<QPromise<R>>& promise, F& work,
                                         SqlConnection* connection, std::exception_ptr failure) {
    promise->start();
    DatabaseCore::Outcome outcome;
    if (!connection) {
        promise->setException(failure);
        promise->finish();
        return outcome;
    }
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        try {
            work(*connection);
        } catch (...) {
            error = std::current_exception();
        }
        outcome.settle = [promise, error](std::exception_ptr lost) {
            if (error || lost) promise->setException(error ? error : lost);
            promise->finish();
        };
    } else {
        auto result = std::make_shared<std::optional<R>>();
        try {
            result->emplace(work(*connection));
        } catch (...) {
            error = std::current_exception();
        }
        outcome.settle = [promise, error, result](std::exception_ptr lost) {
            if (error || lost)
                promise->setException(error ? error : lost);
            else
                promise->addResult(std::move(**result));
            promise->finish();
        };
    }
    outcome.failed = bool(error);
    return outcome;
}

template <class F>
auto Database::_submit(F&& work, DatabaseCore::Kind kind) -> QFuture<std::invoke_result_t<F&, SqlConnection&>> {
    using R = std::invoke_result_t<F&, SqlConnection&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    _core->submit(
        [promise, work = std::forward<F>(work)](SqlConnection* connection, std::exception_ptr failure) mutable {
            return _perform<R>(promise, work, connection, failure);
        },
        kind);
    return future;
}

template <class F>
auto Database::run(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>> {
    return _submit(std::forward<F>(work), DatabaseCore::Kind::grouped);
}

template <class F>
auto Database::runStatement(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>> {
    return _submit(std::forward<F>(work), DatabaseCore::Kind::statement);
}

template <class F>
auto Database::runAlone(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>> {
    return _submit(std::forward<F>(work), DatabaseCore::Kind::alone);
}

template <class F>
auto Database::transaction(F&& work) -> QFuture<std::invoke_result_t<F&, SqlConnection&>> {
    return run(
        [work = std::forward<F>(work)](SqlConnection& connection) mutable { return connection.transaction(work); });
}

template <class F>
auto Database::runSync(F&& work) -> std::invoke_result_t<F&, SqlConnection&> {
    using R = std::invoke_result_t<F&, SqlConnection&>;
    if (_core->onOwnThread()) return work(_core->connectionHere());
    QFuture<R> future = run(std::forward<F>(work));
    return resultOf(future);
}

namespace sqlinternal {

template <class R>
class TypedLiveQueryEntry : public LiveQueryEntry {
public:
    std::function<R(SqlConnection&)> query;
    QObject* context = nullptr;
    std::function<void(const R&)> onResult;
    std::function<void(std::exception_ptr)> onError;
    std::weak_ptr<TypedLiveQueryEntry> self;

    void run(SqlConnection& connection) override {
        connection.beginReadTracking();
        std::optional<R> result;
        std::exception_ptr failure;
        try {
            result.emplace(query(connection));
        } catch (...) {
            failure = std::current_exception();
        }
        tables = explicitTables + connection.endReadTracking();
        if (failure) {
            // The views now show the failure: the next result is delivered even when it equals
            // the one before it.
            _last.reset();
            fail(failure);
            return;
        }
        if (_last && *_last == *result) return;
        _last = *result;
        _post([weak = self, value = std::move(*result)] {
            auto entry = weak.lock();
            if (entry && entry->alive.load()) {
                entry->deliveries.fetch_add(1);
                entry->onResult(value);
            }
        });
    }

    void fail(std::exception_ptr failure) override {
        if (!onError) return;
        _post([weak = self, failure] {
            auto entry = weak.lock();
            if (entry && entry->alive.load()) entry->onError(failure);
        });
    }

private:
    template <class Fn>
    void _post(Fn&& fn) {
        std::lock_guard lock(postMutex);
        if (alive.load() && context) QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
    }

    std::optional<R> _last;
};

}  // namespace sqlinternal

template <class F, class OnResult>
std::unique_ptr<LiveQuery> Database::watch(const QStringList& tables, F&& query, QObject* context, OnResult&& onResult,
                                           std::function<void(std::exception_ptr)> onError) {
    using R = std::decay_t<std::invoke_result_t<F&, SqlConnection&>>;
    auto entry = std::make_shared<sqlinternal::TypedLiveQueryEntry<R>>();
    entry->self = entry;
    entry->query = std::forward<F>(query);
    entry->context = context;
    entry->onResult = std::forward<OnResult>(onResult);
    entry->onError = std::move(onError);
    for (const QString& table : tables) entry->explicitTables.insert(table);
    entry->tables = entry->explicitTables;
    _core->addWatcher(entry);
    return std::make_unique<LiveQuery>(entry, _core);
}
