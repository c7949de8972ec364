/*
 * Examines newly stored messages in id order and hands each resulting alert to the callback. A
 * write to the table wakes _drain, which starts a chain: _nextPage reads a page, _checkNext takes
 * its rows one at a time, _check gathers the facts and decides, and _stop ends the chain on an
 * empty page or a failing read. _lastSeenId carries the position across pages and drains, and
 * _draining keeps two chains from running at once. The position has to be set before the
 * subscription exists, which is why start subscribes only after its first read.
 */
#include "notify/alert_watcher.h"

#include "core/async/future_outcome.h"
#include "core/proto/messages.h"
#include "core/proto/node_id.h"
#include "notify/message_alerts.h"
#include "store/app_database.h"
#include "store/sql/error_text.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/channels_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"

#include <QVariant>

namespace {

const QString _maxIdSql = QStringLiteral("SELECT MAX(id) AS m FROM messages");

// What the database knows around one message.
struct RowFacts {
    std::optional<Node> own;
    std::optional<Node> sender;
    // The stored message whose packet id equals the row's reply id.
    std::optional<Message> parent;
    // Stays empty for a direct message, which belongs to no channel.
    std::optional<MeshChannel> channel;
};

RowFacts _readFacts(SqlConnection& connection, const Message& row, quint32 ownNum, bool direct) {
    RowFacts facts;
    // One query fetches both nodes; a node without a row leaves its field empty.
    const QList<Node> nodes = NodesTable::selectOn(
        connection, SqlExpr(QStringLiteral("\"num\" IN (?, ?)"), {qlonglong(ownNum), qlonglong(row.fromNum)}));
    for (const Node& node : nodes) {
        if (node.num == qint64(ownNum)) facts.own = node;
        if (node.num == row.fromNum) facts.sender = node;
    }
    if (row.replyId) {
        // Should several rows carry the same packet id, the one with the lowest row id is taken.
        const QList<Message> parents =
            MessagesTable::selectOn(connection, SqlExpr(QStringLiteral("\"packet_id\" = ?"), {qlonglong(*row.replyId)}),
                                    QStringLiteral("\"id\""), 1);
        if (!parents.isEmpty()) facts.parent = parents.first();
    }
    if (!direct) {
        const QList<MeshChannel> channels = ChannelsTable::selectOn(connection);
        if (row.channel) {
            for (const MeshChannel& channel : channels) {
                if (channel.index == *row.channel) {
                    facts.channel = channel;
                    break;
                }
            }
        }
        // Reached when the row has no channel index or no stored channel has that index. Only the
        // channel's name is lowered here, so a channel named "Base" is found by the key "base" but
        // not by "Base".
        if (!facts.channel) {
            for (const MeshChannel& channel : channels) {
                if (!channel.name.isEmpty() && channel.name.toLower() == row.channelKey) {
                    facts.channel = channel;
                    break;
                }
            }
        }
    }
    return facts;
}

bool _channelMuted(const std::optional<MeshChannel>& channel) {
    // Absent settings, like bytes that do not parse, count as not muted, so the message can still
    // alert.
    if (!channel || !channel->settings) return false;
    durazodaze::ChannelSettings settings;
    if (!settings.ParseFromArray(channel->settings->constData(), int(channel->settings->size()))) return false;
    return settings.module_settings().is_muted();
}

QString _nodeName(const std::optional<Node>& node, qint64 num) {
    if (node && !node->longName.isEmpty()) return node->longName;
    if (node && !node->shortName.isEmpty()) return node->shortName;
    return nodeIdString(static_cast<quint32>(num));
}

}  // namespace

