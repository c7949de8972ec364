#pragma once

#include "mirror/mirror_limits.h"
#include "mirror/mirror_message.h"
#include "mirror/mirror_node.h"
#include "mirror/mirror_relay.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;

// Merges what the mirror service reports into one node database: nodes into "nodes", chat
// messages into "messages", relay reports into the messages' relay counts. Radio data wins: a
// node the radio has heard only gets its gaps filled, and a message the radio stored keeps its
// text, channel and time. Mirrored rows are marked (on_mirror, heard_on_mirror).
//
// Every node is written by one statement that decides each column against the stored row, so
// ingests running side by side (the full node load and the feed's events) never put an older
// value over a newer one. A database failure ends the call, and the rows written before it stay
// (the rows of one call share one commit, so a long node list does not wait for the disk once per
// node).
class MirrorIngest : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Whether a node's public key from the mirror may fill a node without a stored key. Only a
        // mirror reached over https is trusted with keys: a key planted over plain http would make
        // the key the radio later announces look like a changed key.
        bool acceptKeys = false;
        // The current time (the receive time of live messages); the system's when empty.
        std::function<QDateTime()> now;
        // How many mirrored messages have their relaying nodes remembered; past it the message
        // heard of longest ago is forgotten (a relay report for it then counts again).
        int relayMessages = 4096;
        // Nodes known only from the mirror that the node database may hold; past it no new node
        // is added (known ones are still updated).
        int mirrorNodes = mirrorlimits::nodes;
        // Messages known only from the mirror that the node database may hold; past it the
        // oldest of them (by their time) go. A message heard on the radio or sent from here is
        // never removed by this.
        int mirrorMessages = mirrorlimits::messages;
    };

    explicit MirrorIngest(AppDatabase& db, QObject* parent = nullptr);
    MirrorIngest(AppDatabase& db, Options options, QObject* parent = nullptr);

    AppDatabase& database() const { return _db; }

    // One upsert per node, in list order; then every heard node without a first-heard time gets
    // its last-heard time. Nodes whose id is no node id are skipped.
    [[nodiscard]] QFuture<void> nodes(const QList<MirrorNode>& nodes);
    // One upsert per message on (packet_id, from_num), in list order, and the sender's names;
    // its relay count is the number of relaying nodes with a node id remembered for it;
    // then the messages known only from the mirror are cut to their bound, the oldest first.
    // Messages without text or channel, from no node id, or of a hidden channel are skipped.
    // `live`: a message arriving now (its receive time is now; a stored time stays).
    [[nodiscard]] QFuture<void> messages(const QList<MirrorMessage>& messages, bool live = false);
    // One more relaying node for the mirrored message: a node counts once per message (while
    // this object remembers the message); a report without node id counts each time. At most
    // mirrorlimits::relaysPerMessage reports count for one message.
    [[nodiscard]] QFuture<void> relay(qint64 messageId, const MirrorRelay& relay);

    // The highest mirror message id stored in the database, or none when it holds no mirrored
    // message.
    [[nodiscard]] QFuture<std::optional<qint64>> newestMirrorId();

    // The node number of a node id text: one leading "!" dropped, then exactly 8 hexadecimal
    // digits. None otherwise.
    static std::optional<quint32> nodeNumber(const QString& nodeId);

    // How far a node's time may lie after now (the server's clock may run a little ahead); a
    // later time is taken as now plus this.
    static constexpr qint64 clockAllowanceSecs = 60;

    // The broadcast address, the destination of channel messages.
    static constexpr quint32 broadcastNum = 0xFFFFFFFFu;

private:
    QDateTime _now() const;

    AppDatabase& _db;
    Options _options;
    // What was counted of a message's relays: the node ids, and the reports without one.
    struct Relays {
        QSet<QString> named;
        int unnamed = 0;
    };
    // The relays of a message, remembered (the oldest message forgotten first).
    Relays& _relaysOf(qint64 messageId);

    // Relays seen so far, by mirror message id, and the ids in the order first seen.
    QHash<qint64, Relays> _relayIds;
    QQueue<qint64> _relayOrder;
};
