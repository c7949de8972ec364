/*
 * Brings an opened database file to the current schema version, or refuses it. openCheck compares
 * the file's version with Schema::version and, inside one transaction, either rebuilds the file
 * through recreate or runs the missing steps through upgrade. The steps name only tables, columns
 * and indexes; stepStatements looks up their definitions in Schema, so an added column gets the
 * definition that a new file has today.
 */
#include "store/schema/schema_migration.h"

#include "store/schema/schema.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "store/sql/sql_quote.h"

#include <QFileInfo>

namespace {

// Oldest version that can be upgraded step by step; older files start over.
constexpr int oldestUpgradable = 5;

// One change to one table. Several entries may share a version and run in list order; within an
// entry the columns are added first, then the statement in "then" runs, then the index is created.
struct Step {
    int version;
    const char* table;
    // SQLite can add a NOT NULL column to a table with rows only if it has a default, and cannot
    // add a UNIQUE or PRIMARY KEY one, so the kinds named here either take NULL or have a default.
    QList<const char*> columns;
    const char* then = nullptr;
    // An index of the schema that the step creates, by name (its text is the schema's).
    const char* index = nullptr;
};

// In step 12 a row with on_radio = 0 and latitude 55.5 ends with mirror_lat 55.5 and latitude
// NULL: SQLite evaluates the right-hand sides from the old row before assigning.
const QList<Step>& steps() {
    static const QList<Step> all = {
        {6, "nodes", {"has_xeddsa_signed"}},
        {6, "messages", {"xeddsa_signed", "ack_proof"}},
        {7, "channels", {"settings"}},
        {8, "nodes", {"rssi", "modem_preset"}},
        {9, "nodes", {"new_public_key"}},
        {10, "nodes", {"first_heard", "firmware_version"}},
        {11, "traceroutes", {"answered"}},
        {12,
         "nodes",
         {"mirror_lat", "mirror_lon", "mirror_corrected"},
         "UPDATE nodes SET mirror_lat = latitude, mirror_lon = longitude, latitude = NULL, longitude = NULL "
         "WHERE on_radio = 0"},
        {13,
         "nodes",
         {"mirror_position_at", "mirror_good_lat", "mirror_good_lon", "mirror_good_at", "radio_good_lat",
          "radio_good_lon", "radio_good_at"}},
        {14, "messages", {}, nullptr, "messages_visible_channels"},
        {14, "messages", {}, nullptr, "messages_pending_outgoing"},
        {14, "messages", {}, nullptr, "messages_channel_instant"},
        {14, "messages", {}, nullptr, "messages_direct_instant"},
    };
    return all;
}

}  // namespace

// Empty for a version without a step. Table, column and index names in a step must match the
// schema exactly: an unknown table throws std::out_of_range, and an index name without a match
// adds no statement.
QStringList SchemaMigration::stepStatements(int version) {
    QStringList statements;
    for (const Step& step : steps()) {
        if (step.version != version) continue;
        const QString tableName = QString::fromLatin1(step.table);
        const Schema::Table& table = Schema::table(tableName);
        for (const char* columnName : step.columns) {
            const Schema::Column* column = table.column(QString::fromLatin1(columnName));
            // ADD COLUMN puts the column last, whereas a new file has it at its place in the list,
            // so column positions differ between upgraded and new files and statements should go
            // by name.
            statements.append(QStringLiteral("ALTER TABLE ") + sqlquote::identifier(tableName) +
                              QStringLiteral(" ADD COLUMN ") + column->sql() + QLatin1Char(';'));
        }
        if (step.then) statements.append(QString::fromLatin1(step.then));
        if (step.index) {
            for (const Schema::Index& index : Schema::indexes())
                if (index.name == QLatin1String(step.index)) statements.append(index.sql);
        }
    }
    return statements;
}

void SchemaMigration::recreate(SqlConnection& connection) {
    // SQLite does not let its own sqlite_ tables be dropped. Indexes need no entry because they go
    // with their tables. The list is complete before the first DROP changes sqlite_master.
    const QList<SqlRow> entities = connection.query(QStringLiteral(
        "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'"));
    for (const SqlRow& row : entities) {
        const bool view = row.value(u"type").toString() == QLatin1String("view");
        // Names come from the file: quoted, one statement each.
        connection.exec(QStringLiteral("DROP ") + (view ? QStringLiteral("VIEW") : QStringLiteral("TABLE")) +
                        QStringLiteral(" IF EXISTS ") + sqlquote::identifier(row.value(u"name").toString()));
    }
    for (const QString& statement : Schema::createStatements()) connection.exec(statement);
}

// A file at version 12 gets steps 13 and 14, one at 5 gets 6 to 14, and one at 4 is emptied and
// created anew, losing its rows.
void SchemaMigration::upgrade(SqlConnection& connection, int from) {
    if (from < oldestUpgradable) {
        recreate(connection);
        return;
    }
    for (int version = from + 1; version <= Schema::version; ++version) {
        for (const QString& statement : stepStatements(version)) connection.exec(statement);
    }
}

void SchemaMigration::openCheck(SqlConnection& connection) {
    const int version = connection.userVersion();
    if (version == Schema::version) return;
    if (version > Schema::version) {
        throw SqlError(QStringLiteral("База «%1» создана более новой версией программы (версия схемы %2, "
                                      "эта версия программы знает %3). Файл оставлен без изменений.")
                           .arg(QFileInfo(connection.path()).fileName())
                           .arg(version)
                           .arg(Schema::version));
    }
    try {
        connection.transaction([&](SqlConnection& c) {
            if (version == 0)
                recreate(c);
            else
                upgrade(c, version);
            c.setUserVersion(Schema::version);
        });
    } catch (const SqlError& e) {
        // Adds the file name and both versions to the message but passes the original error code
        // on, so that callers can still tell the cause. Other exception types pass through
        // unchanged.
        throw SqlError(QStringLiteral("Не удалось обновить базу «%1» с версии %2 до %3: %4")
                           .arg(QFileInfo(connection.path()).fileName())
                           .arg(version)
                           .arg(Schema::version)
                           .arg(e.message()),
                       e.code());
    }
}
