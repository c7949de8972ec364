/*
 * Moves node data out of the application database into a node file of its own, once. The whole
 * move is a single job on the database's thread, and the stored list doubles as the mark that it
 * is done. The copy is made first and the rows are deleted afterwards, so a failure at any step
 * leaves the source rows in place and the next start tries again.
 */
#include "store/node_dbs/node_db_migration.h"

#include "store/app_database.h"
#include "store/node_dbs/node_db_error.h"
#include "store/node_dbs/node_db_files.h"
#include "store/node_dbs/node_db_list.h"
#include "store/sql/sql_quote.h"
#include "store/tables/app_settings_table.h"

namespace {

// The own node number of the file's own-node record, 0 without one.
quint32 _ownNumber(SqlConnection& c) {
    const std::optional<SqlRow> row = c.queryOne(QStringLiteral("SELECT my_node_num FROM my_node LIMIT 1"));
    if (!row) return 0;
    const QVariant value = row->value(u"my_node_num");
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // SQLite can hold any type in a column, and toLongLong() would accept the text "5", so the
    // stored type is tested as well. The range test keeps the cast from wrapping: 4294967296 would
    // become 0.
    if (value.typeId() != QMetaType::LongLong || !ok || number < 0 || number > 4294967295LL) {
        throw NodeDbError(NodeDbError::Kind::format,
                          QStringLiteral("Номер своей ноды в базе приложения не годится: %1").arg(value.toString()));
    }
    return quint32(number);
}

// Stops at the first table with a row; nothing is counted.
bool _holdsNodeData(SqlConnection& c) {
    for (const QString& table : nodeTables()) {
        if (c.queryOne(QStringLiteral("SELECT 1 FROM ") + sqlquote::identifier(table) + QStringLiteral(" LIMIT 1")))
            return true;
    }
    return false;
}

}  // namespace

QFuture<quint32> migrateToNodeDbs(AppDatabase& appDb, std::function<QString(quint32)> nodeDbPath) {
    // Alone: VACUUM runs outside any transaction.
    return appDb.runAlone([nodeDbPath = std::move(nodeDbPath)](SqlConnection& c) -> quint32 {
        if (const std::optional<QString> listed = AppSettingsTable::nodeDbsOn(c)) {
            const QList<quint32> list = parseNodeDbs(listed);
            return list.isEmpty() ? 0 : list.first();
        }
        const quint32 own = _ownNumber(c);
        const bool holdsData = _holdsNodeData(c);
        if (holdsData) {
            const QString target = nodeDbPath(own);
            // VACUUM INTO refuses a target that already has content, such as a copy left by an
            // earlier attempt that failed later.
            deleteDbFiles(target);
            c.exec(QStringLiteral("VACUUM INTO ?"), {target});
        }
        // Deleting and marking must commit together: if the rows went without the mark, the next
        // start would find no own-node record and list [0], losing track of the copied file.
        c.transaction([&](SqlConnection& t) {
            if (holdsData) {
                for (const QString& table : nodeTables())
                    t.exec(QStringLiteral("DELETE FROM ") + sqlquote::identifier(table));
            }
            AppSettingsTable::setNodeDbsOn(t, encodeNodeDbs({own}));
        });
        return own;
    });
}
