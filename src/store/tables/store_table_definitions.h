/*
 * Turns partial rows, slot lists and conditions into SQL for one table, in two layers. The methods
 * ending in On run at once on a connection the caller holds; the others pass a closure that calls
 * them to _db, which gives back a future or a live query. Those closures copy their arguments and
 * do not capture the table object, so queued work does not depend on its lifetime. Writes that
 * carry values are validated before they are queued, and companion inserts and upserts meet in
 * writeOn, where prepared statements are used.
 */
#pragma once

// The members of StoreTable. Included by store_table.cpp, which instantiates them for every
// table of the schema; a source that uses a table includes only its header.

#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"
#include "store/tables/invalid_data_error.h"
#include "store/tables/row_ops.h"
#include "store/tables/store_table.h"

#include <QByteArray>
#include <QVariant>

template <class Row, class Companion>
StoreTable<Row, Companion>::StoreTable(AppDatabase& db) : _db(db) {}

template <class Row, class Companion>
StoreTable<Row, Companion>::~StoreTable() = default;

// ---- On a connection -----------------------------------------------------------------------

template <class Row, class Companion>
qint64 StoreTable<Row, Companion>::insertOn(SqlConnection& connection, const Companion& row,
                                            const sqlstatement::OnConflict& conflict) {
    // writeOn does not validate, so a direct caller has to pass this check first. write() makes
    // the same check before queueing and then calls writeOn, not insertOn, which avoids checking
    // twice.
    check(row, conflict);
    return writeOn(connection, row, conflict);
}

template <class Row, class Companion>
qint64 StoreTable<Row, Companion>::insertSlotsOn(SqlConnection& connection, const QList<SqlSlot>& cells,
                                                 const sqlstatement::OnConflict& conflict) {
    // The cells are checked as an insert (last argument true) and the conflict's update part as an
    // update, both before any SQL runs. insertSlots has already done this, but the method can also
    // be called directly. Unlike writeOn, it builds its SQL text on each call.
    sqlstatement::validateIntegrity(name(), Companion::slotShapes(), cells, true);
    checkUpdate(conflict);
    const SqlExpr sql = sqlstatement::insert(name(), Companion::slotShapes(), cells, conflict);
    connection.exec(sql.sql, sql.params);
    return connection.lastInsertId();
}

template <class Row, class Companion>
qint64 StoreTable<Row, Companion>::upsertOn(SqlConnection& connection, const Companion& row, const QStringList& target,
                                            const std::optional<Companion>& update) {
    return insertOn(connection, row, conflictOn(target, update));
}

template <class Row, class Companion>
int StoreTable<Row, Companion>::updateOn(SqlConnection& connection, const Companion& values, const SqlExpr& where) {
    validate(values, false);
    const auto sql = sqlstatement::update(name(), Companion::slotShapes(), values.toSlots(), where);
    // No statement comes back when there is nothing to set. Returning 0 here also keeps changes()
    // from reporting the count of an earlier statement.
    if (!sql) return 0;
    connection.exec(sql->sql, sql->params);
    return connection.changes();
}

template <class Row, class Companion>
int StoreTable<Row, Companion>::deleteOn(SqlConnection& connection, const SqlExpr& where) {
    const SqlExpr sql = sqlstatement::remove(name(), where);
    connection.exec(sql.sql, sql.params);
    return connection.changes();
}

template <class Row, class Companion>
typename StoreTable<Row, Companion>::Rows StoreTable<Row, Companion>::selectOn(SqlConnection& connection,
                                                                               const SqlExpr& where,
                                                                               const QString& orderBy,
                                                                               std::optional<qint64> limit) {
    const SqlExpr sql = sqlstatement::select(name(), where, orderBy, limit);
    return rowops::readRows<Row>(connection, sql.sql, sql.params);
}

template <class Row, class Companion>
std::optional<Row> StoreTable<Row, Companion>::selectOneOn(SqlConnection& connection, const SqlExpr& where) {
    // The limit of 1 comes without an order, so when several rows match, SQLite decides which one
    // is returned. A condition on a unique key avoids that.
    const Rows rows = selectOn(connection, where, {}, 1);
    return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
}

