/*
 * Stores an outgoing text as a pending row, sends its packet and writes the outcome back to that
 * row, found by packet id. A new send inserts the row and a retry updates it; for a direct message
 * both look up the recipient's key first, and both end in _transmit. The steps are chained as
 * callbacks on the database handle and share one promise, ended by the step that fails or by the
 * last one. They hold the link targets, not the sender, so a send can outlive it. expireStale
 * stands apart and settles rows whose chain was cut off.
 */
#include "mesh/message_sender.h"

#include "core/async/future_outcome.h"
#include "core/proto/node_id.h"
#include "core/radio/radio_session.h"
#include "core/radio/session_links.h"
#include "mesh/direct_block.h"
#include "mesh/message_bytes.h"
#include "mesh/message_send_error.h"
#include "store/app_database.h"
#include "store/sql/sql_error.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"

#include <QPointer>

#include <exception>
#include <type_traits>

// Shared by the steps of a send, which therefore never touch the sender. The QPointer turns null
// when the database handle is destroyed, so each step reads it anew and checks it before use.
struct MessageSender::LinkTargets {
    QPointer<AppDatabase> db;
    SendFunction send;
    OwnNumber ownNum;
    NextId nextId;
    std::shared_ptr<RadioClock> clock;
};

// What goes into one text packet.
struct MessageSender::Outgoing {
    quint32 packetId = 0;
    quint32 to = 0;
    quint32 channel = 0;
    // Set only for direct messages; its presence also decides the packet's pki_encrypted flag.
    std::optional<QByteArray> key;
    QString text;
    std::optional<qint64> replyId;
    bool emoji = false;
};

namespace {

// The direction is part of the condition so that an incoming row with the same packet id is left
// alone.
const QString _outgoingWithId = QStringLiteral("\"packet_id\" = ? AND \"is_outgoing\" = 1");

SqlError _closed() { return SqlError(QStringLiteral("База данных закрыта")); }

// Both calls are needed, in this order: the exception alone does not finish the future, and a
// finished promise accepts no exception.
void _fail(QPromise<void>& done, std::exception_ptr failure) {
    done.setException(failure);
    done.finish();
}

// The exception a finished future failed with; a future given up without its result fails as
// interrupted, told as a database failure in the interruption's words.
template <class T>
std::exception_ptr _failureOf(const QFuture<T>& future) {
    std::exception_ptr failure = failureOf(future);
    // An exception_ptr reveals its type only when rethrown. Everything except OperationInterrupted
    // is swallowed here and returned unchanged below; a null pointer skips the throw and is
    // returned as null.
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const OperationInterrupted&) {
        return std::make_exception_ptr(SqlError(failureMessage(failure)));
    } catch (...) {
    }
    return failure;
}

// Continues with `next` (given the result) once the database work has finished, on the event
// loop of the database handle; a failure ends `done` instead. When the handle is destroyed
// first nothing runs, and `done` is given up (its future is cancelled).
template <class T, class Next>
void _afterDb(AppDatabase* db, QFuture<T> work, const std::shared_ptr<QPromise<void>>& done, Next next) {
    whenFinished(work, db, [done, next = std::move(next)](QFuture<T> finished) mutable {
        if (std::exception_ptr failure = _failureOf(finished)) {
            _fail(*done, failure);
            return;
        }
        // An exception thrown by `next`, such as the MessageSendError for a node that cannot take
        // direct messages, ends the send here; without the catch `done` would not learn of it.
        try {
            // A QFuture<void> has no result to pass on, so the call is chosen at compile time.
            if constexpr (std::is_void_v<T>)
                next();
            else
                next(finished.result());
        } catch (...) {
            _fail(*done, std::current_exception());
        }
    });
}

QDateTime _now(const RadioClock& clock) { return clock.now(); }

// A retry takes only a row whose sending ended without delivery (failed, timed out, not sent),
// the only rows the message menu offers it for. The menu acts on the row as it was when it
// opened: a row delivered or being sent again meanwhile is not sent once more, nor its
// acknowledgement and proof dropped.
bool _retryable(AckState state) {
    // The update condition in retry lists the same three states; the two must change together.
    return state == AckState::failed || state == AckState::timeout || state == AckState::notSent;
}

