#pragma once

#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/tables/invalid_data_error.h"
#include "store/tables/row_ops.h"
#include "store/tables/sql_expr.h"
#include "store/tables/sql_slot.h"
#include "store/tables/sql_statement.h"
#include "store/tables/table_shape.h"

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
//
// The members are defined in store_table_definitions.h and compiled once, in store_table.cpp,
// for every table of the schema (each table's header declares its instantiation extern): a
// source using a table compiles none of this code again.
template <class Row, class Companion>
class StoreTable {
public:
    using Rows = QList<Row>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    explicit StoreTable(AppDatabase& db);
    virtual ~StoreTable();

    static const TableShape& shape() { return Row::tableShape(); }
    static QString name() { return shape().name; }

    // ---- On a connection -------------------------------------------------------------------

    // Plain insert, or with a conflict rule. Returns the connection's last inserted row id: the
    // new row's when a row was inserted; after an upsert that updated or kept the stored row it
    // names no row of this call.
    static qint64 insertOn(SqlConnection& connection, const Companion& row,
                           const sqlstatement::OnConflict& conflict = {});
    static qint64 insertSlotsOn(SqlConnection& connection, const QList<SqlSlot>& cells,
                                const sqlstatement::OnConflict& conflict = {});
    // Insert-or-update on `target` (the primary key when empty): a stored row with the same key
    // takes `update`, or the same present columns as the insert when no update is given.
    static qint64 upsertOn(SqlConnection& connection, const Companion& row, const QStringList& target = {},
                           const std::optional<Companion>& update = std::nullopt);
    // Changes the present columns of the rows matching `where`; runs nothing and gives 0 when
    // no column is present.
    static int updateOn(SqlConnection& connection, const Companion& values, const SqlExpr& where);
    static int deleteOn(SqlConnection& connection, const SqlExpr& where);
    static Rows selectOn(SqlConnection& connection, const SqlExpr& where = {}, const QString& orderBy = {},
                         std::optional<qint64> limit = std::nullopt);
    static std::optional<Row> selectOneOn(SqlConnection& connection, const SqlExpr& where);

    // The conflict rule of an upsert on `target` (the primary key when empty).
    static sqlstatement::OnConflict conflictOn(const QStringList& target = {},
                                               const std::optional<Companion>& update = std::nullopt);

    // Integrity check of an insert and of its conflict update; throws InvalidDataError.
    static void check(const Companion& row, const sqlstatement::OnConflict& conflict);
    // Integrity check of a partial row for an insert or an update; throws InvalidDataError.
    static void validate(const Companion& row, bool forInsert);

    // ---- Asynchronous ----------------------------------------------------------------------

    // The row is checked here, on the caller's thread; the write goes to the database's thread.
    [[nodiscard]] QFuture<qint64> insert(const Companion& row);
    [[nodiscard]] QFuture<qint64> upsert(const Companion& row, const QStringList& target = {},
                                         const std::optional<Companion>& update = std::nullopt);
    [[nodiscard]] QFuture<qint64> write(const Companion& row, const sqlstatement::OnConflict& conflict);
    // Writes a whole row as insert-or-update on the primary key. Optional fields without a
    // value are not written, so they never overwrite a stored value with NULL.
    [[nodiscard]] QFuture<qint64> upsertRow(const Row& row);
    [[nodiscard]] QFuture<qint64> insertSlots(const QList<SqlSlot>& cells, const sqlstatement::OnConflict& conflict);
    [[nodiscard]] QFuture<int> update(const Companion& values, const SqlExpr& where);
    [[nodiscard]] QFuture<int> remove(const SqlExpr& where);
    [[nodiscard]] QFuture<Rows> select(const SqlExpr& where = {}, const QString& orderBy = {},
                                       std::optional<qint64> limit = std::nullopt);
    [[nodiscard]] QFuture<std::optional<Row>> selectOne(const SqlExpr& where);

    // Watched reads: the first result at once, then again after writes through the same
    // database handle that change it. Results arrive on `context`'s event loop; the watch ends
    // when the returned object is destroyed.
    std::unique_ptr<LiveQuery> watch(const SqlExpr& where, const QString& orderBy, std::optional<qint64> limit,
                                     QObject* context, std::function<void(const Rows&)> onResult,
                                     ErrorHandler onError = {});
    // The one row matching `where` (none while there is none).
    std::unique_ptr<LiveQuery> watchOne(const SqlExpr& where, QObject* context,
                                        std::function<void(const std::optional<Row>&)> onResult,
                                        ErrorHandler onError = {});

protected:
    AppDatabase& database() { return _db; }

    // The checked insert's work on the connection: the statement of the row's shape, prepared
    // once per connection, run with the row's values.
    static qint64 writeOn(SqlConnection& connection, const Companion& row, const sqlstatement::OnConflict& conflict);
    static void checkUpdate(const sqlstatement::OnConflict& conflict);

private:
    AppDatabase& _db;
};
