#include "mesh/router_batch.h"

#include "core/async/future_outcome.h"
#include "core/proto/channel_names.h"
#include "core/proto/node_id.h"
#include "core/proto/oneof_members.h"
#include "core/proto/section_members.h"
#include "core/proto/wire.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/node_dbs/key_update.h"
#include "store/queries/channel_queries.h"
#include "store/queries/node_queries.h"
#include "store/sql/date_time_text.h"
#include "store/sql/sql_error.h"
#include "store/sql/sql_utf8_text.h"
#include "store/tables/ack_state.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/my_node_table.h"
#include "store/tables/neighbors_table.h"
#include "store/tables/nodes_table.h"

#include <cmath>
#include <exception>

using namespace durazodaze;

namespace {

constexpr qint64 _primaryRole = 1;

// A stored last-heard time only moves forward: a packet delivered late (queued in the radio,
// replayed on connect) or a node entry without a time never takes it back. Times written are never
// later than the batch's current time (`now`, the statement's parameter); a stored time later than
// that (written by an older version, or before the computer's clock was set right) gives way to the
// next time heard. The first-heard time is set once, to the last-heard time the row has after the
// write.
#define TM_FORWARD_HEARD(heard, now)                   \
    "CASE WHEN last_heard IS NULL THEN " heard         \
    " "                                                \
    "WHEN " heard " IS NOT NULL AND (JULIANDAY(" heard \
    ") > JULIANDAY(last_heard) "                       \
    "OR JULIANDAY(last_heard) > JULIANDAY(" now ")) THEN " heard " ELSE last_heard END"
#define TM_HEARD_SET(heard, now) \
    "first_heard = COALESCE(first_heard, " TM_FORWARD_HEARD(heard, now) "), last_heard = " TM_FORWARD_HEARD(heard, now)
#define TM_HEARD_UPDATE(now) TM_HEARD_SET("excluded.last_heard", now)

// The Julian day of the stored last-heard time: a text of the stored form is read by
// stored_julianday(), far cheaper than SQLite's general date parser, anything else by JULIANDAY()
// itself; the same value either way.
#define TM_STORED_HEARD_DAY "COALESCE(stored_julianday(last_heard), JULIANDAY(last_heard))"

// TM_FORWARD_HEARD for a heard time that is never NULL (?2) and whose Julian day (?6) and that of
// the current time (?7) are bound: a stored time that does not read as a date stays, as there.
#define TM_TOUCH_HEARD                                                                               \
    "CASE WHEN last_heard IS NULL THEN ?2 WHEN " TM_STORED_HEARD_DAY " < ?6 OR " TM_STORED_HEARD_DAY \
    " > ?7 "                                                                                         \
    "THEN ?2 ELSE last_heard END"

// The node-info update takes a name column's value only when the entry carries names (?20).
#define TM_NAME(column, value) column " = CASE WHEN ?20 THEN " value " ELSE " column " END"

#define TM_TOUCH_ROW                                                                                         \
    "UPDATE nodes SET first_heard = COALESCE(first_heard, " TM_TOUCH_HEARD "), last_heard = " TM_TOUCH_HEARD \
    ", snr = ?3, rssi = ?4, via_mqtt = ?5, on_radio = 1 WHERE num = ?1"

const char* const _sql[] = {
    // touchNode: the sender of every packet.
    "INSERT INTO nodes (num, last_heard, first_heard, snr, rssi, via_mqtt, on_radio) "
    "VALUES (?1, ?2, ?2, ?3, ?4, ?5, 1) "
    "ON CONFLICT (num) DO UPDATE SET " TM_HEARD_UPDATE("?6") ", snr = excluded.snr, rssi = excluded.rssi, "
    "via_mqtt = excluded.via_mqtt, on_radio = 1",
    // userNode: a user record heard on the mesh.
    "INSERT INTO nodes (num, user_id, long_name, short_name, hw_model, role, is_unmessagable, last_heard, "
    "first_heard, on_radio) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, 1) "
    "ON CONFLICT (num) DO UPDATE SET user_id = excluded.user_id, long_name = excluded.long_name, "
    "short_name = excluded.short_name, hw_model = excluded.hw_model, role = excluded.role, "
    "is_unmessagable = excluded.is_unmessagable, " TM_HEARD_UPDATE("?9") ", on_radio = 1",
    // nodeInfoNew: an entry of the radio's node database for a node without a row, with the key it
    // announces and the good position it gives as they are taken on a row that has none yet (?20
    // to ?23). A node that has its row is left to nodeInfoKnown.
    "INSERT INTO nodes (num, user_id, long_name, short_name, hw_model, role, is_unmessagable, last_heard, "
    "first_heard, snr, hops_away, via_mqtt, is_favorite, is_ignored, has_xeddsa_signed, latitude, longitude, "
    "altitude, battery_level, voltage, public_key, radio_good_lat, radio_good_lon, radio_good_at, on_radio) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
    "?22, ?23, 1) ON CONFLICT (num) DO NOTHING",
    // nodeInfoKnown: the same entry for a node that has its row; the names are taken only when the
    // entry carries some (?20).
    "UPDATE nodes SET " TM_NAME("user_id", "?2") ", " TM_NAME("long_name", "?3") ", " TM_NAME("short_name", "?4") ", "
    TM_NAME("hw_model", "?5") ", " TM_NAME("role", "?6") ", " TM_NAME("is_unmessagable", "?7") ", "
    TM_HEARD_SET("?8", "?21") ", snr = ?9, hops_away = ?10, via_mqtt = ?11, is_favorite = ?12, "
    "is_ignored = CASE WHEN ?13 = 1 THEN 1 ELSE is_ignored END, has_xeddsa_signed = ?14, latitude = ?15, "
    "longitude = ?16, altitude = ?17, battery_level = ?18, voltage = ?19, on_radio = 1 WHERE num = ?1",
    // readKey
    "SELECT public_key FROM nodes WHERE num = ?",
    // storeKey
    "UPDATE nodes SET public_key = ?2, new_public_key = NULL WHERE num = ?1",
    // announceKey
    "UPDATE nodes SET new_public_key = ?2 WHERE num = ?1",
    // rememberGood
    "UPDATE nodes SET radio_good_lat = ?2, radio_good_lon = ?3, radio_good_at = ?4 "
    "WHERE num = ?1 AND (radio_good_at IS NULL OR JULIANDAY(radio_good_at) < JULIANDAY(?4))",
    // insertText: a copy already stored (heard before, sent from here, or known from the mirror)
    // takes only this copy's signal data and becomes heard on the radio.
    "INSERT INTO messages (packet_id, from_num, to_num, body, rx_time, channel, channel_key, reply_id, emoji, "
    "rx_snr, rx_rssi, hop_start, hop_limit, via_mqtt, pki_encrypted, xeddsa_signed, heard_on_radio) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, 1) "
    "ON CONFLICT (packet_id, from_num) DO UPDATE SET channel = excluded.channel, rx_snr = excluded.rx_snr, "
    "rx_rssi = excluded.rx_rssi, hop_start = excluded.hop_start, hop_limit = excluded.hop_limit, "
    "via_mqtt = excluded.via_mqtt, xeddsa_signed = excluded.xeddsa_signed, heard_on_radio = 1",
    // markSigned
    "UPDATE nodes SET has_xeddsa_signed = 1 WHERE num = ?",
    // routing
    "UPDATE messages SET ack_state = ?2, ack_error = ?3 WHERE packet_id = ?1 AND is_outgoing = 1",
    // insertPosition
    "INSERT INTO positions (node_num, time, latitude, longitude, altitude) VALUES (?, ?, ?, ?, ?)",
    // nodePosition
    "UPDATE nodes SET latitude = ?2, longitude = ?3, altitude = ?4 WHERE num = ?1",
    // insertTelemetry
    "INSERT INTO telemetry_log (node_num, time, kind, data) VALUES (?, ?, ?, ?)",
    // nodeMetrics: only the values the report carries (non-NULL) replace the stored ones.
    "UPDATE nodes SET battery_level = COALESCE(?2, battery_level), voltage = COALESCE(?3, voltage), "
    "channel_utilization = COALESCE(?4, channel_utilization), air_util_tx = COALESCE(?5, air_util_tx), "
    "uptime_seconds = COALESCE(?6, uptime_seconds) WHERE num = ?1",
    // answerTraceroute
    "UPDATE traceroutes SET data = ?3, answered = 1 WHERE request_id = ?1 AND target_num = ?2",
    // insertTraceroute
    "INSERT INTO traceroutes (request_id, target_num, time, data) VALUES (?, ?, ?, ?)",
    // saveConfig
    "INSERT INTO config_blobs (key, data, updated) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET data = excluded.data, updated = excluded.updated",
    // touchKnownNode: touchNode's update on its own, for a sender already heard on the radio
    // (nearly every packet): one lookup of the row instead of the insert's attempt and then the
    // update. The heard time (?2, never NULL here) comes with its Julian day (?6) and the current
    // time's (?7), so only the stored time is read as a date: the same rule as TM_FORWARD_HEARD.
    TM_TOUCH_ROW " AND on_radio = 1",
    // touchJoiningNode: the same update for a sender whose row only the mirror brought; it joins
    // the nodes heard on the radio.
    TM_TOUCH_ROW,
};

#undef TM_NAME
#undef TM_TOUCH_ROW
#undef TM_TOUCH_HEARD
#undef TM_STORED_HEARD_DAY
#undef TM_HEARD_UPDATE
#undef TM_HEARD_SET
#undef TM_FORWARD_HEARD

// Node number 0 is no node and the broadcast address is every node: neither gets a row.
bool _isNodeNum(quint32 num) { return num != 0 && num != broadcastNodeNum; }

QVariant _nonZero(float v) { return v != 0.0f ? QVariant(double(v)) : QVariant(); }

QVariant _nonZero(qint64 v) { return v != 0 ? QVariant(qlonglong(v)) : QVariant(); }

QVariant _num(qint64 v) { return QVariant(qlonglong(v)); }

// The key of the connection's state noted once every node row heard had its first-heard time.
QByteArray _firstHeardState() { return QByteArrayLiteral("router.firstHeard"); }

}  // namespace