// The acknowledgement columns that store a delivery outcome.
MessagesCompanion _outcome(const DeliveryResult& result) {
    // Both columns start without a value, so a timeout or an unsent packet stores neither. A
    // failed result with error code 5 and no proof gives failed, 5 and no proof.
    MessagesCompanion row;
    row.ackError = std::nullopt;
    row.ackProof = std::nullopt;
    const std::optional<qint64> proof =
        result.ackProof() ? std::optional<qint64>(qint64(*result.ackProof())) : std::nullopt;
    switch (result.status()) {
        case DeliveryStatus::acked:
            row.ackState = AckState::acked;
            row.ackProof = proof;
            break;
        case DeliveryStatus::failed:
            row.ackState = AckState::failed;
            row.ackError = result.error() ? std::optional<qint64>(qint64(*result.error())) : std::nullopt;
            row.ackProof = proof;
            break;
        case DeliveryStatus::timeout:
            row.ackState = AckState::timeout;
            break;
        // The row does not tell these two apart: both become notSent, which a retry accepts.
        case DeliveryStatus::rejected:
        case DeliveryStatus::disconnected:
            row.ackState = AckState::notSent;
            break;
    }
    return row;
}

// A reply id goes on the packet only when it can be a radio packet id; messages known only
// from the mirror service carry none.
bool _isPacketId(qint64 id) { return id > 0 && id <= qint64(broadcastNodeNum); }

}  // namespace

MessageSender::MessageSender(AppDatabase& db, SendFunction send, OwnNumber ownNum, NextId nextId,
                             std::shared_ptr<RadioClock> clock) {
    auto links = std::make_shared<LinkTargets>();
    links->db = &db;
    links->send = std::move(send);
    links->ownNum = std::move(ownNum);
    links->nextId = std::move(nextId);
    links->clock = clock ? std::move(clock) : std::make_shared<SystemRadioClock>();
    // Filled first, then kept as pointer to const: the steps of a send only read it.
    _links = std::move(links);
}

MessageSender::MessageSender(AppDatabase& db, RadioSession& session, std::shared_ptr<RadioClock> clock)
    : MessageSender(db, sessionlinks::send(session), sessionlinks::ownNum(session), sessionlinks::nextId(session),
                    std::move(clock)) {}

QFuture<void> MessageSender::sendToChannel(quint32 channelIndex, const QString& channelKey, const QString& text,
                                           bool emoji, std::optional<qint64> replyId) {
    // The broadcast address is what makes _new skip the key lookup and file the row under the
    // channel key.
    return _new(broadcastNodeNum, channelIndex, channelKey, text, emoji, replyId);
}

QFuture<void> MessageSender::sendDirect(quint32 nodeNum, const QString& text, bool emoji,
                                        std::optional<qint64> replyId) {
    return _new(nodeNum, 0, QString(), text, emoji, replyId);
}

QFuture<void> MessageSender::_new(quint32 to, quint32 channel, const QString& channelKey, const QString& text,
                                  bool emoji, std::optional<qint64> replyId) {
    // The future is taken before the checks, so a refusal reaches the caller through it, like a
    // later failure.
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();

    // The own number doubles as the test for a ready radio. It is captured now and goes into the
    // row, even if the key lookup takes a while.
    const std::optional<quint32> own = _links->ownNum();
    if (!own) {
        _fail(*done, std::make_exception_ptr(MessageSendError::noLink()));
        return future;
    }
    // Exactly 200 bytes pass: 100 Russian letters fit, 101 make 202 bytes and are refused. The
    // text is not split here.
    if (messageBytes(text) > maxMessageBytes) {
        _fail(*done, std::make_exception_ptr(MessageSendError::tooLong()));
        return future;
    }

    // Captures by value, because for a direct message it runs after _new has returned. It may
    // throw: the try block below catches that for a broadcast, _afterDb for a direct message.
    auto store = [links = _links, done, own = *own, to, channel, channelKey, text, emoji,
                  replyId](const std::optional<QByteArray>& key) {
        AppDatabase* db = links->db.data();
        if (!db) throw _closed();
        Outgoing outgoing;
        // Drawn only after the checks and the key lookup, so a refused send uses up no id. The
        // same id goes into the row and the packet, which is how the outcome finds its row.
        outgoing.packetId = links->nextId();
        outgoing.to = to;
        outgoing.channel = channel;
        outgoing.key = key;
        outgoing.text = text;
        outgoing.replyId = replyId;
        outgoing.emoji = emoji;

        MessagesCompanion row = MessagesCompanion::insert(outgoing.packetId, own, to, text, _now(*links->clock));
        row.channel = qint64(channel);
        row.channelKey = to == broadcastNodeNum ? channelKey : QString();
        row.isOutgoing = true;
        row.replyId = replyId;
        row.emoji = qint64(emoji ? 1 : 0);
        row.pkiEncrypted = key.has_value();
        row.ackState = AckState::pending;
        // The row has to exist before the packet leaves, since the outcome is stored by an update
        // that would otherwise match nothing. If the insert fails, nothing is sent.
        _afterDb(db, db->messages().insert(row), done,
                 [links, outgoing, done](qint64) { _transmit(links, outgoing, done); });
    };

    // A broadcast needs no key, so the store step runs at once, outside _afterDb, and needs its
    // own catch.
    if (to == broadcastNodeNum) {
        try {
            store(std::nullopt);
        } catch (...) {
            _fail(*done, std::current_exception());
        }
    } else {
        _publicKey(_links, to, done, [store](const QByteArray& key) { store(key); });
    }
    return future;
}

