/*
 * Holds the expected schema as fixed texts, independent of the Schema class, so that a changed
 * table or index definition there shows up as a difference in the tests. The list is walked by
 * position beside the rows of sqlite_master in rowid order, so the order of the entries counts as
 * much as their wording: tables first, then indexes. The function is inline, so several source
 * files can include the header and still share one list.
 */
#pragma once

#include <QString>
#include <QStringList>

// The schema of version 13 as sqlite_master holds it for a new file: name and SQL text of
// every table and index, in creation order.
struct SchemaText {
    // The word in the type column of sqlite_master, "table" or "index". All three members point to
    // string literals, which live as long as the program, so an entry owns nothing and can be
    // copied freely.
    const char* type;
    // Has to equal the name inside the sql text, and in list order the names have to equal
    // Schema::allSchemaEntities().
    const char* name;
    // The text as SQLite keeps it: without IF NOT EXISTS and the closing semicolon, but otherwise
    // spelled as in the statement that was run, spaces and quotes included. So table and column
    // names are quoted in the table texts and bare in the index texts, and both must stay so to
    // match.
    const char* sql;
};

// A new table belongs before the first index, and the schema test's first(11) has to grow with it,
// since it takes the leading names as the list of tables. A new index belongs at its place in the
// creation order. For a column that an upgrade step adds, the definition here must repeat the
// step's words exactly, as with "answered" INTEGER NOT NULL DEFAULT 1 CHECK ("answered" IN (0,
// 1)); its position in the table may differ from that in an upgraded file.
inline const QList<SchemaText>& expectedSchemaTexts() {
    // Built once, on the first call. Adjacent literals are joined without anything between them,
    // so the space at the end of a piece is part of the text and losing it breaks the comparison.
    // What SQLite creates by itself has no entry here: the automatic indexes, for example for
    // UNIQUE ("packet_id", "from_num"), and sqlite_sequence for the AUTOINCREMENT tables. The
    // test's query leaves those out by their sqlite_ prefix.
    static const QList<SchemaText> texts = {
        {"table", "nodes",
         "CREATE TABLE \"nodes\" (\"num\" INTEGER NOT NULL, \"user_id\" TEXT NOT NULL DEFAULT '', "
         "\"long_name\" TEXT NOT NULL DEFAULT '', \"short_name\" TEXT NOT NULL DEFAULT '', "
         "\"hw_model\" INTEGER NOT NULL DEFAULT 0, \"role\" INTEGER NOT NULL DEFAULT 0, \"public_key\" BLOB NULL, "
         "\"new_public_key\" BLOB NULL, \"first_heard\" TEXT NULL, \"firmware_version\" TEXT NULL, "
         "\"is_unmessagable\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_unmessagable\" IN (0, 1)), "
         "\"has_xeddsa_signed\" INTEGER NOT NULL DEFAULT 0 CHECK (\"has_xeddsa_signed\" IN (0, 1)), "
         "\"last_heard\" TEXT NULL, \"snr\" REAL NULL, \"hops_away\" INTEGER NULL, "
         "\"via_mqtt\" INTEGER NOT NULL DEFAULT 0 CHECK (\"via_mqtt\" IN (0, 1)), "
         "\"is_favorite\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_favorite\" IN (0, 1)), "
         "\"is_ignored\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_ignored\" IN (0, 1)), "
         "\"latitude\" REAL NULL, \"longitude\" REAL NULL, \"mirror_lat\" REAL NULL, \"mirror_lon\" REAL NULL, "
         "\"mirror_corrected\" INTEGER NOT NULL DEFAULT 0 CHECK (\"mirror_corrected\" IN (0, 1)), "
         "\"mirror_position_at\" TEXT NULL, \"mirror_good_lat\" REAL NULL, \"mirror_good_lon\" REAL NULL, "
         "\"mirror_good_at\" TEXT NULL, \"radio_good_lat\" REAL NULL, \"radio_good_lon\" REAL NULL, "
         "\"radio_good_at\" TEXT NULL, \"altitude\" INTEGER NULL, \"battery_level\" INTEGER NULL, "
         "\"voltage\" REAL NULL, \"channel_utilization\" REAL NULL, \"air_util_tx\" REAL NULL, "
         "\"uptime_seconds\" INTEGER NULL, \"rssi\" INTEGER NULL, \"modem_preset\" TEXT NULL, "
         "\"on_radio\" INTEGER NOT NULL DEFAULT 0 CHECK (\"on_radio\" IN (0, 1)), "
         "\"on_mirror\" INTEGER NOT NULL DEFAULT 0 CHECK (\"on_mirror\" IN (0, 1)), PRIMARY KEY (\"num\"))"},
        {"table", "messages",
         "CREATE TABLE \"messages\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
         "\"packet_id\" INTEGER NOT NULL, \"from_num\" INTEGER NOT NULL, \"to_num\" INTEGER NOT NULL, "
         "\"channel\" INTEGER NULL, \"channel_key\" TEXT NOT NULL DEFAULT '', \"body\" TEXT NOT NULL, "
         "\"rx_time\" TEXT NOT NULL, \"is_outgoing\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_outgoing\" IN (0, 1)), "
         "\"reply_id\" INTEGER NULL, \"emoji\" INTEGER NOT NULL DEFAULT 0, \"rx_snr\" REAL NULL, "
         "\"rx_rssi\" INTEGER NULL, \"hop_start\" INTEGER NULL, \"hop_limit\" INTEGER NULL, "
         "\"via_mqtt\" INTEGER NOT NULL DEFAULT 0 CHECK (\"via_mqtt\" IN (0, 1)), "
         "\"pki_encrypted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"pki_encrypted\" IN (0, 1)), "
         "\"xeddsa_signed\" INTEGER NOT NULL DEFAULT 0 CHECK (\"xeddsa_signed\" IN (0, 1)), "
         "\"ack_proof\" INTEGER NULL, \"ack_state\" INTEGER NOT NULL DEFAULT 0, \"ack_error\" INTEGER NULL, "
         "\"heard_on_radio\" INTEGER NOT NULL DEFAULT 0 CHECK (\"heard_on_radio\" IN (0, 1)), "
         "\"heard_on_mirror\" INTEGER NOT NULL DEFAULT 0 CHECK (\"heard_on_mirror\" IN (0, 1)), "
         "\"mirror_id\" INTEGER NULL UNIQUE, \"relay_count\" INTEGER NOT NULL DEFAULT 0, "
         "\"is_bot\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_bot\" IN (0, 1)), UNIQUE (\"packet_id\", \"from_num\"))"},
        {"table", "channels",
         "CREATE TABLE \"channels\" (\"index\" INTEGER NOT NULL, \"name\" TEXT NOT NULL DEFAULT '', "
         "\"role\" INTEGER NOT NULL DEFAULT 0, \"psk\" BLOB NULL, \"settings\" BLOB NULL, PRIMARY KEY (\"index\"))"},
        {"table", "positions",
         "CREATE TABLE \"positions\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
         "\"node_num\" INTEGER NOT NULL, \"time\" TEXT NOT NULL, \"latitude\" REAL NOT NULL, "
         "\"longitude\" REAL NOT NULL, \"altitude\" INTEGER NULL)"},
        {"table", "telemetry_log",
         "CREATE TABLE \"telemetry_log\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
         "\"node_num\" INTEGER NOT NULL, \"time\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, \"data\" BLOB NOT NULL)"},
        {"table", "traceroutes",
         "CREATE TABLE \"traceroutes\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
         "\"request_id\" INTEGER NOT NULL, \"target_num\" INTEGER NOT NULL, \"time\" TEXT NOT NULL, "
         "\"data\" BLOB NOT NULL, \"answered\" INTEGER NOT NULL DEFAULT 1 CHECK (\"answered\" IN (0, 1)))"},
        {"table", "neighbors",
         "CREATE TABLE \"neighbors\" (\"node_num\" INTEGER NOT NULL, \"neighbor_num\" INTEGER NOT NULL, "
         "\"snr\" REAL NOT NULL, \"time\" TEXT NOT NULL, PRIMARY KEY (\"node_num\", \"neighbor_num\"))"},
        {"table", "my_node",
         "CREATE TABLE \"my_node\" (\"id\" INTEGER NOT NULL DEFAULT 0, \"my_node_num\" INTEGER NOT NULL, "
         "\"reboot_count\" INTEGER NOT NULL DEFAULT 0, \"firmware_version\" TEXT NOT NULL DEFAULT '', "
         "\"metadata\" BLOB NULL, PRIMARY KEY (\"id\"))"},
        {"table", "config_blobs",
         "CREATE TABLE \"config_blobs\" (\"key\" TEXT NOT NULL, \"data\" BLOB NOT NULL, \"updated\" TEXT NOT NULL, "
         "PRIMARY KEY (\"key\"))"},
        {"table", "recent_connections",
         "CREATE TABLE \"recent_connections\" (\"kind\" TEXT NOT NULL, \"address\" TEXT NOT NULL, "
         "\"name\" TEXT NOT NULL DEFAULT '', \"node_num\" INTEGER NULL, \"last_used\" TEXT NOT NULL, "
         "PRIMARY KEY (\"kind\", \"address\"))"},
        {"table", "app_settings",
         "CREATE TABLE \"app_settings\" (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL, PRIMARY KEY (\"key\"))"},
        {"index", "messages_channel_time", "CREATE INDEX messages_channel_time ON messages (channel_key, rx_time)"},
        {"index", "positions_node_time", "CREATE INDEX positions_node_time ON positions (node_num, time)"},
        {"index", "telemetry_node_kind_time",
         "CREATE INDEX telemetry_node_kind_time ON telemetry_log (node_num, kind, time)"},
        {"index", "messages_visible_channels",
         "CREATE INDEX messages_visible_channels ON messages (channel_key) WHERE to_num = 4294967295 AND "
         "(heard_on_radio = 1 OR is_outgoing = 1)"},
        {"index", "messages_pending_outgoing",
         "CREATE INDEX messages_pending_outgoing ON messages (id) WHERE is_outgoing = 1 AND ack_state = 1"},
        {"index", "messages_channel_instant",
         "CREATE INDEX messages_channel_instant ON messages (channel_key, JULIANDAY(rx_time))"},
        {"index", "messages_direct_instant",
         "CREATE INDEX messages_direct_instant ON messages (from_num, JULIANDAY(rx_time)) WHERE to_num <> 4294967295"},
    };
    // The reference stays valid after the call because the list is static; callers can index it in
    // a loop without copying it.
    return texts;
}
