/*
 * Turns the column lists of table_columns.h into table descriptions, and those into the SQL that
 * creates a database file. One macro expands each list into Column values, makeTables adds the
 * names and table-level keys, and createSql joins the column texts with those keys. Tables and
 * indexes are built once, on first use, and not changed afterwards, so the references and pointers
 * handed out stay valid while the program runs. The migration steps take their column definitions
 * and index texts from here too.
 */
#include "store/schema/schema.h"

#include "store/schema/table_columns.h"
#include "store/sql/sql_quote.h"

#include <stdexcept>

namespace {

using Column = Schema::Column;

// Turns one list line into one initializer: the line for snr with optReal() becomes
// Column::of("snr", "snr", columnkind::optReal()) and a comma. FieldType is dropped, so types such
// as AckState need no declaration here.
#define TARVOLT_SCHEMA_COLUMN(field, sqlName, FieldType, kind) Column::of(sqlName, #field, columnkind::kind),

QList<Schema::Table> makeTables() {
    QList<Schema::Table> tables;
    tables.append(
        {QStringLiteral("nodes"), {TARVOLT_NODES_COLUMNS(TARVOLT_SCHEMA_COLUMN)}, {QStringLiteral("num")}, {}});
    // The id column carries the primary key, so the table-level key stays empty. The pair
    // (packet_id, from_num) is unique: packet 7 from node 1 and packet 7 from node 2 both fit, a
    // second packet 7 from node 1 does not.
    tables.append({QStringLiteral("messages"),
                   {TARVOLT_MESSAGES_COLUMNS(TARVOLT_SCHEMA_COLUMN)},
                   {},
                   {{QStringLiteral("packet_id"), QStringLiteral("from_num")}}});
    tables.append(
        {QStringLiteral("channels"), {TARVOLT_CHANNELS_COLUMNS(TARVOLT_SCHEMA_COLUMN)}, {QStringLiteral("index")}, {}});
    tables.append({QStringLiteral("positions"), {TARVOLT_POSITIONS_COLUMNS(TARVOLT_SCHEMA_COLUMN)}, {}, {}});
    tables.append({QStringLiteral("telemetry_log"), {TARVOLT_TELEMETRY_LOG_COLUMNS(TARVOLT_SCHEMA_COLUMN)}, {}, {}});
    tables.append({QStringLiteral("traceroutes"), {TARVOLT_TRACEROUTES_COLUMNS(TARVOLT_SCHEMA_COLUMN)}, {}, {}});
    tables.append({QStringLiteral("neighbors"),
                   {TARVOLT_NEIGHBORS_COLUMNS(TARVOLT_SCHEMA_COLUMN)},
                   {QStringLiteral("node_num"), QStringLiteral("neighbor_num")},
                   {}});
    tables.append(
        {QStringLiteral("my_node"), {TARVOLT_MY_NODE_COLUMNS(TARVOLT_SCHEMA_COLUMN)}, {QStringLiteral("id")}, {}});
    tables.append({QStringLiteral("config_blobs"),
                   {TARVOLT_CONFIG_BLOBS_COLUMNS(TARVOLT_SCHEMA_COLUMN)},
                   {QStringLiteral("key")},
                   {}});
    tables.append({QStringLiteral("recent_connections"),
                   {TARVOLT_RECENT_CONNECTIONS_COLUMNS(TARVOLT_SCHEMA_COLUMN)},
                   {QStringLiteral("kind"), QStringLiteral("address")},
                   {}});
    tables.append({QStringLiteral("app_settings"),
                   {TARVOLT_APP_SETTINGS_COLUMNS(TARVOLT_SCHEMA_COLUMN)},
                   {QStringLiteral("key")},
                   {}});
    return tables;
}

#undef TARVOLT_SCHEMA_COLUMN

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted.append(sqlquote::identifier(name));
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

Schema::Column Schema::Column::of(const char* name, const char* fieldName, const ColumnKind& kind) {
    Column column;
    column.name = QString::fromLatin1(name);
    column.fieldName = QString::fromLatin1(fieldName);
    column.type = QString::fromLatin1(kind.type);
    column.nullable = kind.nullable;
    column.defaultValue = QString::fromLatin1(kind.defaultValue);
    column.constraint = kind.constraint;
    column.dateTime = kind.dateTime;
    return column;
}

// For via_mqtt with boolean(false) this gives "via_mqtt" INTEGER NOT NULL DEFAULT 0 CHECK
// ("via_mqtt" IN (0, 1)). The text has to suit both CREATE TABLE and ALTER TABLE ADD COLUMN, since
// the upgrade steps use it as well.
QString Schema::Column::sql() const {
    const QString quoted = sqlquote::identifier(name);
    QString out = quoted + QLatin1Char(' ') + type + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    // text() has an empty default and gets no DEFAULT clause; textOrEmpty() holds the two quote
    // characters '' and gets DEFAULT ''.
    if (!defaultValue.isEmpty()) out += QStringLiteral(" DEFAULT ") + defaultValue;
    switch (constraint) {
        case Constraint::boolean:
            out += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted);
            break;
        // SQLite takes AUTOINCREMENT only together with a column-level INTEGER PRIMARY KEY, so
        // this key cannot move to the table level.
        case Constraint::autoIncrementKey:
            out += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            break;
        case Constraint::unique:
            out += QStringLiteral(" UNIQUE");
            break;
        case Constraint::none:
            break;
    }
    return out;
}