void MessageSender::_publicKey(const std::shared_ptr<const LinkTargets>& links, quint32 nodeNum, const Done& done,
                               std::function<void(const QByteArray&)> next) {
    AppDatabase* db = links->db.data();
    if (!db) {
        _fail(*done, std::make_exception_ptr(_closed()));
        return;
    }
    // Bound as a signed 64-bit value, so node numbers above 2147483647 stay positive.
    const SqlExpr where(QStringLiteral("\"num\" = ?"), {QVariant(qlonglong(nodeNum))});
    _afterDb(db, db->nodes().selectOne(where), done, [next = std::move(next)](const std::optional<Node>& node) {
        // _afterDb catches the throw and ends `done` with it. Past this check the row and a
        // non-empty key are certain, which the dereference below relies on.
        if (const std::optional<DirectBlock> block = directBlock(node))
            throw *block == DirectBlock::noKey ? MessageSendError::noKey() : MessageSendError::unmessagable();
        next(*node->publicKey);
    });
}

void MessageSender::_transmit(const std::shared_ptr<const LinkTargets>& links, const Outgoing& outgoing,
                              const Done& done) {
    durazodaze::MeshPacket packet;
    packet.set_id(outgoing.packetId);
    packet.set_to(outgoing.to);
    packet.set_channel(outgoing.channel);
    durazodaze::Data* data = packet.mutable_decoded();
    data->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    data->set_payload(outgoing.text.toStdString());
    // An id outside the range is left off the packet only; the row keeps it.
    if (outgoing.replyId && _isPacketId(*outgoing.replyId)) data->set_reply_id(quint32(*outgoing.replyId));
    data->set_emoji(outgoing.emoji ? 1 : 0);
    packet.set_want_ack(true);
    packet.set_pki_encrypted(outgoing.key.has_value());
    if (outgoing.key) packet.set_public_key(outgoing.key->toStdString());

    // Checked before the packet is handed over, so that nothing is sent without a database to
    // store its outcome in.
    AppDatabase* db = links->db.data();
    if (!db) {
        _fail(*done, std::make_exception_ptr(_closed()));
        return;
    }
    const quint32 packetId = outgoing.packetId;
    // The callback carries only the packet id, which is enough to find the row when the outcome
    // arrives, possibly minutes later.
    whenFinished(links->send(packet), db, [links, done, packetId](QFuture<DeliveryResult> sent) {
        // The link reports every outcome as a result; should it fail instead, the packet
        // counts as not sent rather than staying pending.
        const DeliveryResult result = _failureOf(sent) ? DeliveryResult(DeliveryStatus::disconnected) : sent.result();
        // Looked up again, because the pointer read before sending may be outdated by now.
        AppDatabase* db = links->db.data();
        if (!db) {
            _fail(*done, std::make_exception_ptr(_closed()));
            return;
        }
        const SqlExpr where(_outgoingWithId, {QVariant(qlonglong(packetId))});
        // The number of changed rows is ignored: if the row was deleted, or a retry gave it a new
        // packet id, nothing is updated and the send still completes.
        _afterDb(db, db->messages().update(_outcome(result), where), done, [done](int) { done->finish(); });
    });
}

