#include "mesh/packet_router.h"

#include "core/proto/channel_names.h"
#include "core/proto/node_id.h"
#include "core/proto/oneof_members.h"
#include "core/proto/section_members.h"
#include "core/proto/wire.h"
#include "core/radio/journal.h"
#include "store/app_database.h"
#include "nodes/jammer_zones.h"
#include "store/node_dbs/key_update.h"
#include "store/queries/node_queries.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/my_node_table.h"
#include "store/tables/neighbors_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/positions_table.h"
#include "store/tables/ready_future.h"
#include "store/tables/setting_keys.h"
#include "store/tables/telemetry_log_table.h"
#include "store/tables/traceroutes_table.h"

#include <exception>
#include <optional>
#include <type_traits>

using namespace durazodaze;

namespace {

// What the steps of one frame share on the database's thread.
struct FrameContext {
    // The current time, taken once when the frame arrived.
    QDateTime now;
    // The handle that answers settings (the application database); none when the frame's own
    // database is the application database.
    AppDatabase* settingsDb = nullptr;
};

// An admin answer waiting for the own-node check, which runs on the caller's thread.
struct AdminAnswer {
    AdminMessage message;
    quint32 from = 0;
    quint32 to = 0;
    std::optional<qint64> ownNum;
};

constexpr qint64 _primaryRole = 1;

QDateTime _time(quint32 seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds));
}

quint32 _rxTime(const MeshPacket& packet, const QDateTime& now) {
    return packet.rx_time() != 0 ? packet.rx_time() : quint32(now.toSecsSinceEpoch());
}

SqlExpr _byNum(qint64 num) {
    return SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)});
}

// A stored last-heard time only moves forward: a packet delivered late (queued in the radio,
// replayed on connect) or a node entry without a time never takes it back.
SqlExpr _forwardLastHeard() {
    return SqlExpr(QStringLiteral("CASE WHEN \"last_heard\" IS NULL OR JULIANDAY(excluded.\"last_heard\") > "
                                  "JULIANDAY(\"last_heard\") THEN excluded.\"last_heard\" ELSE \"last_heard\" END"));
}

// Insert or update of a node row: the present columns are written, last_heard only forward.
void _upsertNode(SqlConnection& c, const NodesCompanion& row) {
    NodesCompanion update = row;
    if (row.lastHeard.isPresent())
        update.lastHeard = Value<QDateTime>::sql(_forwardLastHeard());
    NodesTable::upsertOn(c, row, {}, update);
}

std::optional<qint64> _ownNodeNum(SqlConnection& c) {
    const QVariant num = c.queryValue(QStringLiteral("SELECT \"my_node_num\" FROM \"my_node\" ORDER BY \"id\" LIMIT 1"));
    return num.isValid() ? std::optional<qint64>(num.toLongLong()) : std::nullopt;
}

std::optional<QString> _setting(SqlConnection& c, const FrameContext& frame, const QString& key) {
    if (!frame.settingsDb)
        return AppSettingsTable::getOn(c, key);
    return frame.settingsDb->runSync([key](SqlConnection& s) { return AppSettingsTable::getOn(s, key); });
}

Value<double> _nonZero(float v) {
    return v != 0.0f ? Value<double>(double(v)) : Value<double>::null();
}

Value<qint64> _nonZero(qint64 v) {
    return v != 0 ? Value<qint64>(v) : Value<qint64>::null();
}

