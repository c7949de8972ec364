#pragma once

#include "store/tables/node.h"
#include "store/tables/sql_expr.h"

#include <QList>
#include <QString>

class SqlConnection;

// The node list and the bulk changes of the table "nodes", as conditions and as work on a
// connection.
class NodeQueries {
public:
    // All rows with the include-mirror flag, otherwise only the nodes the radio knows.
    static SqlExpr listed(bool includeMirror);
    // Favourites first, then the most recently heard; nodes never heard come last.
    static QString listOrder();

    static QList<Node> listOn(SqlConnection& connection, bool includeMirror);

    // Gives every heard node without a first-heard time its last-heard time, and announces the
    // change of "nodes"; returns the number of rows changed.
    static int fillFirstHeardOn(SqlConnection& connection);

    // Makes the stored node list match a radio whose node database was reset. The own node is
    // spared, and with `keepFavourites` every favourite too. Of the others, nodes only the radio
    // knew are deleted and the rest lose their favourite mark and their place on the radio.
    // Run it inside a transaction so both steps commit together.
    static void resetRadioNodesOn(SqlConnection& connection, qint64 ownNum, bool keepFavourites);
};
