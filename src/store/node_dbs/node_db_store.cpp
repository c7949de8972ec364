#include "store/node_dbs/node_db_store.h"

#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "store/app_database.h"
#include "store/node_dbs/imported_db_file.h"
#include "store/node_dbs/node_db_error.h"
#include "store/node_dbs/node_db_files.h"
#include "store/node_dbs/node_db_list.h"
#include "store/sql/private_file.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/recent_connections_table.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

namespace {

// Runs file work on a thread of Qt's global pool; its result or exception reaches the future.
template <class F>
auto _inBackground(F work) -> QFuture<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

[[noreturn]] void _fileError(const QString& what, const QString& file, const QString& reason) {
    throw NodeDbError(NodeDbError::Kind::file, QStringLiteral("%1 «%2»: %3").arg(what, file, reason));
}

// Writes the bytes and flushes them to the disk before the file takes its name.
// Readable by the owner only: a database holds keys and passwords.
void _writeFile(const QString& path, const QByteArray& bytes) {
    const QString failure = privatefile::write(path, bytes);
    if (!failure.isEmpty()) _fileError(QStringLiteral("Не удалось записать файл"), path, failure);
}

// The empty file a copy of a database goes into, readable by the owner only.
void _makeCopyTarget(const QString& path) {
    if (!privatefile::create(path)) _fileError(QStringLiteral("Не удалось создать файл"), path, QString());
}

QByteArray _readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        _fileError(QStringLiteral("Не удалось прочитать файл"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        _fileError(QStringLiteral("Не удалось прочитать файл"), path, file.errorString());
    return bytes;
}

void _renameFile(const QString& from, const QString& to) {
    QFile file(from);
    if (!file.rename(to)) _fileError(QStringLiteral("Не удалось переименовать файл"), from, file.errorString());
}

// Deletes temporary files where a failure is already on its way (or the work is done).
void _deleteQuietly(const QString& path) {
    try {
        deleteDbFiles(path);
    } catch (const NodeDbError&) {
    }
}

// Turns any failure of reading an imported file, other than a refusal of its own, into
// "Это не база Tarvolt Mesh".
template <class F>
auto _readImported(const QString& file, F&& read) {
    std::unique_ptr<AppDatabase> handle = ImportedDbFile::open(file);
    try {
        return handle->runSync(std::forward<F>(read));
    } catch (const NodeDbError& e) {
        if (e.kind() == NodeDbError::Kind::format) throw;
        throw NodeDbError::notOurDatabase();
    } catch (...) {
        throw NodeDbError::notOurDatabase();
    }
}

// The own node's number in an imported file (ImportedDbFile::ownNodeNumberOn); any other failure
// than a refusal of its own is "Это не база Tarvolt Mesh".
quint32 _ownNumberOf(const QString& file) {
    return _readImported(file, [](SqlConnection& c) { return ImportedDbFile::ownNodeNumberOn(c); });
}

// The database of node 0, used while no radio has been identified.
QString _mirrorOnlyName() { return QStringLiteral("Без ноды (только зеркало)"); }

struct AppRows {
    QList<AppSetting> settings;
    QList<RecentConnection> recent;
};

}  // namespace

NodeDbStore::NodeDbStore(QString dir, AppDatabase& appDb, QObject* parent)
    : QObject(parent), _dir(std::move(dir)), _appDb(appDb) {}

NodeDbStore::~NodeDbStore() = default;

QString NodeDbStore::path(quint32 nodeNum) const { return nodeDbPath(_dir, nodeNum); }

QString NodeDbStore::_exportTemp() const { return _dir + QStringLiteral("/export.tmp.sqlite"); }

QString NodeDbStore::_importTemp() const { return _dir + QStringLiteral("/import.tmp.sqlite"); }

// ---- Rules -----------------------------------------------------------------------------------

void NodeDbStore::checkSqlite(const QByteArray& bytes) {
    static const QByteArray header("SQLite format 3");
    if (bytes.size() < 100 || !bytes.startsWith(header)) throw NodeDbError::notSqliteFile();
}

QString NodeDbStore::nameOn(SqlConnection& connection, quint32 nodeNum) {
    if (nodeNum == 0) return _mirrorOnlyName();
    QString longName;
    QString shortName;
    if (const std::optional<SqlRow> row = connection.queryOne(
            QStringLiteral("SELECT long_name, short_name FROM nodes WHERE num = ?"), {qint64(nodeNum)})) {
        longName = row->value(u"long_name").toString();
        shortName = row->value(u"short_name").toString();
    }
    const QString id = nodeIdString(nodeNum);
    if (!longName.isEmpty()) return longName + QStringLiteral(" (") + id + QLatin1Char(')');
    if (!shortName.isEmpty()) return shortName + QStringLiteral(" (") + id + QLatin1Char(')');
    return id;
}

QFuture<QList<quint32>> NodeDbStore::_order() {
    return _appDb.run([](SqlConnection& c) { return parseNodeDbs(AppSettingsTable::nodeDbsOn(c)); });
}

QFuture<void> NodeDbStore::_save(const QList<quint32>& list) {
    const QString text = encodeNodeDbs(list);
    return _appDb.run([text](SqlConnection& c) { AppSettingsTable::setNodeDbsOn(c, text); });
}

qint64 NodeDbStore::_size(quint32 nodeNum) const {
    qint64 bytes = 0;
    for (const QString& file : {path(nodeNum), path(nodeNum) + QStringLiteral("-wal")}) {
        const QFileInfo info(file);
        if (info.exists()) bytes += info.size();
    }
    return bytes;
}

template <class F>
auto NodeDbStore::_with(quint32 nodeNum, F&& action) {
    const QString file = path(nodeNum);
    // Opening would create the file: a missing one is an error here, not a new database.
    if (!QFileInfo::exists(file)) _fileError(QStringLiteral("Нет файла базы"), file, QStringLiteral("файл не найден"));
    std::unique_ptr<AppDatabase> handle = AppDatabase::onFile(file, &_appDb);
    return handle->runSync(std::forward<F>(action));
}

QString NodeDbStore::_nameOfFile(quint32 nodeNum) {
    if (nodeNum == 0) return _mirrorOnlyName();
    try {
        return _with(nodeNum, [nodeNum](SqlConnection& c) { return nameOn(c, nodeNum); });
    } catch (...) {
        // A file that cannot be read still gets listed, so that it can be deleted.
        return nodeIdString(nodeNum);
    }
}

void NodeDbStore::_forgetKey(quint32 nodeNum) {
    _appDb.privateKeys().forget(PrivateKeyVault::entryFor(AppDatabase::nodeDbName(nodeNum)));
}

// ---- List ------------------------------------------------------------------------------------

QFuture<QList<NodeDbEntry>> NodeDbStore::list(quint32 activeNum, AppDatabase& activeDb) {
    AppDatabase* active = &activeDb;
    return _order()
        .then(this,
              [this, activeNum, active](const QList<quint32>& order) {
                  QList<quint32> kept;
                  for (quint32 nodeNum : order) {
                      if (nodeNum != activeNum && !QFileInfo::exists(path(nodeNum))) continue;
                      kept.append(nodeNum);
                  }
                  QFuture<QString> activeName =
                      kept.contains(activeNum)
                          ? active->run([activeNum](SqlConnection& c) { return nameOn(c, activeNum); })
                          : readyFuture(QString());
                  return activeName
                      .then(this,
                            [this, activeNum, order, kept](const QString& nameOfActive) {
                                QList<NodeDbEntry> entries;
                                for (quint32 nodeNum : kept) {
                                    NodeDbEntry entry;
                                    entry.active = nodeNum == activeNum;
                                    // Sized before a handle opens the file: opening may tidy
                                    // its companion files.
                                    entry.bytes = _size(nodeNum);
                                    entry.name = entry.active ? nameOfActive : _nameOfFile(nodeNum);
                                    entry.num = nodeNum;
                                    entries.append(entry);
                                }
                                QFuture<void> saved = kept.size() < order.size() ? _save(kept) : readyFuture();
                                return saved.then([entries] { return entries; });
                            })
                      .unwrap();
              })
        .unwrap();
}

// ---- Export ----------------------------------------------------------------------------------

QFuture<QByteArray> NodeDbStore::_readExport(QFuture<void> copied) {
    const QString temp = _exportTemp();
    return copied.then(this, [temp] { return _inBackground([temp] { return _readFile(temp); }); })
        .unwrap()
        .then(this, [temp](QFuture<QByteArray> read) {
            try {
                QByteArray bytes = resultOf(read);
                deleteDbFiles(temp);
                return bytes;
            } catch (...) {
                _deleteQuietly(temp);
                throw;
            }
        });
}

QFuture<QByteArray> NodeDbStore::exportDb(quint32 nodeNum, quint32 activeNum, AppDatabase& activeDb) {
    const QString temp = _exportTemp();
    QFuture<void> copied;
    try {
        deleteDbFiles(temp);
        _makeCopyTarget(temp);
        if (nodeNum == activeNum) {
            copied = activeDb.runAlone([temp](SqlConnection& c) { c.exec(QStringLiteral("VACUUM INTO ?"), {temp}); });
        } else {
            const QString file = path(nodeNum);
            // Opening would create the file: a missing one is an error here, not a new database.
            if (!QFileInfo::exists(file))
                _fileError(QStringLiteral("Нет файла базы"), file, QStringLiteral("файл не найден"));
            // A copy of the whole file: on a thread of the pool, on a handle of its own there
            // (with the version check of every opening), not on the window's thread.
            copied = _inBackground([file, temp] {
                std::unique_ptr<AppDatabase> handle = AppDatabase::onFile(file, nullptr);
                handle->runSync([temp](SqlConnection& c) { c.exec(QStringLiteral("VACUUM INTO ?"), {temp}); });
            });
        }
    } catch (...) {
        copied = failedFuture<void>(std::current_exception());
    }
    return _readExport(copied);
}

QFuture<QByteArray> NodeDbStore::exportApp() {
    const QString temp = _exportTemp();
    QFuture<void> copied;
    try {
        deleteDbFiles(temp);
        _makeCopyTarget(temp);
        copied = _appDb.runAlone([temp](SqlConnection& c) { c.exec(QStringLiteral("VACUUM INTO ?"), {temp}); });
    } catch (...) {
        copied = failedFuture<void>(std::current_exception());
    }
    return _readExport(copied);
}

// ---- Import ----------------------------------------------------------------------------------

QFuture<std::optional<quint32>> NodeDbStore::importDb(const QByteArray& bytes, std::function<quint32()> activeNum,
                                                      Question question) {
    using Result = std::optional<quint32>;
    try {
        checkSqlite(bytes);
    } catch (...) {
        return failedFuture<Result>(std::current_exception());
    }
    const QString temp = _importTemp();
    QFuture<void> written;
    try {
        deleteDbFiles(temp);
        written = _inBackground([temp, bytes] { _writeFile(temp, bytes); });
    } catch (...) {
        written = failedFuture<void>(std::current_exception());
    }

    // The checks and the rebuild read and write the whole file, row by row: on a thread of the
    // pool, so that the window goes on meanwhile. Only the answers come back to this thread.
    auto numbered =
        written.then(this, [temp] { return _inBackground([temp] { return _ownNumberOf(temp); }); }).unwrap();
    auto rebuilt = numbered
                       .then(this,
                             [temp, activeNum](quint32 nodeNum) {
                                 if (nodeNum == activeNum()) throw NodeDbError::importOfOpenNode();
                                 return _inBackground([temp, nodeNum] {
                                     ImportedDbFile::rebuild(temp);
                                     return nodeNum;
                                 });
                             })
                       .unwrap();
    auto installed = rebuilt.then(this, [this, temp, activeNum, question](quint32 nodeNum) {
        QFuture<bool> replace = _order()
                                    .then(this,
                                          [this, nodeNum, question](const QList<quint32>& order) {
                                              if (!order.contains(nodeNum) && !QFileInfo::exists(path(nodeNum)))
                                                  return readyFuture(true);
                                              if (!question) return readyFuture(false);
                                              return question(nodeNum).onCanceled(this, [] { return false; });
                                          })
                                    .unwrap();
        return replace
            .then(this,
                  [this, temp, nodeNum, activeNum](bool yes) -> QFuture<Result> {
                      if (!yes) {
                          deleteDbFiles(temp);
                          return readyFuture(Result());
                      }
                      // Asked again: the radio of this database may have become active meanwhile.
                      if (nodeNum == activeNum()) throw NodeDbError::importOfOpenNode();
                      const QString target = path(nodeNum);
                      deleteDbFiles(target);
                      return _inBackground([temp, target] { _renameFile(temp, target); })
                          .then(this, [this] { return _order(); })
                          .unwrap()
                          .then(this,
                                [this, nodeNum, activeNum](const QList<quint32>& order) {
                                    // The list as it is now: it may have changed while the
                                    // question was open.
                                    const NodeDbListChange change = insertImportedDb(order, nodeNum);
                                    return _save(change.keep).then(this, [this, change, nodeNum, activeNum] {
                                        const quint32 active = activeNum();
                                        for (quint32 dropped : change.drop) {
                                            if (dropped == active || dropped == nodeNum) continue;
                                            deleteDbFiles(path(dropped));
                                            _forgetKey(dropped);
                                        }
                                        return Result(nodeNum);
                                    });
                                })
                          .unwrap();
                  })
            .unwrap();
    });
    return installed.unwrap().then(this, [temp](QFuture<Result> done) {
        try {
            Result result = resultOf(done);
            // The file itself was renamed or deleted; companions may remain.
            _deleteQuietly(temp);
            return result;
        } catch (...) {
            _deleteQuietly(temp);
            throw;
        }
    });
}

QFuture<int> NodeDbStore::importApp(const QByteArray& bytes) {
    try {
        checkSqlite(bytes);
    } catch (...) {
        return failedFuture<int>(std::current_exception());
    }
    const QString temp = _importTemp();
    QFuture<void> written;
    try {
        deleteDbFiles(temp);
        written = _inBackground([temp, bytes] { _writeFile(temp, bytes); });
    } catch (...) {
        written = failedFuture<void>(std::current_exception());
    }

    AppDatabase* appDb = &_appDb;
    auto replaced = written.then(this, [temp, appDb]() {
        AppRows rows = _readImported(temp, [](SqlConnection& c) {
            AppRows read;
            read.settings = AppSettingsTable::selectOn(c);
            read.recent = RecentConnectionsTable::selectOn(c);
            // A time that names no instant could not be written back: the file is not one of
            // ours, and the settings in use stay as they are.
            for (const RecentConnection& connection : read.recent) {
                if (!connection.lastUsed.isValid()) throw NodeDbError::notOurDatabase();
            }
            return read;
        });
        // The handle on the file is closed here; from now on only the copies are used.
        QList<AppSetting> settings;
        for (const AppSetting& setting : rows.settings) {
            if (!AppSettingsTable::isNodeDbs(setting.key)) settings.append(setting);
        }
        if (settings.isEmpty() && rows.recent.isEmpty()) throw NodeDbError::noAppSettings();
        const QList<RecentConnection> recent = rows.recent;
        return appDb->transaction([settings, recent](SqlConnection& c) {
            AppSettingsTable::removeAllButNodeDbsOn(c);
            c.exec(QStringLiteral("DELETE FROM recent_connections"));
            for (const AppSetting& setting : settings)
                AppSettingsTable::insertOn(c, AppSettingsCompanion::insert(setting.key, setting.value));
            for (const RecentConnection& connection : recent) {
                RecentConnectionsCompanion row =
                    RecentConnectionsCompanion::insert(connection.kind, connection.address, connection.lastUsed);
                row.name = connection.name;
                if (connection.nodeNum) row.nodeNum = *connection.nodeNum;
                RecentConnectionsTable::insertOn(c, row);
            }
            return int(settings.size());
        });
    });
    return replaced.unwrap().then(this, [temp](QFuture<int> done) {
        try {
            const int count = resultOf(done);
            _deleteQuietly(temp);
            return count;
        } catch (...) {
            _deleteQuietly(temp);
            throw;
        }
    });
}

// ---- Delete ----------------------------------------------------------------------------------

QFuture<void> NodeDbStore::deleteDb(quint32 nodeNum, quint32 activeNum) {
    if (nodeNum == activeNum) return failedFuture<void>(std::make_exception_ptr(NodeDbError::deleteOfOpenNode()));
    try {
        deleteDbFiles(path(nodeNum));
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    _forgetKey(nodeNum);
    return _order()
        .then(this,
              [this, nodeNum](QList<quint32> order) {
                  order.removeAll(nodeNum);
                  return _save(order);
              })
        .unwrap();
}