QString Schema::Table::createSql() const {
    QStringList parts;
    bool hasAutoKey = false;
    for (const Column& c : columns) {
        parts.append(c.sql());
        hasAutoKey = hasAutoKey || c.constraint == Constraint::autoIncrementKey;
    }
    QString out = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + sqlquote::identifier(name) + QStringLiteral(" (") +
                  parts.join(QStringLiteral(", "));
    // A table can have one PRIMARY KEY, so the table-level key is left out when a column has
    // written its own. Table constraints must follow all the columns: neighbors ends with PRIMARY
    // KEY ("node_num", "neighbor_num").
    if (!primaryKey.isEmpty() && !hasAutoKey)
        out += QStringLiteral(", PRIMARY KEY (") + quotedList(primaryKey) + QLatin1Char(')');
    for (const QStringList& key : uniqueKeys) out += QStringLiteral(", UNIQUE (") + quotedList(key) + QLatin1Char(')');
    out += QStringLiteral(");");
    return out;
}

// Null when no column has exactly this name; the comparison is case-sensitive. The pointer leads
// into this table's own list.
const Schema::Column* Schema::Table::column(const QString& columnName) const {
    for (const Column& c : columns) {
        if (c.name == columnName) return &c;
    }
    return nullptr;
}

const QList<Schema::Table>& Schema::tables() {
    static const QList<Table> all = makeTables();
    return all;
}

// No upgrade step creates the first three indexes; step 14 finds the other four by name, so a
// rename here must be made there too. SQLite uses a partial index only when the query's WHERE
// implies the index's condition, and an expression index only when the query has the same
// expression. JULIANDAY matters because 10:00+03:00 is 07:00 UTC, earlier than 08:00+00:00,
// although its text sorts later.
const QList<Schema::Index>& Schema::indexes() {
    static const QList<Index> all = {
        {QStringLiteral("messages_channel_time"),
         QStringLiteral("CREATE INDEX messages_channel_time ON messages (channel_key, rx_time)")},
        {QStringLiteral("positions_node_time"),
         QStringLiteral("CREATE INDEX positions_node_time ON positions (node_num, time)")},
        {QStringLiteral("telemetry_node_kind_time"),
         QStringLiteral("CREATE INDEX telemetry_node_kind_time ON telemetry_log (node_num, kind, time)")},
        // The channels that have a message to show: one step per channel instead of a pass over
        // every message (the condition is the one the channel queries write, so that SQLite takes
        // the index).
        {QStringLiteral("messages_visible_channels"),
         QStringLiteral("CREATE INDEX messages_visible_channels ON messages (channel_key) WHERE to_num = 4294967295 "
                        "AND (heard_on_radio = 1 OR is_outgoing = 1)")},
        // The own messages still waiting for their acknowledgement, settled at every start.
        {QStringLiteral("messages_pending_outgoing"),
         QStringLiteral("CREATE INDEX messages_pending_outgoing ON messages (id) WHERE is_outgoing = 1 AND "
                        "ack_state = 1")},
        // The unread counts, asked again after every write to the messages: the messages after the
        // read mark of a channel, or from a peer, found by the instant (the stored times carry
        // their offsets, so only the instant orders them) instead of by reading the whole chat.
        {QStringLiteral("messages_channel_instant"),
         QStringLiteral("CREATE INDEX messages_channel_instant ON messages (channel_key, JULIANDAY(rx_time))")},
        {QStringLiteral("messages_direct_instant"),
         QStringLiteral("CREATE INDEX messages_direct_instant ON messages (from_num, JULIANDAY(rx_time)) WHERE "
                        "to_num <> 4294967295")},
    };
    return all;
}

const Schema::Table& Schema::table(const QString& name) {
    for (const Table& t : tables()) {
        if (t.name == name) return t;
    }
    throw std::out_of_range("no such table in the schema");
}

QStringList Schema::allTables() {
    QStringList names;
    for (const Table& t : tables()) names.append(t.name);
    return names;
}

QStringList Schema::allSchemaEntities() {
    QStringList names = allTables();
    for (const Index& i : indexes()) names.append(i.name);
    return names;
}

// Tables come first because an index needs its table: 11 tables and 7 indexes make 18 statements.
// The index texts have no IF NOT EXISTS, so a second run on the same file would fail at the first
// index.
QStringList Schema::createStatements() {
    QStringList statements;
    for (const Table& t : tables()) statements.append(t.createSql());
    for (const Index& i : indexes()) statements.append(i.sql);
    return statements;
}
