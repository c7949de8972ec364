/*
 * Reads and writes settings as plain text by key. The static functions ending in On work directly
 * on a connection, for code already running on the database's thread; get, set and the watches
 * hand the same functions to the database to run there. Turning text into typed values, and
 * choosing defaults, happens elsewhere.
 */
#include "store/tables/app_settings_table.h"

#include "store/tables/setting_keys.h"

// An absent row and a stored empty text are different results: no row gives nullopt, so a reader
// such as settingrule::Text falls back to its default, while a stored "" is returned as "" and
// replaces the default.
std::optional<QString> AppSettingsTable::getOn(SqlConnection& connection, const QString& key) {
    const auto row = connection.queryOne(QStringLiteral("SELECT \"value\" FROM \"app_settings\" WHERE \"key\" = ?"),
                                         {QVariant(key)});
    if (!row) return std::nullopt;
    return row->value(u"value").toString();
}

void AppSettingsTable::setOn(SqlConnection& connection, const QString& key, const QString& value) {
    upsertOn(connection, AppSettingsCompanion::insert(key, value));
}

AppSettingsTable::Settings AppSettingsTable::allOn(SqlConnection& connection) {
    Settings out;
    for (const SqlRow& row : connection.query(QStringLiteral("SELECT \"key\", \"value\" FROM \"app_settings\"")))
        out.insert(row.value(u"key").toString(), row.value(u"value").toString());
    return out;
}

std::optional<QString> AppSettingsTable::nodeDbsOn(SqlConnection& connection) {
    return getOn(connection, SettingKeys::dbNodes);
}

void AppSettingsTable::setNodeDbsOn(SqlConnection& connection, const QString& text) {
    setOn(connection, SettingKeys::dbNodes, text);
}

bool AppSettingsTable::isNodeDbs(const QString& key) { return key == SettingKeys::dbNodes; }

// Every other row goes, so those settings read as their defaults afterwards; the list of node
// databases stays because it records which databases are kept.
void AppSettingsTable::removeAllButNodeDbsOn(SqlConnection& connection) {
    connection.exec(QStringLiteral("DELETE FROM app_settings WHERE \"key\" <> ?"), {QString(SettingKeys::dbNodes)});
}

std::optional<QString> AppSettingsTable::jammerZonesOn(SqlConnection& connection) {
    return getOn(connection, SettingKeys::mirrorJammerZones);
}

QFuture<std::optional<QString>> AppSettingsTable::get(const QString& key) {
    // The key is captured by value because the lambda runs later, when the caller's string may be
    // gone.
    return database().run([key](SqlConnection& c) { return getOn(c, key); });
}

QFuture<void> AppSettingsTable::set(const QString& key, const QString& value) {
    return database().run([key, value](SqlConnection& c) { setOn(c, key, value); });
}

std::unique_ptr<LiveQuery> AppSettingsTable::watchValue(const QString& key, QObject* context,
                                                        std::function<void(const std::optional<QString>&)> onResult,
                                                        ErrorHandler onError) {
    // The watch is tied to the whole table, not to one key; the query picks out the key each time
    // it runs.
    return database().watch(
        {name()}, [key](SqlConnection& c) { return getOn(c, key); }, context, std::move(onResult), std::move(onError));
}

std::unique_ptr<LiveQuery> AppSettingsTable::watchAll(QObject* context, std::function<void(const Settings&)> onResult,
                                                      ErrorHandler onError) {
    return database().watch(
        {name()}, [](SqlConnection& c) { return allOn(c); }, context, std::move(onResult), std::move(onError));
}
