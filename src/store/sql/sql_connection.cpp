/*
 * Runs SQL on one SQLite handle: text is compiled once and cached, values are bound from
 * QVariants, and rows go one by one to a sink that may stop the run. While a statement compiles,
 * the authorizer records the tables it reads and writes; while it runs, the update hook records
 * the tables and rows changed. Both feed one record, emptied by takeTouchedTables(). Nested
 * transactions share a depth counter that picks BEGIN or a savepoint. Counters of writes,
 * rollbacks and schema changes let a caller ask whether anything changed since a noted moment.
 */
#include "store/sql/sql_connection.h"

#include "store/sql/damaged_files.h"
#include "store/sql/date_time_text.h"
#include "store/sql/private_file.h"
#include "store/sql/sql_error.h"
#include "store/sql/sql_utf8_text.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Statements kept prepared at most; beyond that the cache starts over.
constexpr qsizetype cacheLimit = 256;

// SQLite reserves the prefix "sqlite_" for its own tables, such as sqlite_master, so these stay
// out of the read and write sets. CREATE TABLE, for instance, also reports an insert into
// sqlite_master.
bool isInternalTable(const char* name) { return name == nullptr || std::strncmp(name, "sqlite_", 7) == 0; }

}  // namespace

// A compiled statement with what _authorize() learned about it. The cache and Prepared handles
// share it, and the last holder finalizes it, so emptying the cache never pulls a statement from
// under a run.
struct SqlConnection::CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    QSharedPointer<const SqlRow::Columns> columns;
    QSet<QString> reads;
    QSet<QString> writes;
    bool changesSchema = false;
    quint64 touchedIn = 0;  // the record of touched tables that holds `writes` already

    ~CachedStatement() { sqlite3_finalize(stmt); }
};

SqlConnection::SqlConnection(const QString& path) : _path(path) {
    if (path.isEmpty()) throw SqlError(QStringLiteral("Не найдена папка для файла базы данных"));
    configureLibrary();
    // The files hold secrets: made readable by the owner only, and SQLite gives its journal files
    // the mode of the database file.
    const bool onDisk = path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
    // An in-memory or "file:" path gets no damage mark, so _noteDamage() and
    // _refuseWriteWhenDamaged() do nothing for it.
    if (onDisk) {
        // A file made anew (the damaged one was deleted meanwhile, by the program or not) starts sound.
        if (!QFile::exists(path)) DamagedFiles::instance().forget(path);
        _damage = DamagedFiles::instance().markOf(path);
        privatefile::create(path);
    }
    // A connection is used by one thread at a time (its handle's), so SQLite needs no lock of
    // its own around each call.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails, and it has to be closed. The
    // message is copied first because it belongs to that handle; without a handle the cause is
    // lack of memory.
    if (rc != SQLITE_OK) {
        const QString message = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("out of memory");
        sqlite3_close(_db);
        _db = nullptr;
        _noteDamage(rc);
        throw SqlError(QStringLiteral("Не удалось открыть базу данных «%1»: %2").arg(path, message), rc);
    }
    if (onDisk) privatefile::restrictToOwner(path);
    sqlite3_extended_result_codes(_db, 1);
    // Waits up to 5000 ms for a lock held by another connection before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(_db, 5000);
    // Files may come from outside (imports): no writable schema, no functions in the schema
    // beyond the harmless ones.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_set_authorizer(_db, &SqlConnection::_authorize, this);
    // stored_julianday(x): JULIANDAY(x) for a stored time text (DateTimeText::storedJulianDay),
    // NULL for any other value; cheaper than SQLite's general date parser on the hot paths.
    sqlite3_create_function_v2(_db, "stored_julianday", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, &SqlConnection::_storedJulianDay, nullptr, nullptr, nullptr);
    sqlite3_update_hook(_db, &SqlConnection::_updateHook, this);
    // Also the rollbacks SQLite makes by itself (a full disk, an I/O error).
    sqlite3_rollback_hook(_db, &SqlConnection::_rollbackHook, this);
    // A file that is not a database fails on its first read: make that happen now.
    try {
        queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const SqlError& e) {
        // The destructor does not run when a constructor throws, so the statements and the handle
        // are released here.
        _dropStatements();
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw SqlError(QStringLiteral("Не удалось открыть базу данных «%1»: %2").arg(path, e.message()), e.code());
    }
}

