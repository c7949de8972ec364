#pragma once

#include "store/tables/app_setting.h"
#include "store/tables/app_settings_companion.h"
#include "store/tables/store_table.h"

#include <QMap>

// Compiled once, in store_table.cpp.
extern template class StoreTable<AppSetting, AppSettingsCompanion>;

// The table "app_settings": the key-value store behind every setting. These are the
// operations on this handle's own file; AppDatabase::getSetting and the other settings calls
// choose the file (a node database hands them to the application database).
class AppSettingsTable : public StoreTable<AppSetting, AppSettingsCompanion> {
public:
    using StoreTable::StoreTable;
    using Settings = QMap<QString, QString>;

    static std::optional<QString> getOn(SqlConnection& connection, const QString& key);
    // Upsert on the key: a new row, or the stored row takes the value.
    static void setOn(SqlConnection& connection, const QString& key, const QString& value);
    static Settings allOn(SqlConnection& connection);

    [[nodiscard]] QFuture<std::optional<QString>> get(const QString& key);
    [[nodiscard]] QFuture<void> set(const QString& key, const QString& value);

    // The settings the store itself keeps, read and written inside its own work on the database's
    // thread (the application reads and writes its settings through AppSettings):
    // the list of node databases kept (dbNodes), and the jamming zones (mirrorJammerZones) that
    // the packet router reads while it stores a batch.
    static std::optional<QString> nodeDbsOn(SqlConnection& connection);
    static void setNodeDbsOn(SqlConnection& connection, const QString& text);
    static bool isNodeDbs(const QString& key);
    // Removes every setting but the list of node databases.
    static void removeAllButNodeDbsOn(SqlConnection& connection);
    static std::optional<QString> jammerZonesOn(SqlConnection& connection);
    // The value of one key (none while the row is absent), first at once and again after
    // writes to app_settings through this handle.
    std::unique_ptr<LiveQuery> watchValue(const QString& key, QObject* context,
                                          std::function<void(const std::optional<QString>&)> onResult,
                                          ErrorHandler onError = {});
    // Every stored key with its value.
    std::unique_ptr<LiveQuery> watchAll(QObject* context, std::function<void(const Settings&)> onResult,
                                        ErrorHandler onError = {});
};
