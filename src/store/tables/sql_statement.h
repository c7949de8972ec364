#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/sql_expr.h"
#include "store/tables/sql_slot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// SQL statements built from partial rows. Identifiers are always double-quoted; every value is
// a bound parameter, never part of the text.
namespace sqlstatement {

// "name" with embedded double quotes doubled.
QString quoted(const QString& identifier);

// What an insert does when it meets a stored row with the same key.
struct OnConflict {
    // Key columns (SQL names) of the conflict; empty means a plain insert.
    QStringList target;
    // Slots assigned to the stored row, aligned with the slot columns. Empty means: the same
    // present cells as the insert.
    QList<SqlSlot> update;
    // Leave the stored row as it is (also when no slot would be assigned).
    bool doNothing = false;
};

// The problems of a partial row as the integrity check finds them: on insert each required
// column that is absent; on insert and update each NULL given to a NOT NULL column.
// Expression cells are accepted as they are.
QStringList integrityProblems(const QList<ColumnShape>& columns, const QList<SqlSlot>& cells, bool forInsert);
// Throws InvalidDataError listing every problem; does nothing for a sound row.
void validateIntegrity(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
                       bool forInsert);

// INSERT of the present cells (DEFAULT VALUES when none), optionally with ON CONFLICT. An update
// with the same cells as the insert assigns each value and NULL from the row that failed to
// insert ("excluded") and evaluates an expression again.
SqlExpr insert(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
               const OnConflict& conflict = {});
// The text of that insert alone: it depends only on which cells are present and how (value,
// NULL or expression), not on their values, so one prepared statement serves every row of a
// shape (see conflictKey).
QString insertText(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
                   const OnConflict& conflict);
// Appends what tells the conflict rule's part of an insert text apart to `key`.
void appendConflictKey(const OnConflict& conflict, QByteArray& key);
// Appends the values an explicit conflict update binds (after the insert's own).
void appendUpdateParams(const OnConflict& conflict, QVariantList& params);
// UPDATE of the present cells for the rows matching `where` (all rows when empty); nothing
// when no slot is present.
std::optional<SqlExpr> update(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
                              const SqlExpr& where);
// DELETE of the rows matching `where` (all rows when empty).
SqlExpr remove(const QString& table, const SqlExpr& where);
// SELECT * with an optional condition, order (SQL written by the program) and limit.
SqlExpr select(const QString& table, const SqlExpr& where = {}, const QString& orderBy = {},
               std::optional<qint64> limit = std::nullopt);

}  // namespace sqlstatement