void SqlConnection::configureLibrary() {
    // SQLite keeps no memory statistics (each allocation would take a process-wide lock). The
    // setting only takes before SQLite's first use; later calls change nothing.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
}

void SqlConnection::_storedJulianDay(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite3_value_type(values[0]) == SQLITE_TEXT) {
        // The text is fetched before its size: this call may convert the value to UTF-8, and
        // sqlite3_value_bytes() then counts the bytes of that form. The pointer is null when the
        // conversion runs out of memory.
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
        const std::optional<double> day =
            text ? DateTimeText::storedJulianDay(text, sqlite3_value_bytes(values[0])) : std::nullopt;
        if (day) {
            sqlite3_result_double(context, *day);
            return;
        }
    }
    sqlite3_result_null(context);
}

// Statements are released before the handle. One still held by a Prepared elsewhere is no error:
// sqlite3_close_v2() puts off freeing the handle until the last statement is finalized.
SqlConnection::~SqlConnection() {
    for (std::vector<Prepared>& statements : _controls) statements.clear();
    _dataVersion = {};
    _dropStatements();
    if (_db) sqlite3_close_v2(_db);
}

void SqlConnection::_dropStatements() {
    _keyed.clear();
    _cache.clear();
}

// SQLite calls this while it compiles a statement, with the table name in `a` for reads and row
// writes. Tables reached through a view or a trigger are reported too, so the sets hold more than
// the names in the SQL text. Outside _prepare() nothing is recorded, but the ban on ATTACH and
// DETACH still holds.
int SqlConnection::_authorize(void* self, int action, const char* a, const char*, const char*, const char*) {
    auto* connection = static_cast<SqlConnection*>(self);
    if (connection->_restricted && (action == SQLITE_ATTACH || action == SQLITE_DETACH)) return SQLITE_DENY;
    CachedStatement* statement = connection->_preparing;
    if (!statement) return SQLITE_OK;
    switch (action) {
        case SQLITE_READ:
            if (!isInternalTable(a)) statement->reads.insert(QString::fromUtf8(a));
            break;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            if (!isInternalTable(a)) statement->writes.insert(QString::fromUtf8(a));
            break;
        // A dropped table counts as written as well, so whoever watches it learns that its rows
        // are gone.
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_VIEW:
            if (!isInternalTable(a)) statement->writes.insert(QString::fromUtf8(a));
            statement->changesSchema = true;
            break;
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_ALTER_TABLE:
            statement->changesSchema = true;
            break;
        default:
            break;
    }
    return SQLITE_OK;
}

// Called inside sqlite3_step() for each inserted, updated or deleted row, so it must not run SQL
// on this connection; it only fills sets. Followers get rows of "main" alone: a temporary table of
// the same name has row ids of its own.
void SqlConnection::_updateHook(void* self, int, const char* database, const char* table, long long rowid) {
    auto* connection = static_cast<SqlConnection*>(self);
    if (isInternalTable(table)) return;
    if (!connection->_rowFollowers.empty() && database && std::strcmp(database, "main") == 0) {
        for (const auto& [followed, follower] : connection->_rowFollowers) {
            if (std::strcmp(followed.constData(), table) != 0) continue;
            if (const std::shared_ptr<QSet<qint64>> rows = follower.lock()) rows->insert(rowid);
        }
    }
    // The hook fires once per row: skip the conversion for the tables already recorded (SQLite
    // passes the same name pointer for a table until the schema changes).
    const auto seenEnd = connection->_hookTables.begin() + connection->_hookTableCount;
    // Compares pointers, not names, which is enough to recognise a repeated table.
    if (std::find(connection->_hookTables.begin(), seenEnd, table) != seenEnd) return;
    // When the array is full, further tables are still recorded below, only with a conversion for
    // each row.
    if (connection->_hookTableCount < int(connection->_hookTables.size()))
        connection->_hookTables[size_t(connection->_hookTableCount++)] = table;
    connection->_touched.insert(QString::fromUtf8(table));
}

