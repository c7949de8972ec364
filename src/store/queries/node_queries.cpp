/*
 * Reads the node list and does bulk upkeep of the nodes table: filling in first-heard times,
 * clearing up after a radio reset and trimming the nodes heard on the radio. The on_radio and
 * on_mirror marks decide what happens to a node that has to go: its row is deleted only if the
 * mirror does not know it, otherwise it stays without its radio mark.
 */
#include "store/queries/node_queries.h"

#include "store/sql/sql_connection.h"
#include "store/sql/sql_row.h"
#include "store/tables/nodes_table.h"

SqlExpr NodeQueries::listed(bool includeMirror) {
    if (includeMirror) return {};
    return SqlExpr(QStringLiteral("\"on_radio\" = 1"));
}

QString NodeQueries::listOrder() { return QStringLiteral("\"is_favorite\" DESC, \"last_heard\" DESC NULLS LAST"); }

QList<Node> NodeQueries::listOn(SqlConnection& connection, bool includeMirror) {
    return NodesTable::selectOn(connection, listed(includeMirror), listOrder());
}

int NodeQueries::fillFirstHeardOn(SqlConnection& connection) {
    connection.exec(QStringLiteral(
        "UPDATE nodes SET first_heard = last_heard WHERE first_heard IS NULL AND last_heard IS NOT NULL"));
    // The count belongs to the statement just run, so it is taken before anything else uses the
    // connection.
    const int changed = connection.changes();
    connection.notifyTablesChanged({NodesTable::name()});
    return changed;
}

void NodeQueries::resetRadioNodesOn(SqlConnection& connection, qint64 ownNum, bool keepFavourites) {
    // Both forms hold exactly one placeholder, so the same params serve the delete and the update.
    // The OR needs its parentheses because NOT is put in front of this text.
    const QString spared =
        keepFavourites ? QStringLiteral("(\"num\" = ? OR \"is_favorite\" = 1)") : QStringLiteral("\"num\" = ?");
    const QVariantList params{QVariant(qlonglong(ownNum))};

    // Must come before the update, which clears the on_radio mark that this condition tests.
    NodesTable::deleteOn(connection, SqlExpr(QStringLiteral("NOT ") + spared +
                                                 QStringLiteral(" AND \"on_radio\" = 1 AND \"on_mirror\" = 0"),
                                             params));

    NodesCompanion cleared;
    cleared.isFavorite = false;
    cleared.onRadio = false;
    NodesTable::updateOn(connection, cleared, SqlExpr(QStringLiteral("NOT ") + spared, params));
    connection.notifyTablesChanged({NodesTable::name()});
}

int NodeQueries::trimRadioNodesOn(SqlConnection& connection, std::optional<qint64> ownNum, int most) {
    // The rows of the table are counted without reading them (SQLite counts the cells of its
    // pages): while they are no more than `most`, neither are those heard on the radio, and no row
    // needs to be read.
    if (connection.queryValue(QStringLiteral("SELECT count(*) FROM nodes")).toLongLong() <= most) return 0;
    const qint64 heard =
        connection.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE on_radio = 1")).toLongLong();
    if (heard <= most) return 0;
    const QVariant own = ownNum ? QVariant(qlonglong(*ownNum)) : QVariant();
    // IS NOT also works without an own number: every num differs from NULL, while <> would match
    // no row. With 10003 heard and a limit of 10000, at most 3 rows are picked, fewer if
    // favourites leave too few candidates.
    const QList<SqlRow> going = connection.query(
        QStringLiteral("SELECT num FROM nodes WHERE on_radio = 1 AND is_favorite = 0 AND num IS NOT ?1 "
                       "ORDER BY julianday(last_heard) ASC NULLS FIRST, num ASC LIMIT ?2"),
        {own, qlonglong(heard - most)});
    if (going.isEmpty()) return 0;
    const SqlConnection::Prepared& remove = connection.preparedFor(
        "trimRadioNodes.delete", [] { return QStringLiteral("DELETE FROM nodes WHERE num = ? AND on_mirror = 0"); });
    const SqlConnection::Prepared& leave = connection.preparedFor(
        "trimRadioNodes.leave", [] { return QStringLiteral("UPDATE nodes SET on_radio = 0 WHERE num = ?"); });
    for (const SqlRow& row : going) {
        const QVariantList num{row.valueAt(0)};
        connection.exec(remove, num);
        // No row deleted means the mirror knows the node, so it only loses its radio mark.
        if (connection.changes() == 0) connection.exec(leave, num);
    }
    connection.notifyTablesChanged({NodesTable::name()});
    return int(going.size());
}
