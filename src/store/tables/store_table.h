#pragma once

#include "store/app_database.h"
#include "store/tables/invalid_data_error.h"
#include "store/tables/ready_future.h"
#include "store/tables/row_ops.h"
#include "store/tables/sql_statement.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The handle on one table of a database: writes through partial rows (checked before any SQL
// runs), upserts with a conflict rule, reads and watched reads. Rows are read by column name.
//
// Two forms of every operation:
// - the asynchronous one (insert, update, select, watch, ...) runs on the database's thread and
//   hands its result back as a future or to a callback;
// - the `...On` form runs at once on a connection, for use inside the work of
//   AppDatabase::run / transaction (batches that must commit together).
//
// Conditions (`where`) and orders are SQL written by the program; values in a condition are
// bound through its parameters.
template <class Row, class Companion>
class StoreTable {
public:
    using Rows = QList<Row>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    explicit StoreTable(AppDatabase& db) : _db(db) {}
    virtual ~StoreTable() = default;

    static const TableShape& shape() { return Row::tableShape(); }
    static QString name() { return shape().name; }

    // ---- On a connection -------------------------------------------------------------------

    // Plain insert, or with a conflict rule. Returns the connection's last inserted row id: the
    // new row's when a row was inserted; after an upsert that updated or kept the stored row it
    // names no row of this call.
    static qint64 insertOn(SqlConnection& connection, const Companion& row,
                           const sqlstatement::OnConflict& conflict = {}) {
        check(row, conflict);
        return writeOn(connection, row, conflict);
    }
    static qint64 insertSlotsOn(SqlConnection& connection, const QList<SqlSlot>& cells,
                                const sqlstatement::OnConflict& conflict = {}) {
        sqlstatement::validateIntegrity(name(), Companion::slotShapes(), cells, true);
        checkUpdate(conflict);
        const SqlExpr sql = sqlstatement::insert(name(), Companion::slotShapes(), cells, conflict);
        connection.exec(sql.sql, sql.params);
        return connection.lastInsertId();
    }
    // Insert-or-update on `target` (the primary key when empty): a stored row with the same key
    // takes `update`, or the same present columns as the insert when no update is given.
    static qint64 upsertOn(SqlConnection& connection, const Companion& row, const QStringList& target = {},
                           const std::optional<Companion>& update = std::nullopt) {
        return insertOn(connection, row, conflictOn(target, update));
    }
    // Changes the present columns of the rows matching `where`; runs nothing and gives 0 when
    // no column is present.
    static int updateOn(SqlConnection& connection, const Companion& values, const SqlExpr& where) {
        validate(values, false);
        const auto sql = sqlstatement::update(name(), Companion::slotShapes(), values.toSlots(), where);
        if (!sql) return 0;
        connection.exec(sql->sql, sql->params);
        return connection.changes();
    }
    static int deleteOn(SqlConnection& connection, const SqlExpr& where) {
        const SqlExpr sql = sqlstatement::remove(name(), where);
        connection.exec(sql.sql, sql.params);
        return connection.changes();
    }
    static Rows selectOn(SqlConnection& connection, const SqlExpr& where = {}, const QString& orderBy = {},
                         std::optional<qint64> limit = std::nullopt) {
        const SqlExpr sql = sqlstatement::select(name(), where, orderBy, limit);
        Rows rows;
        for (const SqlRow& r : connection.query(sql.sql, sql.params)) rows.append(Row::fromRow(r));
        return rows;
    }
    static std::optional<Row> selectOneOn(SqlConnection& connection, const SqlExpr& where) {
        const Rows rows = selectOn(connection, where, {}, 1);
        return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
    }

    // The conflict rule of an upsert on `target` (the primary key when empty).
    static sqlstatement::OnConflict conflictOn(const QStringList& target = {},
                                               const std::optional<Companion>& update = std::nullopt) {
        sqlstatement::OnConflict conflict;
        conflict.target = target.isEmpty() ? shape().primaryKey : target;
        if (update) conflict.update = update->toSlots();
        return conflict;
    }

    // Integrity check of an insert and of its conflict update; throws InvalidDataError.
    static void check(const Companion& row, const sqlstatement::OnConflict& conflict) {
        validate(row, true);
        checkUpdate(conflict);
    }
    // Integrity check of a partial row for an insert or an update; throws InvalidDataError.
    static void validate(const Companion& row, bool forInsert) {
        const QStringList problems = rowops::integrityProblems(row, forInsert);
        if (!problems.isEmpty()) throw InvalidDataError(name(), problems);
    }

    // ---- Asynchronous ----------------------------------------------------------------------