// SQLite's change counter does not go back on a rollback, so this count tells _state() that the
// data moved.
void SqlConnection::_rollbackHook(void* self) { ++static_cast<SqlConnection*>(self)->_rollbacks; }

// Takes the message of the connection's latest failed call, so it has to come before any other
// SQLite call on the handle.
void SqlConnection::_fail(const QString& what, int code) const {
    _noteDamage(code);
    throw SqlError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(_db))), code);
}

void SqlConnection::_noteDamage(int code) const {
    // The low byte of an extended code is its primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xff gives
    // 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    if (_damage && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB))
        DamagedFiles::instance().setDamaged(*_damage);
}

void SqlConnection::_refuseWriteWhenDamaged() const {
    if (_damage && _damage->damaged.load(std::memory_order_relaxed))
        throw SqlError(QStringLiteral("Файл базы данных «%1» повреждён: запись в него остановлена").arg(_path),
                       SQLITE_CORRUPT);
}

// Looks the statement up by its exact SQL text and compiles it on a miss. It enters the cache only
// after every check has passed, so a refused text is compiled and refused again next time.
std::shared_ptr<SqlConnection::CachedStatement> SqlConnection::_prepare(const QString& sql) {
    if (!_db) throw SqlError(QStringLiteral("База данных закрыта"));
    auto found = _cache.constFind(sql);
    if (found != _cache.constEnd()) return *found;

    auto statement = std::make_shared<CachedStatement>();
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Set only around this call. SQLite may recompile a statement by itself during a later step;
    // _authorize() then finds no target and the sets stay as recorded here. It is cleared before
    // the error check, as a throw would leave it pointing to a freed object.
    _preparing = statement.get();
    const int rc =
        sqlite3_prepare_v3(_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement->stmt, &tail);
    _preparing = nullptr;
    if (rc != SQLITE_OK) _fail(QStringLiteral("Ошибка в запросе «%1»").arg(sql), sqlite3_extended_errcode(_db));
    // SQLite reports success with no statement for text that is blank or only a comment.
    if (!statement->stmt) throw SqlError(QStringLiteral("Пустой запрос"));
    // Exactly one statement per call: whatever follows the first must be blank or comments.
    if (tail && *tail) {
        // Compiling the rest tells the cases apart: after "SELECT 1; -- done" it yields no
        // statement and passes, after "SELECT 1; SELECT 2" it yields one and the text is refused.
        // A rest that does not compile is refused too.
        sqlite3_stmt* next = nullptr;
        const int tailRc = sqlite3_prepare_v2(_db, tail, -1, &next, nullptr);
        sqlite3_finalize(next);
        if (tailRc != SQLITE_OK || next)
            throw SqlError(QStringLiteral("В запросе больше одного оператора: «%1»").arg(sql));
    }
    QStringList columns;
    const int count = sqlite3_column_count(statement->stmt);
    columns.reserve(count);
    for (int i = 0; i < count; ++i) columns.append(QString::fromUtf8(sqlite3_column_name(statement->stmt, i)));
    statement->columns = QSharedPointer<const SqlRow::Columns>::create(std::move(columns));

    // Runs in progress and Prepared handles hold their own reference, so clearing costs only
    // recompiling.
    if (_cache.size() >= cacheLimit) _cache.clear();
    _cache.insert(sql, statement);
    return statement;
}

