#include "store/schema/schema.h"

#include "store/sql/sql_quote.h"

#include <stdexcept>

namespace {

using Column = Schema::Column;
using Constraint = Schema::Constraint;

Column integer(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), false, {}, Constraint::none};
}
Column integerOr(const char* name, int defaultValue) {
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), false, QString::number(defaultValue),
            Constraint::none};
}
Column optInteger(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), true, {}, Constraint::none};
}
Column boolean(const char* name, bool defaultValue) {
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), false,
            defaultValue ? QStringLiteral("1") : QStringLiteral("0"), Constraint::boolean};
}
Column autoKey(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), false, {}, Constraint::autoIncrementKey};
}
Column text(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("TEXT"), false, {}, Constraint::none};
}
Column textOrEmpty(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("TEXT"), false, sqlquote::text(u""), Constraint::none};
}
Column optText(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("TEXT"), true, {}, Constraint::none};
}
// Date-times are stored as text (DateTimeText).
Column dateTime(const char* name) {
    Column column = text(name);
    column.dateTime = true;
    return column;
}
Column optDateTime(const char* name) {
    Column column = optText(name);
    column.dateTime = true;
    return column;
}
Column real(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("REAL"), false, {}, Constraint::none};
}
Column optReal(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("REAL"), true, {}, Constraint::none};
}
Column blob(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("BLOB"), false, {}, Constraint::none};
}
Column optBlob(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("BLOB"), true, {}, Constraint::none};
}
Column uniqueOptInteger(const char* name) {
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), true, {}, Constraint::unique};
}

