#pragma once

#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"
#include "core/radio/radio_clock.h"
#include "store/tables/message.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class RadioSession;

// The one path by which the user's texts reach the mesh. A send stores the outgoing message as
// pending, hands its packet to the radio and stores the outcome in the same row when the
// radio link reports it (which can take the send queue's waits: up to 5 seconds for the
// radio's queue report and 300 seconds for the acknowledgement). Several sends may be
// outstanding at once; each has its own row and packet id.
//
// A send that has started belongs to the node database it was started on, not to the sender:
// it still stores its outcome when the sender is gone, as long as that database handle is
// open. When the handle is gone first, the row stays pending until `expireStale` settles it
// the next time the database is opened.
//
// The packet router writes the acknowledgement state of the same rows when it sees the
// routing answer; both write the same state for the same answer, and only the sender writes
// the acknowledgement proof.
class MessageSender {
public:
    // Hands a packet to the radio link; completes with its outcome and never fails.
    using SendFunction = std::function<QFuture<DeliveryResult>(const durazodaze::MeshPacket&)>;
    // The own node number while the radio is ready, nothing otherwise.
    using OwnNumber = std::function<std::optional<quint32>()>;
    // A fresh packet id, 1 … 2147483647.
    using NextId = std::function<quint32()>;

    // How long an acknowledgement is waited for; a row pending for longer than this is stale.
    static constexpr std::chrono::seconds acknowledgementWindow{300};

    // Sends through the given functions and stores on `db`. Without a clock the system's is
    // used (it gives the time of outgoing rows).
    MessageSender(AppDatabase& db, SendFunction send, OwnNumber ownNum, NextId nextId,
                  std::shared_ptr<RadioClock> clock = nullptr);
    // Sends through the radio session: its packet sender, its own node number while it is
    // ready and its send queue's packet ids. The session must outlive every send.
    MessageSender(AppDatabase& db, RadioSession& session, std::shared_ptr<RadioClock> clock = nullptr);

    // A channel message (the destination is the broadcast address) on the channel index, filed
    // under the channel key. Completes when the outcome is stored. Fails, storing nothing,
    // with a MessageSendError: no ready radio ("нет соединения с нодой"), a text over 200 UTF-8
    // bytes ("длиннее 200 байт"); a store error is passed on (the row then stays pending when
    // it was already written).
    [[nodiscard]] QFuture<void> sendToChannel(quint32 channelIndex, const QString& channelKey, const QString& text,
                                              bool emoji = false, std::optional<qint64> replyId = std::nullopt);
    // A direct message on channel index 0, encrypted to the node's public key. Fails like
    // sendToChannel, and with "нет публичного ключа ноды — дождитесь её NodeInfo" or
    // "нода не принимает личные сообщения" when the node cannot take it (see directBlock).
    [[nodiscard]] QFuture<void> sendDirect(quint32 nodeNum, const QString& text, bool emoji = false,
                                           std::optional<qint64> replyId = std::nullopt);

    // Sends a failed, timed-out or not-sent outgoing message again under a new packet id and
    // time, as pending with no error or proof; text, destination, channel, reply id and
    // reaction flag stay. Any other row (incoming, without a channel index, pending or
    // delivered) is left alone and the call completes at once. A direct message whose node
    // cannot take it fails as in sendDirect, with the row unchanged. Completes when the new
    // outcome is stored.
    [[nodiscard]] QFuture<void> retry(const Message& row);

    // Settles what an earlier run, or a node-database switch, left in flight: every outgoing
    // row still pending whose time lies more than `window` before `now` becomes timeout (no
    // error, no proof). Meant for when a node database is opened. Gives the number of rows.
    [[nodiscard]] static QFuture<int> expireStale(AppDatabase& db, const QDateTime& now,
                                                  std::chrono::seconds window = acknowledgementWindow);

private:
    struct LinkTargets;
    struct Outgoing;

    using Done = std::shared_ptr<QPromise<void>>;

    [[nodiscard]] QFuture<void> _new(quint32 to, quint32 channel, const QString& channelKey, const QString& text,
                                     bool emoji, std::optional<qint64> replyId);
    // The public key of the node, handed to `next`; a node that cannot take direct messages
    // ends `done` with the reason instead.
    static void _publicKey(const std::shared_ptr<const LinkTargets>& links, quint32 nodeNum, const Done& done,
                           std::function<void(const QByteArray&)> next);
    // Sends the packet of an outgoing row and stores its outcome; then ends `done`.
    static void _transmit(const std::shared_ptr<const LinkTargets>& links, const Outgoing& outgoing, const Done& done);

    std::shared_ptr<const LinkTargets> _links;
};