template <class Row, class Companion>
sqlstatement::OnConflict StoreTable<Row, Companion>::conflictOn(const QStringList& target,
                                                                const std::optional<Companion>& update) {
    sqlstatement::OnConflict conflict;
    // An empty target means the primary key: with the key {"id"}, an upsert without a target
    // conflicts on "id". Without an update companion, conflict.update stays empty, which writeOn
    // reads as "repeat the insert's values".
    conflict.target = target.isEmpty() ? shape().primaryKey : target;
    if (update) conflict.update = update->toSlots();
    return conflict;
}

template <class Row, class Companion>
void StoreTable<Row, Companion>::check(const Companion& row, const sqlstatement::OnConflict& conflict) {
    validate(row, true);
    checkUpdate(conflict);
}

template <class Row, class Companion>
void StoreTable<Row, Companion>::validate(const Companion& row, bool forInsert) {
    // The problems are gathered first and thrown together, so one InvalidDataError names them all.
    const QStringList problems = rowops::integrityProblems(row, forInsert);
    if (!problems.isEmpty()) throw InvalidDataError(name(), problems);
}

// ---- Asynchronous --------------------------------------------------------------------------

template <class Row, class Companion>
QFuture<qint64> StoreTable<Row, Companion>::insert(const Companion& row) {
    // The empty conflict has no target, so writeOn binds the row's own parameters and nothing for
    // an update.
    return write(row, {});
}

template <class Row, class Companion>
QFuture<qint64> StoreTable<Row, Companion>::upsert(const Companion& row, const QStringList& target,
                                                   const std::optional<Companion>& update) {
    return write(row, conflictOn(target, update));
}

template <class Row, class Companion>
QFuture<qint64> StoreTable<Row, Companion>::write(const Companion& row, const sqlstatement::OnConflict& conflict) {
    // Validating before queueing keeps a bad row out of the group commit. The exception travels in
    // the future, so callers have one place to handle errors instead of a throw as well.
    try {
        check(row, conflict);
    } catch (...) {
        return failedFuture<qint64>(std::current_exception());
    }
    // One statement: it needs no savepoint of its own in the group commit.
    return _db.runStatement([row, conflict](SqlConnection& c) { return writeOn(c, row, conflict); });
}

template <class Row, class Companion>
QFuture<qint64> StoreTable<Row, Companion>::upsertRow(const Row& row) {
    // A full row goes in as slots, with the conflict on the primary key and no separate update
    // part.
    return insertSlots(rowops::slotsOfRow(row), conflictOn());
}

template <class Row, class Companion>
QFuture<qint64> StoreTable<Row, Companion>::insertSlots(const QList<SqlSlot>& cells,
                                                        const sqlstatement::OnConflict& conflict) {
    try {
        sqlstatement::validateIntegrity(name(), Companion::slotShapes(), cells, true);
        checkUpdate(conflict);
    } catch (...) {
        return failedFuture<qint64>(std::current_exception());
    }
    // insertSlotsOn validates again inside the job; the check above exists to fail early, before
    // anything is queued.
    return _db.run([cells, conflict](SqlConnection& c) { return insertSlotsOn(c, cells, conflict); });
}

template <class Row, class Companion>
QFuture<int> StoreTable<Row, Companion>::update(const Companion& values, const SqlExpr& where) {
    try {
        validate(values, false);
    } catch (...) {
        return failedFuture<int>(std::current_exception());
    }
    // With every slot absent the answer is 0 at once, without a job for the database. updateOn
    // keeps its own guard for callers that already hold a connection.
    if (!rowops::anyPresent(values)) return readyFuture(0);
    return _db.run([values, where](SqlConnection& c) { return updateOn(c, values, where); });
}

template <class Row, class Companion>
QFuture<int> StoreTable<Row, Companion>::remove(const SqlExpr& where) {
    return _db.run([where](SqlConnection& c) { return deleteOn(c, where); });
}