    // The row is checked here, on the caller's thread; the write goes to the database's thread.
    QFuture<qint64> insert(const Companion& row) { return write(row, {}); }
    QFuture<qint64> upsert(const Companion& row, const QStringList& target = {},
                           const std::optional<Companion>& update = std::nullopt) {
        return write(row, conflictOn(target, update));
    }
    QFuture<qint64> write(const Companion& row, const sqlstatement::OnConflict& conflict) {
        try {
            check(row, conflict);
        } catch (...) {
            return readyfuture::failed<qint64>(std::current_exception());
        }
        // One statement: it needs no savepoint of its own in the group commit.
        return _db.runStatement([row, conflict](SqlConnection& c) { return writeOn(c, row, conflict); });
    }
    // Writes a whole row as insert-or-update on the primary key. Optional fields without a
    // value are not written, so they never overwrite a stored value with NULL.
    QFuture<qint64> upsertRow(const Row& row) { return insertSlots(rowops::slotsOfRow(row), conflictOn()); }
    QFuture<qint64> insertSlots(const QList<SqlSlot>& cells, const sqlstatement::OnConflict& conflict) {
        try {
            sqlstatement::validateIntegrity(name(), Companion::slotShapes(), cells, true);
            checkUpdate(conflict);
        } catch (...) {
            return readyfuture::failed<qint64>(std::current_exception());
        }
        return _db.run([cells, conflict](SqlConnection& c) { return insertSlotsOn(c, cells, conflict); });
    }
    QFuture<int> update(const Companion& values, const SqlExpr& where) {
        try {
            validate(values, false);
        } catch (...) {
            return readyfuture::failed<int>(std::current_exception());
        }
        if (!rowops::anyPresent(values)) return readyfuture::value(0);
        return _db.run([values, where](SqlConnection& c) { return updateOn(c, values, where); });
    }
    QFuture<int> remove(const SqlExpr& where) {
        return _db.run([where](SqlConnection& c) { return deleteOn(c, where); });
    }
    QFuture<Rows> select(const SqlExpr& where = {}, const QString& orderBy = {},
                         std::optional<qint64> limit = std::nullopt) {
        return _db.run([where, orderBy, limit](SqlConnection& c) { return selectOn(c, where, orderBy, limit); });
    }
    QFuture<std::optional<Row>> selectOne(const SqlExpr& where) {
        return _db.run([where](SqlConnection& c) { return selectOneOn(c, where); });
    }

    // Watched reads: the first result at once, then again after writes through the same
    // database handle that change it. Results arrive on `context`'s event loop; the watch ends
    // when the returned object is destroyed.
    std::unique_ptr<LiveQuery> watch(const SqlExpr& where, const QString& orderBy, std::optional<qint64> limit,
                                     QObject* context, std::function<void(const Rows&)> onResult,
                                     ErrorHandler onError = {}) {
        return _db.watch(
            {name()}, [where, orderBy, limit](SqlConnection& c) { return selectOn(c, where, orderBy, limit); }, context,
            std::move(onResult), std::move(onError));
    }
    // The one row matching `where` (none while there is none).
    std::unique_ptr<LiveQuery> watchOne(const SqlExpr& where, QObject* context,
                                        std::function<void(const std::optional<Row>&)> onResult,
                                        ErrorHandler onError = {}) {
        return _db.watch(
            {name()}, [where](SqlConnection& c) { return selectOneOn(c, where); }, context, std::move(onResult),
            std::move(onError));
    }

protected:
    AppDatabase& database() { return _db; }

    // The checked insert's work on the connection: the statement of the row's shape, prepared
    // once per connection, run with the row's values.
    static qint64 writeOn(SqlConnection& connection, const Companion& row, const sqlstatement::OnConflict& conflict) {
        QByteArray key;
        key.reserve(96);
        const QString& table = shape().name;
        key.append(reinterpret_cast<const char*>(table.utf16()), table.size() * qsizetype(sizeof(char16_t)));
        key.append('|');
        rowops::appendShapeKey(row, key);
        sqlstatement::appendConflictKey(conflict, key);
        const SqlConnection::Prepared& statement = connection.preparedFor(
            key, [&] { return sqlstatement::insertText(table, Companion::slotShapes(), row.toSlots(), conflict); });
        QVariantList params;
        params.reserve(Row::columnCount + 1);
        rowops::appendParams(row, params);
        if (!conflict.target.isEmpty()) {
            if (conflict.update.isEmpty())
                rowops::appendExpressionParams(row, params);  // the update repeats the insert's expressions
            else
                sqlstatement::appendUpdateParams(conflict, params);
        }
        connection.exec(statement, params);
        return connection.lastInsertId();
    }

    static void checkUpdate(const sqlstatement::OnConflict& conflict) {
        if (!conflict.update.isEmpty())
            sqlstatement::validateIntegrity(name(), Companion::slotShapes(), conflict.update, false);
    }

private:
    AppDatabase& _db;
};