AlertWatcher::AlertWatcher(AppDatabase& db, OwnNum ownNum, Settings settings, ChatVisible chatVisible,
                           Filtered filtered, OnAlert onAlert, Clock clock, QObject* parent)
    : QObject(parent),
      _db(db),
      _ownNum(std::move(ownNum)),
      _settings(std::move(settings)),
      _chatVisible(std::move(chatVisible)),
      _filtered(std::move(filtered)),
      _onAlert(std::move(onAlert)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

AlertWatcher::~AlertWatcher() = default;

QFuture<void> AlertWatcher::start() {
    return _db.run([](SqlConnection& connection) { return connection.queryValue(_maxIdSql); })
        .then(this, [this](const QVariant& maxId) {
            // MAX over an empty table is NULL, which leaves the position at 0, so the first row
            // ever stored is still examined.
            _lastSeenId = maxId.isValid() ? maxId.toLongLong() : 0;
            // dispose may have run while the read was under way; subscribing now would bring the
            // watcher back to life.
            if (_disposed) return;
            // The value delivered is ignored and serves only as a wake-up. A row stored between
            // the first read and this subscription has an id above _lastSeenId, so the next drain
            // includes it.
            _live = _db.watch(
                {QStringLiteral("messages")},
                [](SqlConnection& connection) { return connection.queryValue(_maxIdSql); }, this,
                [this](const QVariant&) { _drain(); });
        });
}

void AlertWatcher::dispose() {
    _disposed = true;
    _live.reset();
}

void AlertWatcher::_drain() {
    // A wake-up during a drain needs no second chain, since the running one keeps asking for ids
    // above _lastSeenId until a page comes back empty.
    if (_draining || _disposed) return;
    _draining = true;
    _nextPage();
}

// Every step that waits for the database goes on from the event loop (onOutcome never calls back
// from inside the code that completes a future), and the rows that need no read are walked in a
// loop: however many rows arrive at once, the stack stays as deep as for one.
void AlertWatcher::_nextPage() {
    // 120 new rows come as pages of 50, 50 and 20, and a fourth, empty page ends the drain.
    onOutcome(_db.messages().select(SqlExpr(QStringLiteral("\"id\" > ?"), {qlonglong(_lastSeenId)}),
                                    QStringLiteral("\"id\" ASC"), pageSize),
              this, [this](std::optional<QList<Message>> page, const std::exception_ptr& failure) {
                  if (failure) {
                      _stop(failure);
                      return;
                  }
                  _page = std::move(*page);
                  if (_page.isEmpty()) {
                      _stop(nullptr);
                      return;
                  }
                  _checkNext();
              });
}

void AlertWatcher::_checkNext() {
    while (!_page.isEmpty()) {
        const Message row = _page.takeFirst();
        // The position moves before the row is checked, so a row whose read fails is passed over
        // instead of failing again in each later drain.
        _lastSeenId = row.id;
        // Without the own number, and for a row received too long ago, there is nothing to read.
        const std::optional<quint32> ownNum = _ownNum();
        // A row received exactly 600 s ago still passes; one millisecond more and it is skipped.
        if (!ownNum || row.rxTime.msecsTo(_clock()) > maxAgeMs) continue;
        // Whether the sender is muted is read from the stored settings for each row, so that it
        // holds from the first row on, before anything has read the settings.
        onOutcome(
            _db.getSetting(AppSettingKeys::nodeMuted(row.fromNum)), this,
            [this, row, own = *ownNum](std::optional<std::optional<QString>> muted, const std::exception_ptr& failure) {
                if (failure) {
                    _stop(failure);
                    return;
                }
                // The outer optional belongs to the outcome, the inner one is empty when nothing
                // is stored. An absent setting therefore compares unequal to "true" and means not
                // muted.
                const bool senderMuted = *muted == QStringLiteral("true");
                onOutcome(_check(row, own, senderMuted), this,
                          [this](std::optional<std::optional<MessageAlert>> alert, const std::exception_ptr& failure) {
                              if (failure) {
                                  _stop(failure);
                                  return;
                              }
                              if (*alert) _onAlert(**alert);
                              _checkNext();
                          });
            });
        // Leaves the loop while the reads are under way; the last callback calls _checkNext again.
        // Going on here would check several rows at once and could deliver their alerts out of
        // order.
        return;
    }
    _nextPage();
}

void AlertWatcher::_stop(std::exception_ptr failure) {
    _draining = false;
    // Rows still on the page are not lost: their ids lie above _lastSeenId, so the next drain
    // reads them again.
    _page.clear();
    if (failure) emit failed(errorText(failure));
}

QFuture<std::optional<MessageAlert>> AlertWatcher::_check(const Message& row, quint32 own, bool senderMuted) {
    using Result = std::optional<MessageAlert>;
    const bool direct = row.toNum == qint64(own);

    // The reads run as one database job; the decision continues in this object's context, where
    // the settings, visibility and filter callbacks are called.
    return _db.run([row, own, direct](SqlConnection& connection) { return _readFacts(connection, row, own, direct); })
        .then(this, [this, row, own, direct, senderMuted](const RowFacts& read) -> Result {
            const RowFacts* facts = &read;
            AlertContext context;
            context.ownNum = own;
            context.ownShortName = facts->own ? facts->own->shortName : QString();
            context.repliesToOwn =
                row.replyId && facts->parent && (facts->parent->isOutgoing || facts->parent->fromNum == qint64(own));
            context.senderIgnored = facts->sender && facts->sender->isIgnored;
            context.channelMuted = !direct && _channelMuted(facts->channel);
            context.senderMuted = senderMuted;

            const std::optional<AlertKind> kind = MessageAlerts::classify(row, context);
            // The switches are read for each row, so a change made during a drain applies from the
            // next decision on.
            if (!kind || !_settings().isOn(*kind)) return std::nullopt;
            // A direct message from node 305 gives "dm:305", the key form that the visibility and
            // filter callbacks expect.
            const QString chat = direct ? QStringLiteral("dm:") + QString::number(row.fromNum) : row.channelKey;
            if (_chatVisible(chat) || _filtered(chat, row.body)) return std::nullopt;

            const QString sender = _nodeName(facts->sender, row.fromNum);
            QString label;
            // The label stays empty for a direct message, which makes the heading the sender's
            // name alone.
            if (!direct)
                label = facts->channel && !facts->channel->name.isEmpty() ? facts->channel->name : row.channelKey;
            const QString parentBody = facts->parent ? facts->parent->body : QString();
            const AlertContent content = MessageAlerts::content(*kind, row, label, sender, parentBody);
            // The fields are filled by position in their declared order. Body, chat and title are
            // all strings, so swapping them would still compile.
            return MessageAlert{content.body, chat, row.id, *kind, content.title};
        });
}