RouterBatch::RouterBatch(SqlConnection& connection, AppDatabase* settingsDb, QDateTime now)
    : _c(connection),
      _settingsDb(settingsDb),
      _now(std::move(now)),
      _nowMs(_now.toMSecsSinceEpoch()),
      _nowText(DateTimeText::write(_now)) {
    static_assert(std::size(_sql) == statementCount);
}

// The list of bound values of a hot statement, `count` long: filled again for each run instead of
// a list made and freed per run.
QVariantList& RouterBatch::_values(Statement which, qsizetype count) {
    QVariantList& values = _hotValues[which == insertText ? 1 : 0];
    values.resize(count);
    return values;
}

SqlConnection::Prepared& RouterBatch::_statement(Statement which) {
    SqlConnection::Prepared& statement = _statements[which];
    if (!statement.isValid()) statement = _c.prepare(QString::fromLatin1(_sql[which]));
    return statement;
}

void RouterBatch::handle(qsizetype index, const FromRadio& frame) {
    if (!_started) {
        _started = true;
        _startedFilled = _noneToFill();
    }
    // A step that fails ends its frame and the writes of the frame's earlier steps stay, as if each
    // had been stored on its own: every statement is atomic by itself, so inside the batch's
    // transaction a frame needs no savepoint of its own (one per frame would copy each page the
    // frame changes into SQLite's statement journal again). Outside any transaction the frame's
    // steps share one, so that they are written to the file together.
    std::exception_ptr failure;
    const auto steps = [&](SqlConnection&) {
        try {
            _frame(index, frame);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    try {
        if (_c.inTransaction())
            steps(_c);
        else
            _c.transaction(steps);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (_c.transactionLost())
        throw SqlError(QStringLiteral("Кадры не сохранены: %1").arg(failure ? failureDetail(failure) : QString()));
    if (failure) _outcome.failures.append(FrameFailure{index, failureDetail(failure), failure});
}

void RouterBatch::boundNodes() {
    if (!_nodesMayGrow) return;
    _nodesMayGrow = false;
    try {
        const auto trim = [&](SqlConnection&) { NodeQueries::trimRadioNodesOn(_c, _ownNum()); };
        if (_c.inTransaction())
            trim(_c);
        else
            _c.transaction(trim);
    } catch (...) {
        if (_c.transactionLost()) throw;
        _outcome.journal.append(QStringLiteral("Старые ноды не удалены: ") + failureDetail(std::current_exception()));
    }
}

void RouterBatch::_frame(qsizetype index, const FromRadio& frame) {
    switch (payloadVariant(frame)) {
        case FromRadio_PayloadVariant::packet:
            _packet(index, frame.packet());
            _fillFirstHeard();
            break;
        case FromRadio_PayloadVariant::myInfo: {
            const MyNodeInfo& info = frame.my_info();
            MyNodeTable::deleteOn(_c, SqlExpr(QStringLiteral("\"id\" <> 0")));
            MyNodeCompanion row = MyNodeCompanion::insert(qint64(info.my_node_num()));
            row.id = 0;
            row.rebootCount = qint64(info.reboot_count());
            MyNodeCompanion update;
            update.myNodeNum = row.myNodeNum;
            update.rebootCount = row.rebootCount;
            MyNodeTable::upsertOn(_c, row, {}, update);
            _own.reset();
            break;
        }
        case FromRadio_PayloadVariant::nodeInfo:
            _nodeInfo(frame.node_info());
            _fillFirstHeard();
            break;
        case FromRadio_PayloadVariant::config:
            _saveConfig(index, PacketRouter::sectionKey(frame.config()), writeToBuffer(frame.config()));
            break;
        case FromRadio_PayloadVariant::moduleConfig:
            _saveConfig(index, PacketRouter::sectionKey(frame.module_config()), writeToBuffer(frame.module_config()));
            break;
        case FromRadio_PayloadVariant::channel:
            _channel(frame.channel());
            break;
        case FromRadio_PayloadVariant::metadata: {
            const DeviceMetadata& metadata = frame.metadata();
            const QString firmware = QString::fromStdString(metadata.firmware_version());
            MyNodeCompanion update;
            update.firmwareVersion = firmware;
            update.metadata = writeToBuffer(metadata);
            MyNodeTable::updateOn(_c, update, SqlExpr(QStringLiteral("\"id\" = 0")));
            const std::optional<qint64> own = _ownNum();
            if (!own || firmware.isEmpty()) break;
            NodesCompanion node;
            node.firmwareVersion = firmware;
            NodesTable::updateOn(_c, node, SqlExpr(QStringLiteral("\"num\" = ?"), {_num(*own)}));
            break;
        }
        default:
            // Log records, queue reports, completion ids and the rest are the session's business.
            break;
    }
}

// After a packet or a node entry, every node heard before without a first-heard time (a row from
// an older version, or one the mirror brought) takes its last-heard time, also when the frame
// wrote no node row. Once a batch is enough: from then on every statement that writes a
// last-heard time sets a missing first-heard time with it, so the rows stay as a pass after each
// frame would leave them. For the same reason a batch that starts where one that filled them
// ended, with nothing written, rolled back or committed by another connection in between, finds
// none to fill and does not read the whole node table again (with thousands of nodes that read
// cost more than the writes of the batch's frames).
void RouterBatch::_fillFirstHeard() {
    if (_firstHeardFilled) return;
    _firstHeardFilled = true;
    if (!_startedFilled) NodeQueries::fillFirstHeardOn(_c);
}

bool RouterBatch::_noneToFill() {
    try {
        return _c.unchangedSince(_firstHeardState());
    } catch (const SqlError&) {
        // Not known: the batch fills.
        return false;
    }
}

RouterBatch::Outcome RouterBatch::take() {
    // Every node row heard has its first-heard time now. Should the state not be read, the next
    // batch fills (the state noted before is no longer the present one).
    if ((_firstHeardFilled || _startedFilled) && !_c.transactionLost()) {
        try {
            _c.noteState(_firstHeardState());
        } catch (const SqlError&) {
        }
    }
    return std::move(_outcome);
}

// ---- Own radio's configuration -------------------------------------------------------------

void RouterBatch::_saveConfig(qsizetype index, const QString& key, const QByteArray& bytes) {
    if (key == ConfigBlobsTable::securityKey()) {
        // The private key leaves the section in the vault, on the caller's thread.
        _outcome.vaultSections.append({index, ConfigBlobsCompanion::insert(key, bytes, _now)});
        return;
    }
    _c.exec(_statement(saveConfig), {key, bytes, _nowText});
    // The primary channel's name may come from the LoRa preset.
    _channelKeys.clear();
}

void RouterBatch::_channel(const Channel& channel) {
    ChannelsTable::upsertOn(_c, ChannelQueries::rowOf(channel));
    _channelKeys.clear();
}

// Admin answers are the own radio's configuration: taken only when they come from the own node
// and are addressed to it. Anything else could overwrite channels, keys or the MQTT settings.
void RouterBatch::_admin(qsizetype index, const MeshPacket& packet, const AdminMessage& message) {
    const AdminMessage_PayloadVariant kind = payloadVariant(message);
    const std::optional<qint64> own = _ownNum();
    const bool fromOwn = own && qint64(packet.from()) == *own && qint64(packet.to()) == *own;
    if (!fromOwn) {
        _outcome.journal.append(QStringLiteral("Ответ администрирования %1 от %2 для %3 пропущен: не от своей ноды")
                                    .arg(variantName(kind), nodeIdString(packet.from()), nodeIdString(packet.to())));
        return;
    }
    // The own radio hands its answers over the link directly. One that was received (signal
    // values), relayed (hops used) or bridged (MQTT) only claims to come from the own node.
    const bool relayed = packet.hop_start() > packet.hop_limit();
    if (packet.via_mqtt() || packet.rx_snr() != 0.0f || packet.rx_rssi() != 0 || relayed) {
        _outcome.journal.append(
            QStringLiteral("Ответ администрирования %1 от %2 пропущен: пришёл по эфиру или через мост")
                .arg(variantName(kind), nodeIdString(packet.from())));
        return;
    }
    switch (kind) {
        case AdminMessage_PayloadVariant::getChannelResponse:
            _channel(message.get_channel_response());
            break;
        case AdminMessage_PayloadVariant::getConfigResponse:
            _saveConfig(index, PacketRouter::sectionKey(message.get_config_response()),
                        writeToBuffer(message.get_config_response()));
            break;
        case AdminMessage_PayloadVariant::getModuleConfigResponse:
            _saveConfig(index, PacketRouter::sectionKey(message.get_module_config_response()),
                        writeToBuffer(message.get_module_config_response()));
            break;
        case AdminMessage_PayloadVariant::getCannedMessageModuleMessagesResponse:
            _saveConfig(index, PacketRouter::cannedMessagesKey(),
                        QByteArray::fromStdString(message.get_canned_message_module_messages_response()));
            break;
        case AdminMessage_PayloadVariant::getRingtoneResponse:
            _saveConfig(index, PacketRouter::ringtoneKey(), QByteArray::fromStdString(message.get_ringtone_response()));
            break;
        default:
            break;
    }
}

// ---- Node records --------------------------------------------------------------------------

void RouterBatch::_nodeInfo(const NodeInfo& info) {
    const User& user = info.user();
    const Position& position = info.position();
    const bool namesPresent = info.has_user() && (!user.long_name().empty() || !user.short_name().empty());
    const bool positionUsed = info.has_position() && position.latitude_i() != 0 && position.longitude_i() != 0;
    const double latitude = position.latitude_i() / 1e7;
    const double longitude = position.longitude_i() / 1e7;
    const DeviceMetrics& metrics = info.device_metrics();
    const bool hasMetrics = info.has_device_metrics();
    const qint64 num = qint64(info.num());
    if (!_isNodeNum(info.num())) return;

    _nodesMayGrow = true;
    QVariantList values{
        _num(num),
        namesPresent ? QString::fromStdString(user.id()) : QString(),
        namesPresent ? QString::fromStdString(user.long_name()) : QString(),
        namesPresent ? QString::fromStdString(user.short_name()) : QString(),
        namesPresent ? qlonglong(user.hw_model()) : 0LL,
        namesPresent ? qlonglong(user.role()) : 0LL,
        namesPresent && user.is_unmessagable(),
        info.last_heard() != 0 ? _heard(info.last_heard()) : QVariant(),
        _nonZero(info.snr()),
        info.has_hops_away() ? QVariant(qlonglong(info.hops_away())) : QVariant(),
        info.via_mqtt(),
        info.is_favorite(),
        info.is_ignored(),
        info.has_xeddsa_signed(),
        positionUsed ? QVariant(latitude) : QVariant(),
        positionUsed ? QVariant(longitude) : QVariant(),
        positionUsed && position.has_altitude() ? QVariant(qlonglong(position.altitude())) : QVariant(),
        hasMetrics && metrics.has_battery_level() ? QVariant(qlonglong(metrics.battery_level())) : QVariant(),
        hasMetrics && metrics.has_voltage() ? QVariant(double(metrics.voltage())) : QVariant()};
    const qsizetype entryValues = values.size();
    const QByteArray key = QByteArray::fromStdString(user.public_key());
    const bool goodPosition = positionUsed && position.time() != 0;

    // A node without a row (a download onto a new file: every node) gets it in one statement, with
    // the key and the good position that the steps below would write on a row that has neither.
    bool storeKey = false;
    if (!key.isEmpty()) {
        const std::optional<qint64> own = _ownNum();
        storeKey = keyUpdate(std::nullopt, key, own && *own == num) == KeyUpdate::store;
    }
    const bool good = goodPosition && !_zones().isBad(latitude, longitude);
    values << (storeKey ? QVariant(key) : QVariant()) << (good ? QVariant(latitude) : QVariant())
           << (good ? QVariant(longitude) : QVariant()) << (good ? _heard(position.time()) : QVariant());
    _c.exec(_statement(nodeInfoNew), values);
    if (_c.changes() != 0) return;

    values.resize(entryValues);
    values << namesPresent << _nowText;
    _c.exec(_statement(nodeInfoKnown), values);
    _applyKey(num, key);
    if (goodPosition) _rememberGood(num, position.time(), latitude, longitude);
}

// Refreshes the sender's row on every packet, decoded or still encrypted.
void RouterBatch::_touchNode(const MeshPacket& packet) {
    if (!_isNodeNum(packet.from())) return;
    const quint32 seconds = _rxTime(packet);
    const QVariant heard = _heard(seconds);
    const QVariant num = _num(qint64(packet.from()));
    const QVariant snr = _nonZero(packet.rx_snr());
    const QVariant rssi = _nonZero(qint64(packet.rx_rssi()));
    const bool late = qint64(seconds) * 1000 > _nowMs;
    QVariantList& values = _values(touchKnownNode, 7);
    values[0] = num;
    values[1] = heard;
    values[2] = snr;
    values[3] = rssi;
    values[4] = packet.via_mqtt();
    values[5] = late ? _nowJulianDay() : DateTimeText::julianDay(seconds);
    values[6] = _nowJulianDay();
    _c.exec(_statement(touchKnownNode), values);
    if (_c.changes() != 0) return;
    // A new sender, or one only the mirror knew: either adds to the nodes heard on the radio.
    _nodesMayGrow = true;
    _c.exec(_statement(touchJoiningNode), values);
    if (_c.changes() == 0) _c.exec(_statement(touchNode), {num, heard, snr, rssi, packet.via_mqtt(), _nowText});
}

void RouterBatch::_user(qint64 sender, const User& user, quint32 packetTime) {
    if (!_isNodeNum(quint32(sender))) return;
    _nodesMayGrow = true;
    _c.exec(_statement(userNode),
            {_num(sender), QString::fromStdString(user.id()), QString::fromStdString(user.long_name()),
             QString::fromStdString(user.short_name()), qlonglong(user.hw_model()), qlonglong(user.role()),
             user.is_unmessagable(), _heard(packetTime), _nowText});
    _applyKey(sender, QByteArray::fromStdString(user.public_key()));
}

void RouterBatch::_applyKey(qint64 num, const QByteArray& key) {
    if (key.isEmpty()) return;
    std::optional<QByteArray> stored;
    const QVariant value = _c.queryValue(_statement(readKey), {_num(num)});
    if (value.isValid()) stored = value.toByteArray();
    const std::optional<qint64> own = _ownNum();
    switch (keyUpdate(stored, key, own && *own == num)) {
        case KeyUpdate::store:
            _c.exec(_statement(storeKey), {_num(num), key});
            break;
        case KeyUpdate::mismatch:
            _c.exec(_statement(announceKey), {_num(num), key});
            break;
        case KeyUpdate::match:
        case KeyUpdate::ignore:
            break;
    }
}

// Remembers the last radio position of a node that lies outside every jamming zone.
void RouterBatch::_rememberGood(qint64 num, quint32 at, double latitude, double longitude) {
    if (_zones().isBad(latitude, longitude)) return;
    _c.exec(_statement(rememberGood), {_num(num), latitude, longitude, _heard(at)});
}

const JammerZones& RouterBatch::_zones() {
    if (!_jammerZones) {
        const std::optional<QString> text =
            _settingsDb ? _settingsDb->runSync([](SqlConnection& s) { return AppSettingsTable::jammerZonesOn(s); })
                        : AppSettingsTable::jammerZonesOn(_c);
        _jammerZones = JammerZones::decode(text);
    }
    return *_jammerZones;
}

std::optional<qint64> RouterBatch::_ownNum() {
    if (!_own) {
        const QVariant num =
            _c.queryValue(QStringLiteral("SELECT \"my_node_num\" FROM \"my_node\" ORDER BY \"id\" LIMIT 1"));
        _own = num.isValid() ? std::optional<qint64>(num.toLongLong()) : std::nullopt;
    }
    return *_own;
}

// ---- Packets -------------------------------------------------------------------------------

// A heard time as stored: a radio whose clock runs ahead (or a forged time) cannot place it after
// the current time.
QVariant RouterBatch::_heard(quint32 seconds) {
    if (qint64(seconds) * 1000 <= _nowMs) return _time(seconds);
    if (!_nowValue.isValid()) _nowValue = _bound(_nowText);
    return _nowValue;
}

// The stored text of a time of the packets (frames in a row often share their second), as the value
// bound: its UTF-8 bytes are made once, not again by every statement that binds it.
QVariant RouterBatch::_time(quint32 seconds) {
    if (seconds != _lastSeconds || !_lastValue.isValid()) {
        _lastSeconds = seconds;
        _lastValue = _bound(DateTimeText::writeLocal(qint64(seconds)));
    }
    return _lastValue;
}

QVariant RouterBatch::_bound(const QString& text) {
    const std::optional<SqlUtf8Text> utf8 = SqlUtf8Text::of(text.toStdString());
    return utf8 ? QVariant::fromValue(*utf8) : QVariant(text);
}

// The current time's stored text carries milliseconds: read as JULIANDAY() reads it, once a batch
// (by SQLite itself should the text not be of the stored form).
double RouterBatch::_nowJulianDay() {
    if (!_nowDay) {
        const QByteArray text = _nowText.toUtf8();
        _nowDay = DateTimeText::storedJulianDay(text.constData(), text.size());
        if (!_nowDay) _nowDay = _c.queryValue(QStringLiteral("SELECT JULIANDAY(?)"), {_nowText}).toDouble();
    }
    return *_nowDay;
}

quint32 RouterBatch::_rxTime(const MeshPacket& packet) const {
    return packet.rx_time() != 0 ? packet.rx_time() : quint32(_nowMs / 1000);
}

// The sender's row, then the port's handler.
void RouterBatch::_packet(qsizetype index, const MeshPacket& packet) {
    _touchNode(packet);
    if (packet.payload_variant_case() != MeshPacket::kDecoded) return;
    const Data& data = packet.decoded();
    const qint64 sender = qint64(packet.from());
    const quint32 packetTime = _rxTime(packet);
    switch (data.portnum()) {
        case TEXT_MESSAGE_APP:
            _text(packet);
            break;
        case ROUTING_APP:
            if (data.request_id() != 0)
                _routing(data.request_id(), fromBuffer<Routing>(QByteArray::fromStdString(data.payload())));
            break;
        case POSITION_APP:
            _position(sender, fromBuffer<Position>(QByteArray::fromStdString(data.payload())), packetTime);
            break;
        case NODEINFO_APP:
            _user(sender, fromBuffer<User>(QByteArray::fromStdString(data.payload())), packetTime);
            break;
        case ADMIN_APP:
            _admin(index, packet, fromBuffer<AdminMessage>(QByteArray::fromStdString(data.payload())));
            break;
        case TELEMETRY_APP:
            _telemetry(sender, fromBuffer<Telemetry>(QByteArray::fromStdString(data.payload())), packetTime);
            break;
        case TRACEROUTE_APP:
            if (data.request_id() != 0)
                _traceroute(sender, data.request_id(), QByteArray::fromStdString(data.payload()), packetTime);
            break;
        case NEIGHBORINFO_APP: {
            const NeighborInfo info = fromBuffer<NeighborInfo>(QByteArray::fromStdString(data.payload()));
            const qint64 nodeNum = qint64(info.node_id());
            const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(packetTime));
            QList<NeighborsCompanion> rows;
            rows.reserve(info.neighbors_size());
            for (const Neighbor& neighbor : info.neighbors()) {
                // A garbled entry (an SNR that is not a number) is left out; the rest of the list stands.
                if (!std::isfinite(neighbor.snr())) continue;
                NeighborsCompanion row;
                row.nodeNum = nodeNum;
                row.neighborNum = qint64(neighbor.node_id());
                row.snr = double(neighbor.snr());
                row.time = at;
                rows.append(row);
            }
            NeighborsTable::replaceReportOn(_c, nodeNum, rows);
            break;
        }
        default:
            break;
    }
}

QString RouterBatch::_channelKey(qint64 index) {
    auto found = _channelKeys.constFind(index);
    if (found != _channelKeys.constEnd()) return *found;
    QString name;
    const std::optional<MeshChannel> channel =
        ChannelsTable::selectOneOn(_c, SqlExpr(QStringLiteral("\"index\" = ?"), {QVariant(index)}));
    if (channel && !channel->name.isEmpty()) {
        name = channel->name;
    } else if (channel && channel->role == _primaryRole) {
        const QVariant lora = _c.queryValue(QStringLiteral("SELECT \"data\" FROM \"config_blobs\" WHERE \"key\" = ?"),
                                            {QVariant(QStringLiteral("config.lora"))});
        name = lora.isValid() ? modemPresetName(fromBuffer<Config>(lora.toByteArray()).lora())
                              : QStringLiteral("LongFast");
    }
    const QString key = channelKey(name);
    _channelKeys.insert(index, key);
    return key;
}

void RouterBatch::_text(const MeshPacket& packet) {
    const Data& data = packet.decoded();
    // Bound as the bytes received where reading them into a QString would not change them.
    const std::optional<SqlUtf8Text> utf8 = SqlUtf8Text::of(data.payload());
    const QVariant text = utf8 ? QVariant::fromValue(*utf8) : QVariant(QString::fromStdString(data.payload()));
    const QString key = packet.to() == broadcastNodeNum ? _channelKey(qint64(packet.channel())) : QString();
    QVariantList& values = _values(insertText, 16);
    values[0] = _num(qint64(packet.id()));
    values[1] = _num(qint64(packet.from()));
    values[2] = _num(qint64(packet.to()));
    values[3] = text;
    values[4] = _time(_rxTime(packet));
    values[5] = _num(qint64(packet.channel()));
    values[6] = key;
    values[7] = _nonZero(qint64(data.reply_id()));
    values[8] = _num(qint64(data.emoji()));
    values[9] = _nonZero(packet.rx_snr());
    values[10] = _nonZero(qint64(packet.rx_rssi()));
    values[11] = _nonZero(qint64(packet.hop_start()));
    values[12] = _num(qint64(packet.hop_limit()));
    values[13] = packet.via_mqtt();
    values[14] = packet.pki_encrypted();
    values[15] = packet.xeddsa_signed();
    _c.exec(_statement(insertText), values);
    if (packet.xeddsa_signed()) _c.exec(_statement(markSigned), {_num(qint64(packet.from()))});
}

void RouterBatch::_routing(quint32 requestId, const Routing& routing) {
    const bool acked = routing.variant_case() != Routing::kErrorReason || routing.error_reason() == Routing_Error_NONE;
    _c.exec(_statement(RouterBatch::routing),
            {_num(qint64(requestId)), ackStateIndex(acked ? AckState::acked : AckState::failed),
             acked ? QVariant() : QVariant(qlonglong(routing.error_reason()))});
}

void RouterBatch::_position(qint64 sender, const Position& position, quint32 packetTime) {
    if (position.latitude_i() == 0 && position.longitude_i() == 0) return;
    const quint32 at = position.time() != 0 ? position.time() : packetTime;
    const double latitude = position.latitude_i() / 1e7;
    const double longitude = position.longitude_i() / 1e7;
    const QVariant altitude = position.has_altitude() ? QVariant(qlonglong(position.altitude())) : QVariant();
    _c.exec(_statement(insertPosition), {_num(sender), _time(at), latitude, longitude, altitude});
    _c.exec(_statement(nodePosition), {_num(sender), latitude, longitude, altitude});
    _rememberGood(sender, at, latitude, longitude);
}

void RouterBatch::_telemetry(qint64 sender, const Telemetry& telemetry, quint32 packetTime) {
    const Telemetry_Variant kind = variant(telemetry);
    if (kind == Telemetry_Variant::notSet) return;
    const quint32 at = telemetry.time() != 0 ? telemetry.time() : packetTime;
    _c.exec(_statement(insertTelemetry), {_num(sender), _time(at), variantName(kind), writeToBuffer(telemetry)});
    if (kind != Telemetry_Variant::deviceMetrics) return;
    const DeviceMetrics& m = telemetry.device_metrics();
    if (!m.has_battery_level() && !m.has_voltage() && !m.has_channel_utilization() && !m.has_air_util_tx() &&
        !m.has_uptime_seconds())
        return;
    _c.exec(_statement(nodeMetrics),
            {_num(sender), m.has_battery_level() ? QVariant(qlonglong(m.battery_level())) : QVariant(),
             m.has_voltage() ? QVariant(double(m.voltage())) : QVariant(),
             m.has_channel_utilization() ? QVariant(double(m.channel_utilization())) : QVariant(),
             m.has_air_util_tx() ? QVariant(double(m.air_util_tx())) : QVariant(),
             m.has_uptime_seconds() ? QVariant(qlonglong(m.uptime_seconds())) : QVariant()});
}

void RouterBatch::_traceroute(qint64 sender, quint32 requestId, const QByteArray& payload, quint32 packetTime) {
    // Stored as received, but only once it reads as a route: the history screens decode it.
    fromBuffer<RouteDiscovery>(payload);
    _c.exec(_statement(answerTraceroute), {_num(qint64(requestId)), _num(sender), payload});
    if (_c.changes() == 0)
        _c.exec(_statement(insertTraceroute), {_num(qint64(requestId)), _num(sender), _time(packetTime), payload});
}