void SqlConnection::_bind(sqlite3_stmt* stmt, const QVariantList& params, const QString& sql) {
    // SQLite would take a missing value as NULL without complaint, so the counts must match
    // exactly. A numbered parameter used twice, such as ?1, counts once.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        throw SqlError(
            QStringLiteral("Запрос «%1» ждёт %2 значений, передано %3").arg(sql).arg(expected).arg(params.size()));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.metaType().id()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Long:
                case QMetaType::ULong:
                case QMetaType::LongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Char:
                case QMetaType::SChar:
                case QMetaType::UChar:
                    rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                    break;
                case QMetaType::ULongLong: {
                    // INTEGER is signed 64-bit: 9223372036854775807 still fits, while
                    // 9223372036854775808 would turn negative and is refused.
                    const qulonglong u = v.toULongLong();
                    if (u > qulonglong(std::numeric_limits<qint64>::max()))
                        throw SqlError(QStringLiteral("Число %1 не помещается в INTEGER").arg(u));
                    rc = sqlite3_bind_int64(stmt, index, qint64(u));
                    break;
                }
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, index, v.toDouble());
                    break;
                case QMetaType::QString: {
                    // Handed over as UTF-8, the files' encoding: Qt's conversion is faster than SQLite's.
                    const QByteArray utf8 = v.toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes; the local array is gone before
                    // the statement runs.
                    rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    // A blob bound from a null pointer would become NULL; the zero-length blob
                    // keeps an empty array distinct from it.
                    rc = b.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                     : sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QDateTime: {
                    QString s;
                    // write() throws for an invalid time or an offset with seconds; callers of
                    // this class get it as SqlError like other failures.
                    try {
                        s = DateTimeText::write(v.toDateTime());
                    } catch (const std::exception& e) {
                        throw SqlError(QString::fromUtf8(e.what()));
                    }
                    // The length is in bytes, two per UTF-16 unit: a UTC text of 24 characters is
                    // passed as 48.
                    rc =
                        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                    break;
                }
                default:
                    // The type's id is assigned at run time, so it cannot be a case label. Its
                    // bytes are bound as they are, without a conversion.
                    if (v.metaType() == QMetaType::fromType<SqlUtf8Text>()) {
                        const QByteArray& utf8 = static_cast<const SqlUtf8Text*>(v.constData())->bytes();
                        rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                        break;
                    }
                    throw SqlError(QStringLiteral("Значение типа %1 нельзя записать в базу")
                                       .arg(QString::fromLatin1(v.metaType().name())));
            }
        }
        if (rc != SQLITE_OK) _fail(QStringLiteral("Не удалось передать значение в запрос «%1»").arg(sql), rc);
    }
}

void SqlConnection::_run(const QString& sql, const QVariantList& params, const RowSink* sink) {
    // Held here: a schema change below empties the cache.
    const std::shared_ptr<CachedStatement> statement = _prepare(sql);
    _run(*statement, sql, params, sink);
}

// The sink keeps a reference to `rows`, which must outlive the run. With `firstOnly` it returns
// false after the first row, and _run() stops stepping.
SqlConnection::RowSink SqlConnection::_collect(QList<SqlRow>& rows, bool firstOnly) {
    return [&rows, firstOnly](const SqlRow& row) {
        rows.append(row);
        return !firstOnly;
    };
}

