/*
 * Records, lists, watches and forgets connections identified by kind and address. Writes go
 * through database().run and report through a future; the read takes a connection directly, so the
 * live query can use it too.
 */
#include "store/tables/recent_connections_table.h"

#include "core/async/future_outcome.h"
#include "store/app_database.h"

QFuture<void> RecentConnectionsTable::touch(const QString& kind, const QString& address, const QString& name,
                                            std::optional<qint64> nodeNum, const QDateTime& lastUsed) {
    RecentConnectionsCompanion row = RecentConnectionsCompanion::insert(kind, address, lastUsed);
    // Both optional columns are made present because an absent slot would keep the old value when
    // the upsert updates an existing row.
    row.name = name;
    row.nodeNum = nodeNum;  // none: present NULL
    // A row refused by the check becomes a failed future, and no write is started.
    try {
        check(row, conflictOn());
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return database().run([row](SqlConnection& c) { upsertOn(c, row); });
}

RecentConnectionsTable::Connections RecentConnectionsTable::recentOn(SqlConnection& connection, int limit) {
    // Ordered by instant, so that times stored with different UTC offsets (a daylight-saving
    // change between two connections) still come newest first.
    return selectOn(connection, {}, QStringLiteral("JULIANDAY(\"last_used\") DESC"), limit);
}

std::unique_ptr<LiveQuery> RecentConnectionsTable::watchRecent(int limit, QObject* context,
                                                               std::function<void(const Connections&)> onResult,
                                                               ErrorHandler onError) {
    // The limit is captured by value because the query can run after this call returns.
    return database().watch(
        {name()}, [limit](SqlConnection& c) { return recentOn(c, limit); }, context, std::move(onResult),
        std::move(onError));
}

QFuture<void> RecentConnectionsTable::forget(const QString& kind, const QString& address) {
    return database().run([kind, address](SqlConnection& c) {
        // Both columns must match, so the same address under another kind stays.
        deleteOn(c, SqlExpr(QStringLiteral("\"kind\" = ? AND \"address\" = ?"), {QVariant(kind), QVariant(address)}));
    });
}
