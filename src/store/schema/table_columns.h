/*
 * Each macro here calls the macro it is given once per column, so whoever expands a list decides
 * what a column becomes: schema.cpp makes Column values of it. Kinds are written without their
 * namespace, which the expanding macro puts in front. The order of the lines is the column order
 * of a newly created table. Keys, index texts and upgrade steps repeat the SQL names as plain
 * strings, so a rename has to be carried over there by hand. A new column also needs a higher
 * Schema::version and a step, or existing files will not get it.
 */
#pragma once

#include "store/schema/column_kind.h"

// The columns of every table, in declaration order: the one place a column is named. The schema
// text (Schema), the row types, the partial rows and the mapping between them and statement
// values (store/tables) are all made from these lists, so a column added, removed or renamed
// here changes all of them together.
//
// One line per column: C(field, "sql_name", FieldType, kind)
//   field      the member name in the row type and in the partial row
//   sql_name   the column's name in the file
//   FieldType  the C++ type of a value (std::optional of it in the row type when the kind
//              takes NULL)
//   kind       how the column is stored, one of columnkind's (column_kind.h)
// Table-level keys and the indexes are in schema.cpp.

#define TARVOLT_NODES_COLUMNS(C)                                        \
    C(num, "num", qint64, integer())                                    \
    C(userId, "user_id", QString, textOrEmpty())                        \
    C(longName, "long_name", QString, textOrEmpty())                    \
    C(shortName, "short_name", QString, textOrEmpty())                  \
    C(hwModel, "hw_model", qint64, integerOrZero())                     \
    C(role, "role", qint64, integerOrZero())                            \
    C(publicKey, "public_key", QByteArray, optBlob())                   \
    C(newPublicKey, "new_public_key", QByteArray, optBlob())            \
    C(firstHeard, "first_heard", QDateTime, optDateTime())              \
    C(firmwareVersion, "firmware_version", QString, optText())          \
    C(isUnmessagable, "is_unmessagable", bool, boolean(false))          \
    C(hasXeddsaSigned, "has_xeddsa_signed", bool, boolean(false))       \
    C(lastHeard, "last_heard", QDateTime, optDateTime())                \
    C(snr, "snr", double, optReal())                                    \
    C(hopsAway, "hops_away", qint64, optInteger())                      \
    C(viaMqtt, "via_mqtt", bool, boolean(false))                        \
    C(isFavorite, "is_favorite", bool, boolean(false))                  \
    C(isIgnored, "is_ignored", bool, boolean(false))                    \
    C(latitude, "latitude", double, optReal())                          \
    C(longitude, "longitude", double, optReal())                        \
    C(mirrorLat, "mirror_lat", double, optReal())                       \
    C(mirrorLon, "mirror_lon", double, optReal())                       \
    C(mirrorCorrected, "mirror_corrected", bool, boolean(false))        \
    C(mirrorPositionAt, "mirror_position_at", QDateTime, optDateTime()) \
    C(mirrorGoodLat, "mirror_good_lat", double, optReal())              \
    C(mirrorGoodLon, "mirror_good_lon", double, optReal())              \
    C(mirrorGoodAt, "mirror_good_at", QDateTime, optDateTime())         \
    C(radioGoodLat, "radio_good_lat", double, optReal())                \
    C(radioGoodLon, "radio_good_lon", double, optReal())                \
    C(radioGoodAt, "radio_good_at", QDateTime, optDateTime())           \
    C(altitude, "altitude", qint64, optInteger())                       \
    C(batteryLevel, "battery_level", qint64, optInteger())              \
    C(voltage, "voltage", double, optReal())                            \
    C(channelUtilization, "channel_utilization", double, optReal())     \
    C(airUtilTx, "air_util_tx", double, optReal())                      \
    C(uptimeSeconds, "uptime_seconds", qint64, optInteger())            \
    C(rssi, "rssi", qint64, optInteger())                               \
    C(modemPreset, "modem_preset", QString, optText())                  \
    C(onRadio, "on_radio", bool, boolean(false))                        \
    C(onMirror, "on_mirror", bool, boolean(false))

// SQLite counts NULLs as distinct in a UNIQUE column, so many rows may lack a mirror_id, while two
// rows with mirror_id 5 collide. AckState is stored as its number, and messages_pending_outgoing
// selects ack_state = 1, so renumbering the enumerators would change the meaning of stored rows.
// Every // comment has to stay outside these lists, because the backslash would pull the next line
// into it.
#define TARVOLT_MESSAGES_COLUMNS(C)                           \
    C(id, "id", qint64, autoKey())                            \
    C(packetId, "packet_id", qint64, integer())               \
    C(fromNum, "from_num", qint64, integer())                 \
    C(toNum, "to_num", qint64, integer())                     \
    C(channel, "channel", qint64, optInteger())               \
    C(channelKey, "channel_key", QString, textOrEmpty())      \
    C(body, "body", QString, text())                          \
    C(rxTime, "rx_time", QDateTime, dateTime())               \
    C(isOutgoing, "is_outgoing", bool, boolean(false))        \
    C(replyId, "reply_id", qint64, optInteger())              \
    C(emoji, "emoji", qint64, integerOrZero())                \
    C(rxSnr, "rx_snr", double, optReal())                     \
    C(rxRssi, "rx_rssi", qint64, optInteger())                \
    C(hopStart, "hop_start", qint64, optInteger())            \
    C(hopLimit, "hop_limit", qint64, optInteger())            \
    C(viaMqtt, "via_mqtt", bool, boolean(false))              \
    C(pkiEncrypted, "pki_encrypted", bool, boolean(false))    \
    C(xeddsaSigned, "xeddsa_signed", bool, boolean(false))    \
    C(ackProof, "ack_proof", qint64, optInteger())            \
    C(ackState, "ack_state", AckState, integerOrZero())       \
    C(ackError, "ack_error", qint64, optInteger())            \
    C(heardOnRadio, "heard_on_radio", bool, boolean(false))   \
    C(heardOnMirror, "heard_on_mirror", bool, boolean(false)) \
    C(mirrorId, "mirror_id", qint64, uniqueOptInteger())      \
    C(relayCount, "relay_count", qint64, integerOrZero())     \
    C(isBot, "is_bot", bool, boolean(false))