QFuture<void> MessageSender::retry(const Message& row) {
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    // A first look at the caller's copy, which spares the key lookup for a row that cannot be
    // resent. The copy may be outdated, so the binding test is the update in `take`.
    if (!row.isOutgoing || !row.channel || !_retryable(row.ackState)) {
        done->finish();
        return future;
    }

    auto resend = [links = _links, done, row](const std::optional<QByteArray>& key) {
        AppDatabase* db = links->db.data();
        if (!db) throw _closed();
        // With a new id, a late outcome of the earlier attempt no longer matches this row.
        const quint32 packetId = links->nextId();
        const QDateTime now = _now(*links->clock);
        // The row is taken only while it is still this outgoing message and still waits to be
        // sent again, so that a send in flight is never restarted under it.
        auto take = [rowId = row.id, toNum = row.toNum, packetId, now,
                     key](SqlConnection& c) -> std::optional<Message> {
            MessagesCompanion values;
            values.packetId = qint64(packetId);
            // The new time also restarts the window that expireStale measures.
            values.rxTime = now;
            values.pkiEncrypted = key.has_value();
            values.ackState = AckState::pending;
            values.ackError = std::nullopt;
            values.ackProof = std::nullopt;
            // Test and change are one statement: of two retries of the same row, the first sets it
            // to pending and the second matches nothing. The destination is compared because the
            // key was looked up for that node.
            const SqlExpr where(
                QStringLiteral("\"id\" = ? AND \"to_num\" = ? AND \"is_outgoing\" = 1 AND \"channel\" IS NOT NULL"
                               " AND \"ack_state\" IN (%1, %2, %3)")
                    .arg(ackStateIndex(AckState::failed))
                    .arg(ackStateIndex(AckState::timeout))
                    .arg(ackStateIndex(AckState::notSent)),
                {QVariant(qlonglong(rowId)), QVariant(qlonglong(toNum))});
            if (MessagesTable::updateOn(c, values, where) == 0) return std::nullopt;
            // Read back in the same transaction, so the packet is built from the stored row and
            // not from the caller's copy.
            return MessagesTable::selectOneOn(c, SqlExpr(QStringLiteral("\"id\" = ?"), {QVariant(qlonglong(rowId))}));
        };
        _afterDb(db, db->transaction(std::move(take)), done,
                 [links, done, packetId, key](const std::optional<Message>& taken) {
                     // The row has changed or vanished since the caller read it: the call
                     // completes without sending and without an error.
                     if (!taken) {
                         done->finish();
                         return;
                     }
                     Outgoing outgoing;
                     outgoing.packetId = packetId;
                     outgoing.to = quint32(taken->toNum);
                     // The update demanded a channel, so the fallback only satisfies the optional
                     // type.
                     outgoing.channel = quint32(taken->channel.value_or(0));
                     outgoing.key = key;
                     outgoing.text = taken->body;
                     outgoing.replyId = taken->replyId;
                     outgoing.emoji = taken->emoji != 0;
                     _transmit(links, outgoing, done);
                 });
    };

    if (row.toNum == qint64(broadcastNodeNum)) {
        try {
            resend(std::nullopt);
        } catch (...) {
            _fail(*done, std::current_exception());
        }
    } else {
        // The key is looked up anew, so a retry uses the one stored now, not that of the first
        // attempt.
        _publicKey(_links, quint32(row.toNum), done, [resend](const QByteArray& key) { resend(key); });
    }
    return future;
}

QFuture<int> MessageSender::expireStale(AppDatabase& db, const QDateTime& now, std::chrono::seconds window) {
    // With a window of 300 seconds and `now` at 12:10:00 the cutoff is 12:05:00: a row of exactly
    // that time stays pending, one of 12:04:59 expires.
    const QDateTime cutoff = now.addSecs(-window.count());
    return db.transaction([cutoff](SqlConnection& c) {
        // Used for the selection and repeated in each update, so only a row that is still pending
        // is changed and counted.
        const QString pending =
            QStringLiteral("\"is_outgoing\" = 1 AND \"ack_state\" = %1").arg(ackStateIndex(AckState::pending));
        MessagesCompanion timedOut;
        timedOut.ackState = AckState::timeout;
        timedOut.ackError = std::nullopt;
        timedOut.ackProof = std::nullopt;
        int count = 0;
        for (const Message& row : MessagesTable::selectOn(c, SqlExpr(pending))) {
            // A time that cannot be read is no send of this run either.
            if (row.rxTime.isValid() && row.rxTime >= cutoff) continue;
            count += MessagesTable::updateOn(
                c, timedOut, SqlExpr(QStringLiteral("\"id\" = ? AND ") + pending, {QVariant(qlonglong(row.id))}));
        }
        return count;
    });
}