// Runs the steps of a frame as one transaction that is committed also when a step fails, so
// that the writes before the failing step stay (as if each had been committed on its own) while
// the frame costs one commit. The step's own error is what the caller gets.
template <class F>
auto _keepingDone(SqlConnection& c, F&& steps) -> decltype(steps(c)) {
    using R = decltype(steps(c));
    std::exception_ptr failure;
    auto guarded = [&](SqlConnection& t) -> R {
        try {
            return steps(t);
        } catch (...) {
            failure = std::current_exception();
            if constexpr (!std::is_void_v<R>)
                return R{};
        }
    };
    try {
        if constexpr (std::is_void_v<R>) {
            c.transaction(guarded);
        } else {
            R result = c.transaction(guarded);
            if (!failure)
                return result;
        }
    } catch (...) {
        // A failed commit after a failing step: the step's error counts.
        if (!failure)
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// ---- Own node, metadata --------------------------------------------------------------------

void _ownNodeRecord(SqlConnection& c, const MyNodeInfo& info) {
    MyNodeTable::deleteOn(c, SqlExpr(QStringLiteral("\"id\" <> 0")));
    MyNodeCompanion row = MyNodeCompanion::insert(qint64(info.my_node_num()));
    row.id = 0;
    row.rebootCount = qint64(info.reboot_count());
    MyNodeCompanion update;
    update.myNodeNum = row.myNodeNum;
    update.rebootCount = row.rebootCount;
    MyNodeTable::upsertOn(c, row, {}, update);
}

void _deviceMetadata(SqlConnection& c, const DeviceMetadata& metadata) {
    const QString firmware = QString::fromStdString(metadata.firmware_version());
    MyNodeCompanion update;
    update.firmwareVersion = firmware;
    update.metadata = writeToBuffer(metadata);
    MyNodeTable::updateOn(c, update, SqlExpr(QStringLiteral("\"id\" = 0")));

    const std::optional<qint64> own = _ownNodeNum(c);
    if (!own || firmware.isEmpty())
        return;
    NodesCompanion node;
    node.firmwareVersion = firmware;
    NodesTable::updateOn(c, node, _byNum(*own));
}

// ---- Node records --------------------------------------------------------------------------

void _applyKey(SqlConnection& c, qint64 num, const QByteArray& key) {
    if (key.isEmpty())
        return;
    std::optional<QByteArray> stored;
    if (const auto row = c.queryOne(QStringLiteral("SELECT \"public_key\" FROM \"nodes\" WHERE \"num\" = ?"),
                                    {QVariant(num)})) {
        const QVariant value = row->value(u"public_key");
        if (value.isValid())
            stored = value.toByteArray();
    }
    const std::optional<qint64> own = _ownNodeNum(c);
    NodesCompanion update;
    switch (keyUpdate(stored, key, own && *own == num)) {
    case KeyUpdate::store:
        update.publicKey = key;
        update.newPublicKey = std::nullopt;
        break;
    case KeyUpdate::mismatch:
        update.newPublicKey = key;
        break;
    case KeyUpdate::match:
    case KeyUpdate::ignore:
        return;
    }
    NodesTable::updateOn(c, update, _byNum(num));
}

// Remembers the last radio position of a node that lies outside every jamming zone.
void _rememberGood(SqlConnection& c, const FrameContext& frame, qint64 num, QDateTime at, double latitude,
                   double longitude) {
    if (at > frame.now)
        at = frame.now;
    const JammerZones zones = JammerZones::decode(_setting(c, frame, SettingKeys::mirrorJammerZones));
    if (zones.isBad(latitude, longitude))
        return;
    NodesCompanion update;
    update.radioGoodLat = latitude;
    update.radioGoodLon = longitude;
    update.radioGoodAt = at;
    NodesTable::updateOn(c, update,
                         SqlExpr(QStringLiteral("\"num\" = ? AND (\"radio_good_at\" IS NULL OR "
                                                "JULIANDAY(\"radio_good_at\") < JULIANDAY(?))"),
                                 {QVariant(num), QVariant(at)}));
}

void _upsertNodeInfo(SqlConnection& c, const FrameContext& frame, const NodeInfo& info) {
    const User& user = info.user();
    const Position& position = info.position();
    const bool namesPresent = info.has_user() && (!user.long_name().empty() || !user.short_name().empty());
    const bool positionUsed = info.has_position() && position.latitude_i() != 0 && position.longitude_i() != 0;
    const double latitude = position.latitude_i() / 1e7;
    const double longitude = position.longitude_i() / 1e7;

    NodesCompanion row;
    row.num = qint64(info.num());
    if (namesPresent) {
        row.userId = QString::fromStdString(user.id());
        row.longName = QString::fromStdString(user.long_name());
        row.shortName = QString::fromStdString(user.short_name());
        row.hwModel = qint64(user.hw_model());
        row.role = qint64(user.role());
        row.isUnmessagable = user.is_unmessagable();
    }
    row.lastHeard = info.last_heard() != 0 ? Value<QDateTime>(_time(info.last_heard())) : Value<QDateTime>::null();
    row.snr = _nonZero(info.snr());
    row.hopsAway = info.has_hops_away() ? Value<qint64>(qint64(info.hops_away())) : Value<qint64>::null();
    row.viaMqtt = info.via_mqtt();
    row.isFavorite = info.is_favorite();
    if (info.is_ignored())
        row.isIgnored = true;
    row.hasXeddsaSigned = info.has_xeddsa_signed();
    row.latitude = positionUsed ? Value<double>(latitude) : Value<double>::null();
    row.longitude = positionUsed ? Value<double>(longitude) : Value<double>::null();
    row.altitude = positionUsed && position.has_altitude() ? Value<qint64>(qint64(position.altitude()))
                                                           : Value<qint64>::null();
    const DeviceMetrics& metrics = info.device_metrics();
    const bool hasMetrics = info.has_device_metrics();
    row.batteryLevel = hasMetrics && metrics.has_battery_level() ? Value<qint64>(qint64(metrics.battery_level()))
                                                                 : Value<qint64>::null();
    row.voltage = hasMetrics && metrics.has_voltage() ? Value<double>(double(metrics.voltage()))
                                                      : Value<double>::null();
    row.onRadio = true;
    _upsertNode(c, row);

    _applyKey(c, qint64(info.num()), QByteArray::fromStdString(user.public_key()));
    if (positionUsed && position.time() != 0)
        _rememberGood(c, frame, qint64(info.num()), _time(position.time()), latitude, longitude);
}

// Refreshes the sender's row on every packet, decoded or still encrypted.
void _touchNode(SqlConnection& c, const FrameContext& frame, const MeshPacket& packet) {
    if (packet.from() == 0)
        return;
    NodesCompanion row;
    row.num = qint64(packet.from());
    row.lastHeard = _time(_rxTime(packet, frame.now));
    row.snr = _nonZero(packet.rx_snr());
    row.rssi = _nonZero(qint64(packet.rx_rssi()));
    row.viaMqtt = packet.via_mqtt();
    row.onRadio = true;
    _upsertNode(c, row);
}

// ---- Texts and routing answers -------------------------------------------------------------

QString _channelName(SqlConnection& c, qint64 index) {
    const std::optional<MeshChannel> channel =
        ChannelsTable::selectOneOn(c, SqlExpr(QStringLiteral("\"index\" = ?"), {QVariant(index)}));
    if (!channel)
        return QString();
    if (!channel->name.isEmpty())
        return channel->name;
    if (channel->role != _primaryRole)
        return QString();
    const QVariant lora = c.queryValue(QStringLiteral("SELECT \"data\" FROM \"config_blobs\" WHERE \"key\" = ?"),
                                       {QVariant(QStringLiteral("config.lora"))});
    if (!lora.isValid())
        return QStringLiteral("LongFast");
    return modemPresetName(fromBuffer<Config>(lora.toByteArray()).lora());
}

void _insertText(SqlConnection& c, const FrameContext& frame, const MeshPacket& packet, const QString& text) {
    const Data& data = packet.decoded();
    const QString key =
        packet.to() == broadcastNodeNum ? channelKey(_channelName(c, qint64(packet.channel()))) : QString();

    MessagesCompanion row = MessagesCompanion::insert(qint64(packet.id()), qint64(packet.from()),
                                                      qint64(packet.to()), text, _time(_rxTime(packet, frame.now)));
    row.channel = qint64(packet.channel());
    row.channelKey = key;
    row.replyId = _nonZero(qint64(data.reply_id()));
    row.emoji = qint64(data.emoji());
    row.rxSnr = _nonZero(packet.rx_snr());
    row.rxRssi = _nonZero(qint64(packet.rx_rssi()));
    row.hopStart = _nonZero(qint64(packet.hop_start()));
    row.hopLimit = qint64(packet.hop_limit());
    row.viaMqtt = packet.via_mqtt();
    row.pkiEncrypted = packet.pki_encrypted();
    row.xeddsaSigned = packet.xeddsa_signed();
    row.heardOnRadio = true;

    // A copy already stored (heard before, sent from here, or known from the mirror) takes
    // only this copy's signal data and becomes heard on the radio.
    MessagesCompanion update;
    update.channel = row.channel;
    update.rxSnr = row.rxSnr;
    update.rxRssi = row.rxRssi;
    update.hopStart = row.hopStart;
    update.hopLimit = row.hopLimit;
    update.viaMqtt = row.viaMqtt;
    update.xeddsaSigned = row.xeddsaSigned;
    update.heardOnRadio = true;
    MessagesTable::upsertOn(c, row, MessagesTable::packetKey(), update);

    if (packet.xeddsa_signed()) {
        NodesCompanion node;
        node.hasXeddsaSigned = true;
        NodesTable::updateOn(c, node, _byNum(qint64(packet.from())));
    }
}

void _onRouting(SqlConnection& c, quint32 requestId, const Routing& routing) {
    const bool acked = routing.variant_case() != Routing::kErrorReason || routing.error_reason() == Routing_Error_NONE;
    MessagesCompanion update;
    update.ackState = acked ? AckState::acked : AckState::failed;
    update.ackError = acked ? Value<qint64>::null() : Value<qint64>(qint64(routing.error_reason()));
    MessagesTable::updateOn(c, update,
                            SqlExpr(QStringLiteral("\"packet_id\" = ? AND \"is_outgoing\" = 1"),
                                    {QVariant(qint64(requestId))}));
}

// ---- Positions, users, telemetry, traceroutes, neighbours ----------------------------------

void _onPosition(SqlConnection& c, const FrameContext& frame, qint64 sender, const Position& position, quint32 packetTime) {
    if (position.latitude_i() == 0 && position.longitude_i() == 0)
        return;
    const QDateTime at = _time(position.time() != 0 ? position.time() : packetTime);
    const double latitude = position.latitude_i() / 1e7;
    const double longitude = position.longitude_i() / 1e7;
    const Value<qint64> altitude =
        position.has_altitude() ? Value<qint64>(qint64(position.altitude())) : Value<qint64>::null();

    PositionsCompanion row = PositionsCompanion::insert(sender, at, latitude, longitude);
    row.altitude = altitude;
    PositionsTable::insertOn(c, row);

    NodesCompanion node;
    node.latitude = latitude;
    node.longitude = longitude;
    node.altitude = altitude;
    NodesTable::updateOn(c, node, _byNum(sender));

    _rememberGood(c, frame, sender, at, latitude, longitude);
}

void _upsertUser(SqlConnection& c, qint64 sender, const User& user, quint32 packetTime) {
    NodesCompanion row;
    row.num = sender;
    row.userId = QString::fromStdString(user.id());
    row.longName = QString::fromStdString(user.long_name());
    row.shortName = QString::fromStdString(user.short_name());
    row.hwModel = qint64(user.hw_model());
    row.role = qint64(user.role());
    row.isUnmessagable = user.is_unmessagable();
    row.lastHeard = _time(packetTime);
    row.onRadio = true;
    _upsertNode(c, row);
    _applyKey(c, sender, QByteArray::fromStdString(user.public_key()));
}

void _onTelemetry(SqlConnection& c, qint64 sender, const Telemetry& telemetry, quint32 packetTime) {
    const Telemetry_Variant kind = variant(telemetry);
    if (kind == Telemetry_Variant::notSet)
        return;
    const QDateTime at = _time(telemetry.time() != 0 ? telemetry.time() : packetTime);
    TelemetryLogTable::insertOn(c, TelemetryLogCompanion::insert(sender, at, variantName(kind), writeToBuffer(telemetry)));
    if (kind != Telemetry_Variant::deviceMetrics)
        return;
    // Only the values the report carries replace the stored ones.
    const DeviceMetrics& metrics = telemetry.device_metrics();
    NodesCompanion node;
    if (metrics.has_battery_level())
        node.batteryLevel = qint64(metrics.battery_level());
    if (metrics.has_voltage())
        node.voltage = double(metrics.voltage());
    if (metrics.has_channel_utilization())
        node.channelUtilization = double(metrics.channel_utilization());
    if (metrics.has_air_util_tx())
        node.airUtilTx = double(metrics.air_util_tx());
    if (metrics.has_uptime_seconds())
        node.uptimeSeconds = qint64(metrics.uptime_seconds());
    NodesTable::updateOn(c, node, _byNum(sender));
}

void _onTraceroute(SqlConnection& c, qint64 sender, quint32 requestId, const QByteArray& payload,
                   quint32 packetTime) {
    // Stored as received, but only once it reads as a route: the history screens decode it.
    fromBuffer<RouteDiscovery>(payload);
    TraceroutesCompanion update;
    update.data = payload;
    update.answered = true;
    const int changed = TraceroutesTable::updateOn(
        c, update,
        SqlExpr(QStringLiteral("\"request_id\" = ? AND \"target_num\" = ?"), {QVariant(qint64(requestId)), QVariant(sender)}));
    if (changed == 0)
        TraceroutesTable::insertOn(c, TraceroutesCompanion::insert(qint64(requestId), sender, _time(packetTime), payload));
}

void _onNeighbors(SqlConnection& c, const NeighborInfo& info, quint32 packetTime) {
    const qint64 nodeNum = qint64(info.node_id());
    const QDateTime at = _time(packetTime);
    QList<NeighborsCompanion> rows;
    rows.reserve(info.neighbors_size());
    for (const Neighbor& neighbor : info.neighbors()) {
        NeighborsCompanion row;
        row.nodeNum = nodeNum;
        row.neighborNum = qint64(neighbor.node_id());
        row.snr = double(neighbor.snr());
        row.time = at;
        rows.append(row);
    }
    NeighborsTable::replaceReportOn(c, nodeNum, rows);
}

// The database part of a packet: the sender's row, then the port's handler. An admin answer is
// handed back for the steps that run on the caller's thread.
std::optional<AdminAnswer> _packetOn(SqlConnection& c, const FrameContext& frame, const MeshPacket& packet) {
    _touchNode(c, frame, packet);
    if (packet.payload_variant_case() != MeshPacket::kDecoded)
        return std::nullopt;

    const Data& data = packet.decoded();
    const QByteArray payload = QByteArray::fromStdString(data.payload());
    const qint64 sender = qint64(packet.from());
    const quint32 packetTime = _rxTime(packet, frame.now);
    switch (data.portnum()) {
    case TEXT_MESSAGE_APP:
        _insertText(c, frame, packet, QString::fromUtf8(payload));
        break;
    case ROUTING_APP:
        if (data.request_id() != 0)
            _onRouting(c, data.request_id(), fromBuffer<Routing>(payload));
        break;
    case POSITION_APP:
        _onPosition(c, frame, sender, fromBuffer<Position>(payload), packetTime);
        break;
    case NODEINFO_APP:
        _upsertUser(c, sender, fromBuffer<User>(payload), packetTime);
        break;
    case ADMIN_APP:
        return AdminAnswer{fromBuffer<AdminMessage>(payload), packet.from(), packet.to(), _ownNodeNum(c)};
    case TELEMETRY_APP:
        _onTelemetry(c, sender, fromBuffer<Telemetry>(payload), packetTime);
        break;
    case TRACEROUTE_APP:
        if (data.request_id() != 0)
            _onTraceroute(c, sender, data.request_id(), payload, packetTime);
        break;
    case NEIGHBORINFO_APP:
        _onNeighbors(c, fromBuffer<NeighborInfo>(payload), packetTime);
        break;
    default:
        break;
    }
    return std::nullopt;
}

// ---- Steps on the caller's thread ----------------------------------------------------------

QFuture<void> _saveConfig(AppDatabase& db, const QString& key, const QByteArray& bytes, const QDateTime& now) {
    return db.configBlobs().upsert(ConfigBlobsCompanion::insert(key, bytes, now)).then([](qint64) {});
}

QFuture<void> _upsertChannel(AppDatabase& db, const Channel& channel) {
    return db.upsertChannel(channel);
}

QFuture<void> _fillFirstHeard(AppDatabase& db) {
    return db.fillFirstHeard().then([](int) {});
}

// Admin answers are the own radio's configuration: taken only when they come from the own node
// and are addressed to it. Anything else could overwrite channels, keys or the MQTT settings.
QFuture<void> _onAdmin(AppDatabase& db, Journal* journal, const AdminAnswer& answer, const QDateTime& now) {
    const AdminMessage_PayloadVariant kind = payloadVariant(answer.message);
    const bool fromOwn = answer.ownNum && qint64(answer.from) == *answer.ownNum && qint64(answer.to) == *answer.ownNum;
    if (!fromOwn) {
        if (journal)
            journal->add(JournalKind::app, QStringLiteral("Ответ администрирования %1 от %2 для %3 пропущен: не от своей ноды")
                                               .arg(variantName(kind), nodeIdString(answer.from), nodeIdString(answer.to)));
        return readyfuture::done();
    }
    const AdminMessage& message = answer.message;
    switch (kind) {
    case AdminMessage_PayloadVariant::getChannelResponse:
        return _upsertChannel(db, message.get_channel_response());
    case AdminMessage_PayloadVariant::getConfigResponse:
        return _saveConfig(db, PacketRouter::sectionKey(message.get_config_response()),
                           writeToBuffer(message.get_config_response()), now);
    case AdminMessage_PayloadVariant::getModuleConfigResponse:
        return _saveConfig(db, PacketRouter::sectionKey(message.get_module_config_response()),
                           writeToBuffer(message.get_module_config_response()), now);
    case AdminMessage_PayloadVariant::getCannedMessageModuleMessagesResponse:
        return _saveConfig(db, PacketRouter::cannedMessagesKey(),
                           QByteArray::fromStdString(message.get_canned_message_module_messages_response()), now);
    case AdminMessage_PayloadVariant::getRingtoneResponse:
        return _saveConfig(db, PacketRouter::ringtoneKey(), QByteArray::fromStdString(message.get_ringtone_response()),
                           now);
    default:
        return readyfuture::done();
    }
}

}  // namespace

QString PacketRouter::sectionKey(const Config& config) {
    return QStringLiteral("config.") + variantName(payloadVariant(config));
}

QString PacketRouter::sectionKey(const ModuleConfig& config) {
    return QStringLiteral("module.") + variantName(payloadVariant(config));
}

PacketRouter::PacketRouter(AppDatabase& db, Journal* journal, Clock clock)
    : _db(db), _journal(journal), _clock(std::move(clock)) {}

QFuture<void> PacketRouter::handle(const FromRadio& frame) {
    const QDateTime now = _clock ? _clock() : QDateTime::currentDateTime();
    switch (payloadVariant(frame)) {
    case FromRadio_PayloadVariant::packet:
        return _onPacket(frame.packet(), now);
    case FromRadio_PayloadVariant::myInfo:
        return _db.run([info = frame.my_info()](SqlConnection& c) {
            _keepingDone(c, [&](SqlConnection& t) { _ownNodeRecord(t, info); });
        });
    case FromRadio_PayloadVariant::nodeInfo: {
        const FrameContext context{now, _db.appDb()};
        return _db.run([context, info = frame.node_info()](SqlConnection& c) {
            _keepingDone(c, [&](SqlConnection& t) {
                _upsertNodeInfo(t, context, info);
                NodeQueries::fillFirstHeardOn(t);
            });
        });
    }
    case FromRadio_PayloadVariant::config:
        return _saveConfig(_db, sectionKey(frame.config()), writeToBuffer(frame.config()), now);
    case FromRadio_PayloadVariant::moduleConfig:
        return _saveConfig(_db, sectionKey(frame.module_config()), writeToBuffer(frame.module_config()), now);
    case FromRadio_PayloadVariant::channel:
        return _upsertChannel(_db, frame.channel());
    case FromRadio_PayloadVariant::metadata:
        return _db.run([metadata = frame.metadata()](SqlConnection& c) {
            _keepingDone(c, [&](SqlConnection& t) { _deviceMetadata(t, metadata); });
        });
    default:
        // Log records, queue reports, completion ids and the rest are the session's business.
        return readyfuture::done();
    }
}

QFuture<void> PacketRouter::_onPacket(const MeshPacket& packet, const QDateTime& now) {
    AppDatabase* db = &_db;
    QPointer<Journal> journal = _journal;
    const FrameContext context{now, _db.appDb()};
    return _db
        .run([context, packet](SqlConnection& c) {
            return _keepingDone(c, [&](SqlConnection& t) {
                std::optional<AdminAnswer> admin = _packetOn(t, context, packet);
                if (!admin)
                    NodeQueries::fillFirstHeardOn(t);
                return admin;
            });
        })
        .then(db,
              [db, journal, now](const std::optional<AdminAnswer>& admin) {
                  // An admin answer is settled here; the first-heard fill follows it.
                  if (!admin)
                      return readyfuture::done();
                  return _onAdmin(*db, journal.data(), *admin, now)
                      .then(db, [db] { return _fillFirstHeard(*db); })
                      .unwrap();
              })
        .unwrap();
}