void SqlConnection::_run(CachedStatement& statement, const QString& sql, const QVariantList& params,
                         const RowSink* sink) {
    if (!_db) throw SqlError(QStringLiteral("База данных закрыта"));
    sqlite3_stmt* stmt = statement.stmt;
    // Runs on every way out, errors included. A statement left in mid-step would keep its read
    // lock and could not be bound again; clearing the bindings frees the copied values.
    struct Reset {
        sqlite3_stmt* stmt;
        ~Reset() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } reset{stmt};

    _bind(stmt, params, sql);
    // SQLite counts BEGIN IMMEDIATE as a write but COMMIT, ROLLBACK and savepoint statements as
    // read-only. A damaged file thus refuses a new transaction here yet still lets one be rolled
    // back, and _commit() has to make its own check.
    if (!sqlite3_stmt_readonly(stmt)) {
        _refuseWriteWhenDamaged();
        ++_writes;
    }
    // What the statement reads counts also when a row's reader stops it with an error.
    if (_trackReads) _read.unite(statement.reads);
    const QSharedPointer<const SqlRow::Columns> columns = statement.columns;
    const int count = int(columns->names().size());
    // One row whose array of values each step fills again: kept by the sink (a list of rows), it
    // is shared, and filling it gives it an array of its own.
    SqlRow row(columns, {});
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) _fail(QStringLiteral("Ошибка запроса «%1»").arg(sql), sqlite3_extended_errcode(_db));
        // Without a sink the rows are dropped, but stepping goes on to the end so that the
        // statement completes.
        if (!sink) continue;
        QVariantList& values = row._values;
        values.clear();
        values.reserve(count);
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    values.append(QVariant(qlonglong(sqlite3_column_int64(stmt, i))));
                    break;
                case SQLITE_FLOAT:
                    values.append(QVariant(sqlite3_column_double(stmt, i)));
                    break;
                case SQLITE_TEXT: {
                    // Text first, then size: this call converts to UTF-16, and the next counts the
                    // bytes of that form. Six bytes make three QChars.
                    const void* text = sqlite3_column_text16(stmt, i);
                    const int bytes = sqlite3_column_bytes16(stmt, i);
                    values.append(QVariant(QString(reinterpret_cast<const QChar*>(text), bytes / 2)));
                    break;
                }
                case SQLITE_BLOB: {
                    const void* blob = sqlite3_column_blob(stmt, i);
                    const int bytes = sqlite3_column_bytes(stmt, i);
                    // SQLite returns a null pointer for an empty blob; "" makes it an empty,
                    // non-null array, while SQL NULL becomes an invalid QVariant.
                    values.append(QVariant(QByteArray(blob ? static_cast<const char*>(blob) : "", bytes)));
                    break;
                }
                default:
                    values.append(QVariant());
                    break;
            }
        }
        if (!(*sink)(row)) break;
    }

    // A statement's tables are added once per record (the hot paths write row after row).
    if (!statement.writes.isEmpty() && statement.touchedIn != _touchRound &&
        (statement.changesSchema || sqlite3_changes(_db) > 0)) {
        // This adds what the row hook does not see, such as a DELETE without WHERE, which SQLite
        // may do by clearing the table at once. An UPDATE that matches no row leaves
        // sqlite3_changes() at 0 and is not recorded.
        _touched.unite(statement.writes);
        statement.touchedIn = _touchRound;
    }
    if (statement.changesSchema) {
        ++_schemaChanges;
        // Prepared statements may now describe old columns: start the caches over (this
        // statement stays alive until the reset above ran).
        _dropStatements();
        // The remembered name pointers belong to the old schema and may be freed or reused for
        // another table.
        _hookTableCount = 0;
    }
}

// The handle keeps the statement alive after the cache is emptied and saves the lookup by text;
// the SQL is kept for error messages.
SqlConnection::Prepared SqlConnection::prepare(const QString& sql) {
    Prepared prepared;
    prepared._statement = _prepare(sql);
    prepared._sql = sql;
    return prepared;
}

void SqlConnection::exec(const Prepared& statement, const QVariantList& params) {
    if (!statement._statement) throw SqlError(QStringLiteral("Запрос не подготовлен"));
    _run(*statement._statement, statement._sql, params, nullptr);
}

