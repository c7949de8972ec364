/*
 * Turns node numbers into database paths, removes a database together with its companion files,
 * and derives the list of node tables from the schema.
 */
#include "store/node_dbs/node_db_files.h"

#include "store/app_database.h"
#include "store/node_dbs/node_db_error.h"
#include "store/schema/schema.h"
#include "store/sql/damaged_files.h"

#include <QFile>
#include <QFileInfo>

QStringList dbFileSuffixes() {
    return {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
}

void deleteDbFiles(const QString& path) {
    // Companions must go too: SQLite could take a leftover "-wal" or "-journal" for part of a new
    // database at the same path.
    for (const QString& suffix : dbFileSuffixes()) {
        const QString file = path + suffix;
        // A dangling link counts as a file to delete.
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink()) continue;
        QFile handle(file);
        if (!handle.remove()) {
            // Leaves before forget() below, so a partly deleted database is not forgotten there.
            throw NodeDbError(NodeDbError::Kind::file,
                              QStringLiteral("Не удалось удалить файл «%1»: %2").arg(file, handle.errorString()));
        }
    }
    // A file made at the path later (an import renamed there, say) is another file.
    DamagedFiles::instance().forget(path);
}

QString nodeDbPath(const QString& folder, quint32 nodeNum) {
    return folder + QLatin1Char('/') + AppDatabase::nodeDbName(nodeNum) + QStringLiteral(".sqlite");
}

// Works by exclusion: a table added to the schema counts as a node table, which the migration
// empties, unless it is removed here.
QStringList nodeTables() {
    QStringList tables = Schema::allTables();
    tables.removeAll(QStringLiteral("app_settings"));
    tables.removeAll(QStringLiteral("recent_connections"));
    return tables;
}