QList<Schema::Table> makeTables() {
    QList<Schema::Table> tables;
    tables.append({QStringLiteral("nodes"),
                   {integer("num"),
                    textOrEmpty("user_id"),
                    textOrEmpty("long_name"),
                    textOrEmpty("short_name"),
                    integerOr("hw_model", 0),
                    integerOr("role", 0),
                    optBlob("public_key"),
                    optBlob("new_public_key"),
                    optDateTime("first_heard"),
                    optText("firmware_version"),
                    boolean("is_unmessagable", false),
                    boolean("has_xeddsa_signed", false),
                    optDateTime("last_heard"),
                    optReal("snr"),
                    optInteger("hops_away"),
                    boolean("via_mqtt", false),
                    boolean("is_favorite", false),
                    boolean("is_ignored", false),
                    optReal("latitude"),
                    optReal("longitude"),
                    optReal("mirror_lat"),
                    optReal("mirror_lon"),
                    boolean("mirror_corrected", false),
                    optDateTime("mirror_position_at"),
                    optReal("mirror_good_lat"),
                    optReal("mirror_good_lon"),
                    optDateTime("mirror_good_at"),
                    optReal("radio_good_lat"),
                    optReal("radio_good_lon"),
                    optDateTime("radio_good_at"),
                    optInteger("altitude"),
                    optInteger("battery_level"),
                    optReal("voltage"),
                    optReal("channel_utilization"),
                    optReal("air_util_tx"),
                    optInteger("uptime_seconds"),
                    optInteger("rssi"),
                    optText("modem_preset"),
                    boolean("on_radio", false),
                    boolean("on_mirror", false)},
                   {QStringLiteral("num")},
                   {}});
    tables.append({QStringLiteral("messages"),
                   {autoKey("id"),
                    integer("packet_id"),
                    integer("from_num"),
                    integer("to_num"),
                    optInteger("channel"),
                    textOrEmpty("channel_key"),
                    text("body"),
                    dateTime("rx_time"),
                    boolean("is_outgoing", false),
                    optInteger("reply_id"),
                    integerOr("emoji", 0),
                    optReal("rx_snr"),
                    optInteger("rx_rssi"),
                    optInteger("hop_start"),
                    optInteger("hop_limit"),
                    boolean("via_mqtt", false),
                    boolean("pki_encrypted", false),
                    boolean("xeddsa_signed", false),
                    optInteger("ack_proof"),
                    integerOr("ack_state", 0),
                    optInteger("ack_error"),
                    boolean("heard_on_radio", false),
                    boolean("heard_on_mirror", false),
                    uniqueOptInteger("mirror_id"),
                    integerOr("relay_count", 0),
                    boolean("is_bot", false)},
                   {},
                   {{QStringLiteral("packet_id"), QStringLiteral("from_num")}}});
    tables.append({QStringLiteral("channels"),
                   {integer("index"), textOrEmpty("name"), integerOr("role", 0), optBlob("psk"), optBlob("settings")},
                   {QStringLiteral("index")},
                   {}});
    tables.append({QStringLiteral("positions"),
                   {autoKey("id"), integer("node_num"), dateTime("time"), real("latitude"), real("longitude"),
                    optInteger("altitude")},
                   {},
                   {}});
    tables.append({QStringLiteral("telemetry_log"),
                   {autoKey("id"), integer("node_num"), dateTime("time"), text("kind"), blob("data")},
                   {},
                   {}});
    tables.append({QStringLiteral("traceroutes"),
                   {autoKey("id"), integer("request_id"), integer("target_num"), dateTime("time"), blob("data"),
                    boolean("answered", true)},
                   {},
                   {}});
    tables.append({QStringLiteral("neighbors"),
                   {integer("node_num"), integer("neighbor_num"), real("snr"), dateTime("time")},
                   {QStringLiteral("node_num"), QStringLiteral("neighbor_num")},
                   {}});
    tables.append({QStringLiteral("my_node"),
                   {integerOr("id", 0), integer("my_node_num"), integerOr("reboot_count", 0),
                    textOrEmpty("firmware_version"), optBlob("metadata")},
                   {QStringLiteral("id")},
                   {}});
    tables.append({QStringLiteral("config_blobs"),
                   {text("key"), blob("data"), dateTime("updated")},
                   {QStringLiteral("key")},
                   {}});
    tables.append({QStringLiteral("recent_connections"),
                   {text("kind"), text("address"), textOrEmpty("name"), optInteger("node_num"), dateTime("last_used")},
                   {QStringLiteral("kind"), QStringLiteral("address")},
                   {}});
    tables.append({QStringLiteral("app_settings"), {text("key"), text("value")}, {QStringLiteral("key")}, {}});
    return tables;
}

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted.append(sqlquote::identifier(name));
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

QString Schema::Column::sql() const {
    const QString quoted = sqlquote::identifier(name);
    QString out = quoted + QLatin1Char(' ') + type + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!defaultValue.isEmpty()) out += QStringLiteral(" DEFAULT ") + defaultValue;
    switch (constraint) {
        case Constraint::boolean:
            out += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted);
            break;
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
    if (!primaryKey.isEmpty() && !hasAutoKey)
        out += QStringLiteral(", PRIMARY KEY (") + quotedList(primaryKey) + QLatin1Char(')');
    for (const QStringList& key : uniqueKeys) out += QStringLiteral(", UNIQUE (") + quotedList(key) + QLatin1Char(')');
    out += QStringLiteral(");");
    return out;
}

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

const QList<Schema::Index>& Schema::indexes() {
    static const QList<Index> all = {
        {QStringLiteral("messages_channel_time"),
         QStringLiteral("CREATE INDEX messages_channel_time ON messages (channel_key, rx_time)")},
        {QStringLiteral("positions_node_time"),
         QStringLiteral("CREATE INDEX positions_node_time ON positions (node_num, time)")},
        {QStringLiteral("telemetry_node_kind_time"),
         QStringLiteral("CREATE INDEX telemetry_node_kind_time ON telemetry_log (node_num, kind, time)")},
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

QStringList Schema::createStatements() {
    QStringList statements;
    for (const Table& t : tables()) statements.append(t.createSql());
    for (const Index& i : indexes()) statements.append(i.sql);
    return statements;
}
