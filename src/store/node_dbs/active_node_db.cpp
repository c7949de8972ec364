/*
 * Moves the program from one radio's database to another as a chain of futures whose continuations
 * run in this object's context. A switch stores the new list first, then changes the active
 * number, then deletes the files that fell off the list. The handle in use sits in _handle; a
 * replaced one moves to _closing until its delayed close has finished.
 */
#include "store/node_dbs/active_node_db.h"

#include <QPromise>

#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "store/app_database.h"
#include "store/node_dbs/node_db_files.h"
#include "store/node_dbs/node_db_list.h"
#include "store/node_dbs/node_db_migration.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/private_key_vault.h"

#include <QTimer>

#include <algorithm>
#include <exception>

ActiveNodeDb::ActiveNodeDb(QString dir, AppDatabase& appDb, Options options, QObject* parent)
    : QObject(parent), _dir(std::move(dir)), _appDb(appDb), _options(std::move(options)) {
    // Filling in the default here lets database() call the opener without testing for an empty
    // function.
    if (!_options.open) {
        _options.open = [](const QString& path, AppDatabase* linked) {
            return std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::nodeDbOptions(path)), linked);
        };
    }
}

ActiveNodeDb::ActiveNodeDb(QString dir, AppDatabase& appDb, QObject* parent)
    : ActiveNodeDb(std::move(dir), appDb, Options(), parent) {}

ActiveNodeDb::~ActiveNodeDb() = default;

QString ActiveNodeDb::path(quint32 nodeNum) const { return nodeDbPath(_dir, nodeNum); }

AppDatabase& ActiveNodeDb::database() {
    if (!_handle) _handle = _options.open(path(_number), &_appDb);
    return *_handle;
}

QFuture<quint32> ActiveNodeDb::prepare() {
    // The path function gets its own copy of the directory, so it does not depend on this object
    // while the migration runs.
    const QString dir = _dir;
    return migrateToNodeDbs(_appDb, [dir](quint32 nodeNum) { return nodeDbPath(dir, nodeNum); })
        .then(this, [this](QFuture<quint32> migrated) {
            quint32 nodeNum = 0;
            try {
                nodeNum = resultOf(migrated);
            } catch (...) {
                _journalError(QStringLiteral("Базы нод: ") + failureDetail(std::current_exception()));
            }
            _setActive(nodeNum);
            return nodeNum;
        });
}

QFuture<void> ActiveNodeDb::switchTo(quint32 nodeNum) {
    // Each switch reads "db.nodes" and writes it back: two at once would both start from the same
    // list, and the entry of the first would be lost with its file left behind.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Each call waits for the one just before it: with A running, B waits for A and C for B. The
    // old future must be taken before _lastSwitch is overwritten, or the call would wait for
    // itself.
    QFuture<void> previous = _lastSwitch;
    _lastSwitch = promise->future();
    const auto run = [this, nodeNum, promise] {
        // Runs after success and failure alike, so the promise is finished either way and a failed
        // switch does not hold up the ones queued behind it.
        _switchNow(nodeNum).then(this, [promise](QFuture<void> done) {
            try {
                resultOf(done);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    };
    // On the first call _lastSwitch is a default-made future, which is not valid and has nothing
    // to wait for.
    if (previous.isValid() && !previous.isFinished())
        previous.then(this, [run](QFuture<void>) { run(); });
    else
        run();
    return promise->future();
}

QFuture<void> ActiveNodeDb::_switchNow(quint32 nodeNum) {
    return _appDb.run([](SqlConnection& c) { return AppSettingsTable::nodeDbsOn(c); })
        .then(
            this,
            [this, nodeNum](const std::optional<QString>& stored) {
                const NodeDbListChange change = useNodeDb(parseNodeDbs(stored), nodeNum);
                const QString kept = encodeNodeDbs(change.keep);
                // The list is written before anything else changes: if the write fails, the active
                // number and the files stay as they were.
                return _appDb.run([kept](SqlConnection& c) { AppSettingsTable::setNodeDbsOn(c, kept); })
                    .then(this, [this, nodeNum, change] {
                        // A radio that reports the number already in use keeps its open handle,
                        // but the list is still rewritten and dropped databases are still deleted.
                        if (nodeNum != _number) {
                            _journalApp(QStringLiteral("База ноды ") + nodeIdString(nodeNum));
                            _setActive(nodeNum);
                        }
                        for (quint32 dropped : change.drop) {
                            try {
                                deleteDbFiles(path(dropped));
                            } catch (...) {
                                _journalError(QStringLiteral("Удаление базы %1: %2")
                                                  .arg(dropped)
                                                  .arg(failureDetail(std::current_exception())));
                                // Skips the rest for this number: its key entry stays while files
                                // may remain, and no deletion is journalled.
                                continue;
                            }
                            _appDb.privateKeys().forget(PrivateKeyVault::entryFor(AppDatabase::nodeDbName(dropped)));
                            // Deleting a radio's whole history must never go unnoticed.
                            _journalApp(QStringLiteral("Удалена база ноды %1 (%2.sqlite): хранится не больше пяти баз")
                                            .arg(nodeIdString(dropped), AppDatabase::nodeDbName(dropped)));
                        }
                    });
            })
        .unwrap();
}

void ActiveNodeDb::_setActive(quint32 nodeNum) {
    if (nodeNum == _number) return;
    // The number changes and _handle is emptied before the signal, so a slot that calls database()
    // opens the new file instead of getting the old handle.
    _number = nodeNum;
    if (_handle) _retire(std::move(_handle));
    emit activeChanged(nodeNum);
}

void ActiveNodeDb::_retire(std::unique_ptr<AppDatabase> handle) {
    // The raw pointer only identifies the handle; _closing owns it until close() has completed.
    // The timer and the continuation are tied to this object and do not run after it is gone.
    AppDatabase* raw = handle.get();
    _closing.push_back(std::move(handle));
    QTimer::singleShot(_options.closeDelay, this, [this, raw] {
        raw->close().then(this, [this, raw] {
            // Looked up by address because positions shift: once the first of two closing handles
            // is erased, the second moves from index 1 to 0.
            const auto found = std::find_if(_closing.begin(), _closing.end(),
                                            [raw](const std::unique_ptr<AppDatabase>& h) { return h.get() == raw; });
            if (found != _closing.end()) _closing.erase(found);
        });
    });
}

void ActiveNodeDb::_journalApp(const QString& text) const {
    if (_options.journalApp) _options.journalApp(text);
}

void ActiveNodeDb::_journalError(const QString& text) const {
    if (_options.journalError) _options.journalError(text);
}
