#include "mirror/mirror_ingest.h"

#include "config/trim_to_bytes.h"
#include "mirror/mirror_limits.h"
#include "store/app_database.h"
#include "store/queries/node_queries.h"
#include "store/sql/sql_connection.h"

#include <QPromise>

#include <QVariant>
#include <algorithm>
#include <exception>
#include <functional>

namespace {

// A value or SQL NULL.
template <class T>
QVariant orNull(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Fill rule of a column: a missing mirror value leaves it; a node heard on the radio keeps a
// filled value; otherwise the mirror value is written. `filled` is the SQL test of the stored
// value.
QString fill(const QString& column, int param, const QString& filled) {
    return QStringLiteral("\"%1\" = CASE WHEN ?%2 IS NULL OR (nodes.on_radio AND %3) THEN nodes.\"%1\" ELSE ?%2 END")
        .arg(column)
        .arg(param)
        .arg(filled);
}

QString filledText(const QString& column) {
    return QStringLiteral("nodes.\"%1\" IS NOT NULL AND nodes.\"%1\" <> ''").arg(column);
}

QString filledValue(const QString& column) { return QStringLiteral("nodes.\"%1\" IS NOT NULL").arg(column); }

const QString& nodeUpsertSql() {
    static const QString sql = [] {
        const QStringList updates{
            fill(QStringLiteral("user_id"), 2, filledText(QStringLiteral("user_id"))),
            fill(QStringLiteral("long_name"), 3, filledText(QStringLiteral("long_name"))),
            fill(QStringLiteral("short_name"), 4, filledText(QStringLiteral("short_name"))),
            fill(QStringLiteral("hw_model"), 5, QStringLiteral("nodes.hw_model <> 0")),
            fill(QStringLiteral("snr"), 6, filledValue(QStringLiteral("snr"))),
            fill(QStringLiteral("battery_level"), 7, filledValue(QStringLiteral("battery_level"))),
            fill(QStringLiteral("modem_preset"), 8, filledText(QStringLiteral("modem_preset"))),
            QStringLiteral("public_key = CASE WHEN ?9 IS NOT NULL AND (nodes.public_key IS NULL OR "
                           "length(nodes.public_key) = 0) THEN ?9 ELSE nodes.public_key END"),
            QStringLiteral("firmware_version = COALESCE(?10, nodes.firmware_version)"),
            QStringLiteral("last_heard = CASE WHEN ?11 IS NOT NULL AND (nodes.last_heard IS NULL OR "
                           "julianday(nodes.last_heard) IS NULL OR julianday(nodes.last_heard) < julianday(?11)) "
                           "THEN ?11 ELSE nodes.last_heard END"),
            QStringLiteral("mirror_lat = CASE WHEN ?12 THEN ?13 ELSE nodes.mirror_lat END"),
            QStringLiteral("mirror_lon = CASE WHEN ?12 THEN ?14 ELSE nodes.mirror_lon END"),
            QStringLiteral("mirror_corrected = CASE WHEN ?12 THEN ?15 ELSE nodes.mirror_corrected END"),
            QStringLiteral("mirror_position_at = CASE WHEN ?12 THEN ?16 ELSE nodes.mirror_position_at END"),
            QStringLiteral("mirror_good_lat = ?17"),
            QStringLiteral("mirror_good_lon = ?18"),
            QStringLiteral("mirror_good_at = ?19"),
            QStringLiteral("on_mirror = 1"),
        };
        return QStringLiteral(
                   "INSERT INTO nodes (num, user_id, long_name, short_name, hw_model, snr, battery_level, "
                   "modem_preset, public_key, firmware_version, last_heard, mirror_lat, mirror_lon, "
                   "mirror_corrected, mirror_position_at, mirror_good_lat, mirror_good_lon, mirror_good_at, "
                   "on_mirror) VALUES (?1, COALESCE(?2, ''), COALESCE(?3, ''), COALESCE(?4, ''), "
                   "COALESCE(?5, 0), ?6, ?7, ?8, ?9, ?10, ?11, CASE WHEN ?12 THEN ?13 END, "
                   "CASE WHEN ?12 THEN ?14 END, CASE WHEN ?12 THEN ?15 ELSE 0 END, CASE WHEN ?12 THEN ?16 END, "
                   "?17, ?18, ?19, 1) ON CONFLICT (num) DO UPDATE SET ") +
               updates.join(QStringLiteral(", "));
    }();
    return sql;
}

const QString& senderUpsertSql() {
    static const QString sql = QStringLiteral(
        "INSERT INTO nodes (num, user_id, long_name, short_name, on_mirror) VALUES (?1, ?2, ?3, ?4, 1) "
        "ON CONFLICT (num) DO UPDATE SET "
        "long_name = CASE WHEN nodes.long_name = '' THEN ?3 ELSE nodes.long_name END, "
        "short_name = CASE WHEN nodes.short_name = '' THEN ?4 ELSE nodes.short_name END, "
        "on_mirror = 1");
    return sql;
}

const QString& messageUpsertSql() {
    static const QString sql = QStringLiteral(
        "INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, reply_id, rx_snr, rx_rssi, "
        "rx_time, emoji, heard_on_mirror, mirror_id, relay_count, is_bot) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12, ?13) "
        "ON CONFLICT (packet_id, from_num) DO UPDATE SET "
        "rx_time = CASE WHEN ?14 OR messages.heard_on_radio OR messages.is_outgoing THEN messages.rx_time "
        "ELSE ?9 END, "
        "emoji = MAX(messages.emoji, ?10), "
        "heard_on_mirror = 1, "
        "mirror_id = ?11, "
        "relay_count = CASE WHEN ?14 THEN MAX(messages.relay_count, ?12) ELSE ?12 END, "
        "is_bot = ?13");
    return sql;
}

// A mirror id is unique among the messages. A stored row that holds the id of a different
// message (a mirror that renumbered, or another mirror) gives it up, so the new row can take it.
const QString& releaseMirrorIdSql() {
    static const QString sql = QStringLiteral(
        "UPDATE messages SET mirror_id = NULL WHERE mirror_id = ?1 AND NOT (packet_id = ?2 AND from_num = ?3)");
    return sql;
}

QFuture<void> readyIngestStep() {
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

// Runs the writes of one call with a single commit. A statement that fails ends the call with its
// failure, and what was written before it is committed all the same: the outcome is that of
// statements committed one by one, without a commit (and its wait for the disk) per row.
void writeUpTo(SqlConnection& connection, const std::function<void(SqlConnection&)>& writes) {
    std::exception_ptr failure;
    connection.transaction([&](SqlConnection& t) {
        try {
            writes(t);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

// The nodes that only the mirror knows, counted once per call: past the limit a mirror updates
// the nodes it knows but adds none, so no answer, however many ids it invents, grows the node
// table beyond what a real mesh holds.
class MirrorNodeCount {
public:
    MirrorNodeCount(SqlConnection& connection, int most) : _c(connection), _most(most) {
        _count =
            _c.queryValue(QStringLiteral("SELECT count(*) FROM nodes WHERE on_mirror AND NOT on_radio")).toLongLong();
    }
    // Whether the node may be written: it is stored already, or there is room for one more.
    bool mayWrite(quint32 num) {
        if (_c.queryValue(QStringLiteral("SELECT 1 FROM nodes WHERE num = ?"), {qint64(num)}).isValid()) return true;
        if (_count >= _most) return false;
        ++_count;
        return true;
    }

private:
    SqlConnection& _c;
    qint64 _most;
    qint64 _count = 0;
};

// The messages only the mirror brought (not heard on the radio, not sent from here), counted
// once per call: past the bound the oldest of them go, so that no feed, however many messages it
// invents, grows the message table without end.
const QString& mirrorOnlyMessages() {
    static const QString where = QStringLiteral("heard_on_mirror = 1 AND heard_on_radio = 0 AND is_outgoing = 0");
    return where;
}

void trimMirrorMessages(SqlConnection& connection, qint64 most) {
    const qint64 count =
        connection.queryValue(QStringLiteral("SELECT count(*) FROM messages WHERE ") + mirrorOnlyMessages())
            .toLongLong();
    if (count <= most) return;
    connection.exec(QStringLiteral("DELETE FROM messages WHERE id IN (SELECT id FROM messages WHERE ") +
                        mirrorOnlyMessages() + QStringLiteral(" ORDER BY julianday(rx_time), id LIMIT ?)"),
                    {count - most});
}

struct MessageWrite {
    QVariantList message;
    QVariantList release;
    std::optional<QVariantList> sender;
};

}  // namespace

MirrorIngest::MirrorIngest(AppDatabase& db, QObject* parent) : MirrorIngest(db, Options(), parent) {}

MirrorIngest::MirrorIngest(AppDatabase& db, Options options, QObject* parent)
    : QObject(parent), _db(db), _options(std::move(options)) {}

QDateTime MirrorIngest::_now() const { return _options.now ? _options.now() : QDateTime::currentDateTime(); }

std::optional<quint32> MirrorIngest::nodeNumber(const QString& nodeId) {
    QStringView digits(nodeId);
    if (digits.startsWith(u'!')) digits = digits.mid(1);
    if (digits.size() != 8) return std::nullopt;
    quint32 number = 0;
    for (QChar c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        if (d < 0) return std::nullopt;
        number = number * 16 + quint32(d);
    }
    return number;
}

QFuture<void> MirrorIngest::nodes(const QList<MirrorNode>& nodes) {
    struct Row {
        quint32 num;
        QVariantList params;
    };
    // A time after now (a server whose clock runs ahead, or a forged "9999-12-31") would show the
    // node as heard just now for ever: past a small allowance for the server's clock it is now.
    const QDateTime latest = _now().addSecs(clockAllowanceSecs);
    const auto notAfterNow = [&latest](const std::optional<QDateTime>& time) {
        return time && *time > latest ? std::optional<QDateTime>(latest) : time;
    };
    QList<Row> rows;
    for (const MirrorNode& node : nodes) {
        const std::optional<quint32> num = nodeNumber(node.nodeId);
        if (!num) continue;
        const bool position = node.lastLat && node.lastLon;
        const bool goodPoint = node.lastGoodLat && node.lastGoodLon && node.lastGoodAt;
        const std::optional<QByteArray> key = _options.acceptKeys ? node.publicKeyBytes() : std::nullopt;
        QVariantList params{
            qint64(*num),
            node.nodeId,
            orNull(node.longName),
            orNull(node.shortName),
            orNull(node.hwModel),
            orNull(node.lastSnr),
            orNull(node.batteryLevel),
            orNull(node.modemPreset),
            orNull(key),
            orNull(node.firmwareVersion),  // cleared below for the own node
            orNull(notAfterNow(node.lastSeenAt)),
            position,
            position ? orNull(node.lastLat) : QVariant(),
            position ? orNull(node.lastLon) : QVariant(),
            node.positionCorrected,
            position ? orNull(notAfterNow(node.positionAt)) : QVariant(),
            goodPoint ? orNull(node.lastGoodLat) : QVariant(),
            goodPoint ? orNull(node.lastGoodLon) : QVariant(),
            goodPoint ? orNull(notAfterNow(node.lastGoodAt)) : QVariant(),
        };
        rows.append({*num, std::move(params)});
    }
    const int mostNodes = _options.mirrorNodes;
    return _db.run([rows, mostNodes](SqlConnection& c) {
        const QVariant own = c.queryValue(QStringLiteral("SELECT my_node_num FROM my_node ORDER BY id LIMIT 1"));
        writeUpTo(c, [&](SqlConnection& t) {
            MirrorNodeCount count(t, mostNodes);
            for (const Row& row : rows) {
                if (!count.mayWrite(row.num)) continue;
                QVariantList params = row.params;
                // The own node's firmware comes from the radio only.
                if (own.isValid() && own.toLongLong() == qint64(row.num)) params[9] = QVariant();
                t.exec(nodeUpsertSql(), params);
            }
            NodeQueries::fillFirstHeardOn(t);
        });
    });
}

QFuture<void> MirrorIngest::messages(const QList<MirrorMessage>& messages, bool live) {
    return _db.hiddenChannels()
        .then(this,
              [this, messages, live](const QSet<QString>& hidden) {
                  QList<MessageWrite> writes;
                  for (const MirrorMessage& m : messages) {
                      if (!m.text || m.text->isEmpty() || !m.channel) continue;
                      const std::optional<quint32> from = nodeNumber(m.fromId);
                      if (!from) continue;
                      // Lower case can take more bytes than the text it comes from ("İ" gives
                      // "i̇"): the key is cut to the radio's channel limit after it.
                      const QString channelKey = trimToBytes(m.channel->toLower(), mirrorlimits::channelBytes);
                      if (hidden.contains(channelKey)) continue;
                      // A message counts the relaying nodes that have a node id, each once.
                      QSet<QString>& relays = _relaysOf(m.id).named;
                      for (const MirrorRelay& relay : m.relays) {
                          if (relays.size() >= mirrorlimits::relaysPerMessage) break;
                          if (relay.nodeId) relays.insert(*relay.nodeId);
                      }
                      const std::optional<quint32> to = m.toId ? nodeNumber(*m.toId) : std::nullopt;
                      const qint64 packetId = m.packetId ? *m.packetId : -m.id;
                      QDateTime rxTime;
                      if (live)
                          rxTime = _now();
                      else
                          rxTime = m.receivedAt ? *m.receivedAt : m.sentAt ? *m.sentAt : _now();
                      MessageWrite write;
                      write.message = QVariantList{
                          packetId,
                          qint64(*from),
                          qint64(to.value_or(broadcastNum)),
                          channelKey,
                          *m.text,
                          orNull(m.replyToPacketId),
                          orNull(m.snr),
                          orNull(m.rssi),
                          rxTime,
                          m.emoji.value_or(0),
                          m.id,
                          qint64(relays.size()),
                          m.isBot,
                          live,
                      };
                      write.release = QVariantList{m.id, packetId, qint64(*from)};
                      if (m.shortName || m.longName)
                          write.sender = QVariantList{qint64(*from), m.fromId, m.longName.value_or(QString()),
                                                      m.shortName.value_or(QString())};
                      writes.append(std::move(write));
                  }
                  if (writes.isEmpty()) return readyIngestStep();
                  const int mostNodes = _options.mirrorNodes;
                  const int mostMessages = _options.mirrorMessages;
                  return _db.run([writes, mostNodes, mostMessages](SqlConnection& c) {
                      writeUpTo(c, [&](SqlConnection& t) {
                          MirrorNodeCount count(t, mostNodes);
                          for (const MessageWrite& write : writes) {
                              t.exec(releaseMirrorIdSql(), write.release);
                              t.exec(messageUpsertSql(), write.message);
                              if (write.sender && count.mayWrite(quint32(write.sender->first().toLongLong())))
                                  t.exec(senderUpsertSql(), *write.sender);
                          }
                          trimMirrorMessages(t, std::max(0, mostMessages));
                      });
                  });
              })
        .unwrap();
}

QFuture<void> MirrorIngest::relay(qint64 messageId, const MirrorRelay& relay) {
    Relays& relays = _relaysOf(messageId);
    if (relays.named.size() + relays.unnamed >= mirrorlimits::relaysPerMessage) return readyIngestStep();
    if (relay.nodeId) {
        if (relays.named.contains(*relay.nodeId)) return readyIngestStep();
        relays.named.insert(*relay.nodeId);
    } else {
        // The mirror could not name the relaying node: every such report counts.
        ++relays.unnamed;
    }
    return _db.run([messageId](SqlConnection& c) {
        c.exec(QStringLiteral("UPDATE messages SET relay_count = relay_count + 1 WHERE mirror_id = ?"), {messageId});
        c.notifyTablesChanged({QStringLiteral("messages")});
    });
}

QFuture<std::optional<qint64>> MirrorIngest::newestMirrorId() {
    return _db.run([](SqlConnection& c) -> std::optional<qint64> {
        const QVariant newest = c.queryValue(QStringLiteral("SELECT MAX(mirror_id) FROM messages"));
        if (newest.isNull()) return std::nullopt;
        return newest.toLongLong();
    });
}

MirrorIngest::Relays& MirrorIngest::_relaysOf(qint64 messageId) {
    auto found = _relayIds.find(messageId);
    if (found != _relayIds.end()) return *found;
    while (!_relayOrder.isEmpty() && _relayOrder.size() >= std::max(1, _options.relayMessages))
        _relayIds.remove(_relayOrder.dequeue());
    _relayOrder.enqueue(messageId);
    return _relayIds[messageId];
}
