/*
 * Owns the DatabaseCore, which gets the options and runs in worker or caller mode; the destructor
 * asks it to close before joining it.
 */
#include "store/sql/database.h"

Database::Database(Options options, QObject* parent) : QObject(parent) {
    _core = std::make_shared<DatabaseCore>(
        options.path, options.thread == Thread::worker ? DatabaseCore::Mode::worker : DatabaseCore::Mode::caller,
        std::move(options.onOpen),
        DatabaseCore::Timing{options.liveQueryInterval, options.liveQueryMaxDelay, options.maxGroupWork,
                             std::move(options.clock)},
        this);
    _core->start();
}

Database::~Database() {
    // join() below waits for the close.
    ignoreOutcome(close());
    _core->join();
}

QFuture<void> Database::close() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // The callback holds the promise by shared pointer, so it outlives this call and the future
    // finishes whenever the core reports the close.
    _core->close([promise] { promise->finish(); });
    return future;
}