std::optional<SqlRow> SqlConnection::queryOne(const Prepared& statement, const QVariantList& params) {
    if (!statement._statement) throw SqlError(QStringLiteral("Запрос не подготовлен"));
    QList<SqlRow> rows;
    const RowSink first = _collect(rows, true);
    _run(*statement._statement, statement._sql, params, &first);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// Without a row the result is an invalid QVariant, the same value _run() stores for SQL NULL.
QVariant SqlConnection::queryValue(const Prepared& statement, const QVariantList& params) {
    const std::optional<SqlRow> row = queryOne(statement, params);
    if (!row || row->columns().isEmpty()) return QVariant();
    return row->value(row->columns().first());
}

void SqlConnection::exec(const QString& sql, const QVariantList& params) { _run(sql, params, nullptr); }

QList<SqlRow> SqlConnection::query(const QString& sql, const QVariantList& params) {
    QList<SqlRow> rows;
    const RowSink all = _collect(rows, false);
    _run(sql, params, &all);
    return rows;
}

// Rows are not gathered in memory. `onRow` must not run the same SQL on this connection: the cache
// would return the statement being stepped, and binding to it fails.
void SqlConnection::forEachRow(const QString& sql, const QVariantList& params,
                               const std::function<void(const SqlRow&)>& onRow) {
    const RowSink each = [&onRow](const SqlRow& row) {
        onRow(row);
        return true;
    };
    _run(sql, params, &each);
}

std::optional<SqlRow> SqlConnection::queryOne(const QString& sql, const QVariantList& params) {
    QList<SqlRow> rows;
    const RowSink first = _collect(rows, true);
    _run(sql, params, &first);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QVariant SqlConnection::queryValue(const QString& sql, const QVariantList& params) {
    const std::optional<SqlRow> row = queryOne(sql, params);
    if (!row || row->columns().isEmpty()) return QVariant();
    return row->value(row->columns().first());
}

// This and changes() report on the connection's latest writes, so ask before another statement
// runs.
qint64 SqlConnection::lastInsertId() const { return sqlite3_last_insert_rowid(_db); }

int SqlConnection::changes() const { return sqlite3_changes(_db); }

// False when levels are open by our count but SQLite is back in autocommit mode, which means it
// ended the transaction by itself.
bool SqlConnection::_transactionAlive() const { return _depth == 0 || !sqlite3_get_autocommit(_db); }

// The transaction statements run for every piece of grouped work: prepared once per depth.
const SqlConnection::Prepared& SqlConnection::_control(Control which, int depth) {
    std::vector<Prepared>& statements = _controls[int(which)];
    // Growing the list may move its elements, so a returned reference holds only until a deeper
    // level is first asked for.
    if (statements.size() <= size_t(depth)) statements.resize(size_t(depth) + 1);
    Prepared& statement = statements[size_t(depth)];
    if (!statement.isValid()) {
        switch (which) {
            // IMMEDIATE takes the write lock at the start, so waiting for another writer happens
            // here and not halfway through the work.
            case Control::savepoint:
                statement = prepare(depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                               : QStringLiteral("SAVEPOINT tm_sp_%1").arg(depth));
                break;
            case Control::release:
                statement =
                    prepare(depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE tm_sp_%1").arg(depth));
                break;
            case Control::rollbackTo:
                statement = prepare(depth == 0 ? QStringLiteral("ROLLBACK")
                                               : QStringLiteral("ROLLBACK TO tm_sp_%1").arg(depth));
                break;
        }
    }
    return statement;
}

// Two nested calls run BEGIN IMMEDIATE at depth 0 and SAVEPOINT tm_sp_1 at depth 1, leaving _depth
// at 2. The depth grows only after success, so a failed begin needs no rollback.
void SqlConnection::_begin() {
    exec(_control(Control::savepoint, _depth));
    ++_depth;
}

void SqlConnection::_commit() {
    // The outermost commit writes the file (releasing a savepoint inside does not): the caller
    // rolls the transaction back instead.
    if (_depth == 1) _refuseWriteWhenDamaged();
    // From depth 2 this releases tm_sp_1, from depth 1 it commits. On an error _depth stays as it
    // was, and the level is still there for _rollback().
    exec(_control(Control::release, _depth - 1));
    --_depth;
}

void SqlConnection::_rollback() {
    if (_depth <= 0) return;
    // A savepoint rolled back is not told by SQLite's hook.
    ++_rollbacks;
    // ROLLBACK TO undoes the work but leaves the savepoint open, so a RELEASE follows: depth 3
    // runs both on tm_sp_2.
    try {
        if (_depth == 1) {
            if (!sqlite3_get_autocommit(_db)) exec(_control(Control::rollbackTo, 0));
        } else {
            exec(_control(Control::rollbackTo, _depth - 1));
            exec(_control(Control::release, _depth - 1));
        }
    } catch (const SqlError&) {
        // SQLite may have rolled back by itself already (for instance after an I/O error).
    }
    // Lowered even after an error, so the count keeps in step with the callers' nesting.
    --_depth;
}

// A negative cache_size means KiB, a positive one pages: 2048 becomes -2048. The lower bound of 1
// keeps zero and negative arguments from changing that meaning.
void SqlConnection::setPageCacheKiB(int kib) { exec(QStringLiteral("PRAGMA cache_size = %1").arg(-std::max(kib, 1))); }

// Four numbers that together show a change: rows written here, rollbacks, schema changes, and
// data_version, which moves when another connection commits to the file but not for this
// connection's own writes.
SqlConnection::State SqlConnection::_state() {
    if (!_db) throw SqlError(QStringLiteral("База данных закрыта"));
    if (!_dataVersion.isValid()) _dataVersion = prepare(QStringLiteral("PRAGMA data_version"));
    return {sqlite3_total_changes64(_db), _rollbacks, _schemaChanges, queryValue(_dataVersion).toLongLong()};
}

void SqlConnection::noteState(const QByteArray& key) { _notedStates.insert(key, _state()); }

// A key that was never noted counts as changed. So does a write that put the same values back,
// since counters are compared and not contents.
bool SqlConnection::unchangedSince(const QByteArray& key) {
    const auto noted = _notedStates.constFind(key);
    return noted != _notedStates.constEnd() && *noted == _state();
}

int SqlConnection::userVersion() { return queryValue(QStringLiteral("PRAGMA user_version")).toInt(); }

void SqlConnection::setUserVersion(int version) { exec(QStringLiteral("PRAGMA user_version = %1").arg(version)); }

// VACUUM INTO refuses a target that already has content, and a leftover -wal or -journal file
// could be applied to the new database. It also fails inside a transaction, so call it with none
// open.
void SqlConnection::vacuumInto(const QString& targetPath) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = targetPath + QLatin1String(suffix);
        if (QFile::exists(file) && !QFile::remove(file))
            throw SqlError(QStringLiteral("Не удалось удалить старый файл «%1»").arg(file));
    }
    exec(QStringLiteral("VACUUM INTO ?"), {targetPath});
}

void SqlConnection::notifyTablesChanged(const QStringList& tables) {
    for (const QString& table : tables) _touched.insert(table);
}

// The three resets belong together. With an old _hookTableCount or _touchRound, the hook and
// _run() would take a table as already recorded, and its next write would be missing from the new
// record.
QSet<QString> SqlConnection::takeTouchedTables() {
    QSet<QString> out;
    out.swap(_touched);
    _hookTableCount = 0;
    ++_touchRound;
    return out;
}

// The caller owns the set; only a weak reference stays here, so dropping the set ends the
// following. Row ids of deleted rows are added too, and a rollback does not take ids out.
std::shared_ptr<QSet<qint64>> SqlConnection::followWrittenRows(const QString& table) {
    std::erase_if(_rowFollowers, [](const auto& follower) { return follower.second.expired(); });
    auto rows = std::make_shared<QSet<qint64>>();
    _rowFollowers.emplace_back(table.toUtf8(), rows);
    return rows;
}

// Compares the set itself, not its content: a set obtained from another connection, or a null one,
// gives false.
bool SqlConnection::followsWrittenRows(const std::shared_ptr<QSet<qint64>>& rows) const {
    return rows && std::any_of(_rowFollowers.begin(), _rowFollowers.end(),
                               [&rows](const auto& follower) { return follower.second.lock() == rows; });
}

// From here until endReadTracking() each run adds its statement's tables, cached statements
// included, as their read sets were stored at compile time.
void SqlConnection::beginReadTracking() {
    _trackReads = true;
    _read.clear();
}

QSet<QString> SqlConnection::endReadTracking() {
    _trackReads = false;
    QSet<QString> out;
    out.swap(_read);
    return out;
}

// ---- Files from outside the program ----------------------------------------------------------

void SqlConnection::restrictToUntrustedFile() {
    if (!_db) throw SqlError(QStringLiteral("База данных закрыта"));
    // Set before the caches are dropped, so whatever is compiled afterwards meets the ban in
    // _authorize().
    _restricted = true;
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Triggers and views come with the file and would otherwise run its SQL as part of our own
    // statements.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(_db, SQLITE_LIMIT_ATTACHED, 0);
    // Statements prepared before now were checked without these rules.
    _dropStatements();
}
