#pragma once

#include "store/tables/node.h"
#include "store/tables/sql_expr.h"

#include <QList>
#include <QString>

#include <optional>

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

    // Nodes heard on the radio that a node database keeps: as many as the mirror may add on its
    // own. One LoRa channel carries no more: a node announces itself every three hours or so, and
    // at the usual presets one announcement takes about a second on the air.
    static constexpr int mostRadioNodes = 10000;

    // Brings the nodes heard on the radio down to `most`: the least recently heard go first (never
    // heard before any heard), the own node and the favourites stay. A node only the radio knew
    // is deleted; one the mirror knows too only loses its place on the radio. Returns how many
    // went, and announces the change of "nodes" when some did.
    static int trimRadioNodesOn(SqlConnection& connection, std::optional<qint64> ownNum, int most = mostRadioNodes);
};
