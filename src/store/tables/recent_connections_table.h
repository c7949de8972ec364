#pragma once

#include "store/tables/recent_connection.h"
#include "store/tables/recent_connections_companion.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<RecentConnection, RecentConnectionsCompanion>;

// The table "recent_connections": radios the user connected to, one row per (kind, address).
// These are the operations on this handle's own file; AppDatabase::touchRecent and the other
// recent-connection calls choose the file.
class RecentConnectionsTable : public StoreTable<RecentConnection, RecentConnectionsCompanion> {
public:
    using StoreTable::StoreTable;
    using Connections = QList<RecentConnection>;

    // Upsert on (kind, address) of all five columns; a missing node number writes NULL.
    [[nodiscard]] QFuture<void> touch(const QString& kind, const QString& address, const QString& name,
                                      std::optional<qint64> nodeNum, const QDateTime& lastUsed);
    // At most `limit` rows, most recently used first.
    static Connections recentOn(SqlConnection& connection, int limit);
    std::unique_ptr<LiveQuery> watchRecent(int limit, QObject* context,
                                           std::function<void(const Connections&)> onResult, ErrorHandler onError = {});
    [[nodiscard]] QFuture<void> forget(const QString& kind, const QString& address);
};