template <class Row, class Companion>
QFuture<typename StoreTable<Row, Companion>::Rows> StoreTable<Row, Companion>::select(const SqlExpr& where,
                                                                                      const QString& orderBy,
                                                                                      std::optional<qint64> limit) {
    return _db.run([where, orderBy, limit](SqlConnection& c) { return selectOn(c, where, orderBy, limit); });
}

template <class Row, class Companion>
QFuture<std::optional<Row>> StoreTable<Row, Companion>::selectOne(const SqlExpr& where) {
    return _db.run([where](SqlConnection& c) { return selectOneOn(c, where); });
}

template <class Row, class Companion>
std::unique_ptr<LiveQuery> StoreTable<Row, Companion>::watch(const SqlExpr& where, const QString& orderBy,
                                                             std::optional<qint64> limit, QObject* context,
                                                             std::function<void(const Rows&)> onResult,
                                                             ErrorHandler onError) {
    // The closure runs again whenever the live query refreshes, long after this call, so it holds
    // copies of the condition, order and limit. Only this table is named as a source; a condition
    // that reads another table does not add that one.
    return _db.watch(
        {name()}, [where, orderBy, limit](SqlConnection& c) { return selectOn(c, where, orderBy, limit); }, context,
        std::move(onResult), std::move(onError));
}

template <class Row, class Companion>
std::unique_ptr<LiveQuery> StoreTable<Row, Companion>::watchOne(const SqlExpr& where, QObject* context,
                                                                std::function<void(const std::optional<Row>&)> onResult,
                                                                ErrorHandler onError) {
    // When no row matches, selectOneOn yields nullopt, so onResult gets an empty optional rather
    // than an empty list.
    return _db.watch(
        {name()}, [where](SqlConnection& c) { return selectOneOn(c, where); }, context, std::move(onResult),
        std::move(onError));
}

// ---- Protected -----------------------------------------------------------------------------

template <class Row, class Companion>
qint64 StoreTable<Row, Companion>::writeOn(SqlConnection& connection, const Companion& row,
                                           const sqlstatement::OnConflict& conflict) {
    // The key stands for the statement text: table name, separator, shape of the row, conflict.
    // Whatever changes the text must change the key too, or a row would be bound to a statement
    // made for another shape. "telemetry_log" has 13 characters, so its name takes 26 bytes in
    // UTF-16 and the separator makes 27 of the 96 reserved.
    QByteArray key;
    key.reserve(96);
    const QString& table = shape().name;
    key.append(reinterpret_cast<const char*>(table.utf16()), table.size() * qsizetype(sizeof(char16_t)));
    key.append('|');
    rowops::appendShapeKey(row, key);
    sqlstatement::appendConflictKey(conflict, key);
    // The callback builds the text from the same table, row and conflict as the key. It captures
    // them by reference, so it must not be kept beyond this call.
    const SqlConnection::Prepared& statement = connection.preparedFor(
        key, [&] { return sqlstatement::insertText(table, Companion::slotShapes(), row.toSlots(), conflict); });
    QVariantList params;
    params.reserve(Row::columnCount + 1);
    rowops::appendParams(row, params);
    // Parameters are bound by position: the insert's come first, then those of the update part, in
    // the order the text uses them. A plain insert has no target and skips this block.
    if (!conflict.target.isEmpty()) {
        if (conflict.update.isEmpty())
            rowops::appendExpressionParams(row, params);  // the update repeats the insert's expressions
        else
            sqlstatement::appendUpdateParams(conflict, params);
    }
    connection.exec(statement, params);
    return connection.lastInsertId();
}

template <class Row, class Companion>
void StoreTable<Row, Companion>::checkUpdate(const sqlstatement::OnConflict& conflict) {
    // Checked with false, as an update: it may leave out columns that an insert has to supply.
    if (!conflict.update.isEmpty())
        sqlstatement::validateIntegrity(name(), Companion::slotShapes(), conflict.update, false);
}
