#pragma once

#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<ConfigBlob, ConfigBlobsCompanion>;

class PrivateKeyVault;

// The table "config_blobs": each configuration section of the radio ("config." or "module." +
// section name, protobuf bytes) and the texts "ringtone" and "cannedMessages", one row per key.
//
// The security section "config.security" is stored without the radio's private key; the key
// is kept by the PrivateKeyVault under this database's entry and merged back by every read
// here, so readers always see the whole section. Rows are therefore written and read only
// through the operations below.
class ConfigBlobsTable {
public:
    using Rows = QList<ConfigBlob>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    static QString securityKey() { return QStringLiteral("config.security"); }

    ConfigBlobsTable(AppDatabase& db, PrivateKeyVault& vault, QString secretEntry);

    static const TableShape& shape() { return ConfigBlob::tableShape(); }
    QString secretEntry() const { return _entry; }

    // Insert-or-update on the key: a stored row with the same key takes data and time.
    [[nodiscard]] QFuture<qint64> upsert(const ConfigBlobsCompanion& row);
    // Plain insert; fails when the key is already stored.
    [[nodiscard]] QFuture<qint64> insert(const ConfigBlobsCompanion& row);
    // The row of one key, none when there is none.
    [[nodiscard]] QFuture<std::optional<ConfigBlob>> get(const QString& key);
    // Every row, ordered by key.
    [[nodiscard]] QFuture<Rows> all();
    // The row of one key, watched.
    std::unique_ptr<LiveQuery> watch(const QString& key, QObject* context,
                                     std::function<void(const std::optional<ConfigBlob>&)> onResult,
                                     ErrorHandler onError = {});
    // Deletes the rows matching `where` (all rows when empty).
    [[nodiscard]] QFuture<int> remove(const SqlExpr& where);
    static int deleteOn(SqlConnection& connection, const SqlExpr& where);

private:
    using Table = StoreTable<ConfigBlob, ConfigBlobsCompanion>;

    [[nodiscard]] QFuture<qint64> _write(ConfigBlobsCompanion row, bool upsert);
    void _merge(ConfigBlob row, std::function<void(ConfigBlob)> done);

    AppDatabase& _db;
    PrivateKeyVault& _vault;
    QString _entry;
};
