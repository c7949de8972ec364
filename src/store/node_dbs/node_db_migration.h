#pragma once

#include <QFuture>
#include <QString>
#include <QtGlobal>

#include <functional>

class AppDatabase;

// The one-time move from a single database file to one file per radio, run at start-up on the
// application database `appDb` (not a linked node handle). `nodeDbPath` turns a node number
// into the path of its node database file; it runs on appDb's thread.
//
// - When "db.nodes" is set (whatever its text) the move happened before: the result is the
//   first listed number, 0 for an empty list, and nothing else happens.
// - Otherwise the own node number is the one of the file's own-node record (0 without one).
//   When any node table holds a row, the whole file is copied with "VACUUM INTO" to that node's
//   file (after deleting whatever files were there) and, in one transaction with writing
//   "db.nodes" as the list of that number alone, the node tables are emptied. A fresh
//   installation thus writes no node file and starts with [0].
//
// The result is the node number to make active. Failures reach the future (SqlError,
// NodeDbError); the application database then keeps its data and has no "db.nodes".
[[nodiscard]] QFuture<quint32> migrateToNodeDbs(AppDatabase& appDb, std::function<QString(quint32)> nodeDbPath);
