#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Files of the databases.

// The suffixes of a database file and of the companion files SQLite may leave beside it:
// "", "-wal", "-shm", "-journal".
QStringList dbFileSuffixes();

// Deletes the database file at `path` and those of its companions that exist, in the order of
// dbFileSuffixes(). A file that cannot be deleted ends the work with NodeDbError (file) naming
// it and the file system's reason; files already deleted stay deleted.
void deleteDbFiles(const QString& path);

// `folder` + "/" + the node database's name ("node_" + number) + ".sqlite".
QString nodeDbPath(const QString& folder, quint32 nodeNum);

// The node tables: every table of the schema but "app_settings" and "recent_connections", by
// SQL name in schema order.
QStringList nodeTables();
