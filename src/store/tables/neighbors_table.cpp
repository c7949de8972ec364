/*
 * Replaces a node's whole neighbour report: the rows are checked, thinned to one per pair, and
 * swapped in by a delete and inserts in one transaction. The asynchronous form checks in the
 * calling thread and then queues the synchronous form on the database. Rows must belong to the
 * node given, because the delete goes by that number and the inserts by each row's own slots.
 */
#include "store/tables/neighbors_table.h"

#include "core/async/future_outcome.h"
#include "store/app_database.h"

namespace {

// The rows with each (node, neighbour) pair once, the last entry of a pair in its place.
QList<NeighborsCompanion> _distinct(const QList<NeighborsCompanion>& rows) {
    QList<NeighborsCompanion> out;
    for (const NeighborsCompanion& row : rows) {
        bool replaced = false;
        for (NeighborsCompanion& kept : out) {
            if (kept.nodeNum == row.nodeNum && kept.neighborNum == row.neighborNum) {
                // Overwrites in place, so the first entry sets the position and the last one the
                // content: pairs (1,2) snr 5, (1,3), (1,2) snr 7 give (1,2) snr 7, (1,3).
                kept = row;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.append(row);
    }
    return out;
}

}  // namespace

void NeighborsTable::replaceReportOn(SqlConnection& connection, qint64 nodeNum, const QList<NeighborsCompanion>& rows) {
    const QList<NeighborsCompanion> distinct = _distinct(rows);
    // All rows are checked before the transaction opens, so a bad row throws while the old report
    // is still untouched.
    for (const NeighborsCompanion& row : distinct) check(row, {});
    connection.transaction([&](SqlConnection& c) {
        deleteOn(c, SqlExpr(QStringLiteral("\"node_num\" = ?"), {QVariant(qlonglong(nodeNum))}));
        for (const NeighborsCompanion& row : distinct) insertOn(c, row);
    });
}

QFuture<void> NeighborsTable::replaceReport(qint64 nodeNum, const QList<NeighborsCompanion>& rows) {
    try {
        for (const NeighborsCompanion& row : rows) check(row, {});
    } catch (...) {
        // The caller gets a bad row as a failed future, not as an exception, and nothing is
        // queued. Repeated entries are checked too, so a bad one fails the report even if a later
        // entry would replace it.
        return failedFuture<void>(std::current_exception());
    }
    // Copies the rows into the task, which may run after the caller's list is gone.
    return database().run([nodeNum, rows](SqlConnection& c) { replaceReportOn(c, nodeNum, rows); });
}
