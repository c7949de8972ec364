#include "store/queries/node_queries.h"

#include "store/sql/sql_connection.h"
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
    const int changed = connection.changes();
    connection.notifyTablesChanged({NodesTable::name()});
    return changed;
}

void NodeQueries::resetRadioNodesOn(SqlConnection& connection, qint64 ownNum, bool keepFavourites) {
    const QString spared =
        keepFavourites ? QStringLiteral("(\"num\" = ? OR \"is_favorite\" = 1)") : QStringLiteral("\"num\" = ?");
    const QVariantList params{QVariant(qlonglong(ownNum))};

    NodesTable::deleteOn(connection, SqlExpr(QStringLiteral("NOT ") + spared +
                                                 QStringLiteral(" AND \"on_radio\" = 1 AND \"on_mirror\" = 0"),
                                             params));

    NodesCompanion cleared;
    cleared.isFavorite = false;
    cleared.onRadio = false;
    NodesTable::updateOn(connection, cleared, SqlExpr(QStringLiteral("NOT ") + spared, params));
    connection.notifyTablesChanged({NodesTable::name()});
}