// "index" is an SQL keyword and works as a column name only because it is quoted. Rows that were
// there before step 7 have NULL in settings until something writes it.
#define TARVOLT_CHANNELS_COLUMNS(C)          \
    C(index, "index", qint64, integer())     \
    C(name, "name", QString, textOrEmpty())  \
    C(role, "role", qint64, integerOrZero()) \
    C(psk, "psk", QByteArray, optBlob())     \
    C(settings, "settings", QByteArray, optBlob())

// Latitude and longitude are required here, unlike in nodes, where both take NULL: a position
// without coordinates cannot be stored, one without altitude can. A node may have any number of
// rows, which positions_node_time orders by node and time.
#define TARVOLT_POSITIONS_COLUMNS(C)          \
    C(id, "id", qint64, autoKey())            \
    C(nodeNum, "node_num", qint64, integer()) \
    C(time, "time", QDateTime, dateTime())    \
    C(latitude, "latitude", double, real())   \
    C(longitude, "longitude", double, real()) \
    C(altitude, "altitude", qint64, optInteger())

// The index telemetry_node_kind_time has kind between node_num and time, so the entries of one
// kind from one node form a single range ordered by the time text. The column shares its name with
// a parameter of the macro in schema.cpp, which does no harm: it expands to Column::of("kind",
// "kind", columnkind::text()).
#define TARVOLT_TELEMETRY_LOG_COLUMNS(C)      \
    C(id, "id", qint64, autoKey())            \
    C(nodeNum, "node_num", qint64, integer()) \
    C(time, "time", QDateTime, dateTime())    \
    C(kind, "kind", QString, text())          \
    C(data, "data", QByteArray, blob())

// answered defaults to 1, so the rows already in a file when step 11 adds the column count as
// answered. An insert that leaves it out gets 1 as well; an unanswered request has to write 0
// itself. request_id is not unique, so the table accepts the same one twice.
#define TARVOLT_TRACEROUTES_COLUMNS(C)            \
    C(id, "id", qint64, autoKey())                \
    C(requestId, "request_id", qint64, integer()) \
    C(targetNum, "target_num", qint64, integer()) \
    C(time, "time", QDateTime, dateTime())        \
    C(data, "data", QByteArray, blob())           \
    C(answered, "answered", bool, boolean(true))

#define TARVOLT_NEIGHBORS_COLUMNS(C)                  \
    C(nodeNum, "node_num", qint64, integer())         \
    C(neighborNum, "neighbor_num", qint64, integer()) \
    C(snr, "snr", double, real())                     \
    C(time, "time", QDateTime, dateTime())

// firmware_version is NOT NULL with an empty default here but takes NULL in nodes, so a test for a
// missing value differs between the two tables. my_node_num has no default and must be given.
#define TARVOLT_MY_NODE_COLUMNS(C)                                 \
    C(id, "id", qint64, integerOrZero())                           \
    C(myNodeNum, "my_node_num", qint64, integer())                 \
    C(rebootCount, "reboot_count", qint64, integerOrZero())        \
    C(firmwareVersion, "firmware_version", QString, textOrEmpty()) \
    C(metadata, "metadata", QByteArray, optBlob())

// No column has a default, so an insert must name all three. An empty blob is accepted as data,
// NULL is not.
#define TARVOLT_CONFIG_BLOBS_COLUMNS(C) \
    C(key, "key", QString, text())      \
    C(data, "data", QByteArray, blob()) \
    C(updated, "updated", QDateTime, dateTime())

// The key is (kind, address): the same address under two kinds gives two rows, and using a pair
// again has to update its row. node_num may stay NULL, and a name left out becomes an empty
// string.
#define TARVOLT_RECENT_CONNECTIONS_COLUMNS(C)    \
    C(kind, "kind", QString, text())             \
    C(address, "address", QString, text())       \
    C(name, "name", QString, textOrEmpty())      \
    C(nodeNum, "node_num", qint64, optInteger()) \
    C(lastUsed, "last_used", QDateTime, dateTime())

// Values are text whatever they stand for, so numbers and flags need converting on both sides.
// NULL is not accepted: an unset value is a missing row.
#define TARVOLT_APP_SETTINGS_COLUMNS(C) \
    C(key, "key", QString, text())      \
    C(value, "value", QString, text())
