/*
 * Runs the send loop as a chain of callbacks: enqueue starts it through _pump, _sendNext writes
 * one packet, and _onSent or _afterVerdict calls _sendNext again until the queue is empty. A
 * verdict needs two events that may come in either order, the end of the write and the queue
 * report or its timer; _status and _awaitingVerdict bring them together. Accepted packets that
 * want an acknowledgement move to _awaitingAck, where onRouting, their own timer or reset ends
 * them. The state has no lock, so the calls belong on one thread.
 */
#include "core/radio/send_queue.h"

#include <QRandomGenerator>

#include <exception>

#include "core/async/future_outcome.h"
#include "core/transport/link_error.h"

namespace {

// The platform-seeded generator of packet ids; ids need to be unlikely to repeat, not
// unpredictable.
SendQueue::Random _platformRandom() {
    // Copies of the returned function share this one generator, so they draw from a single
    // sequence.
    auto generator = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded());
    return [generator](quint32 bound) { return generator->bounded(bound); };
}

}  // namespace

// Several paths may try to end the same packet; the first one wins. The flag is set before the
// result is published, because a continuation on the future can run inside finish() and come back
// here.
void SendQueue::Pending::finish(const DeliveryResult& outcome) {
    if (done) return;
    done = true;
    timer.reset();
    result.addResult(outcome);
    result.finish();
}

SendQueue::SendQueue(Sender sender, std::shared_ptr<RadioClock> clock, RadioTimings timings, Random random,
                     QObject* parent)
    : QObject(parent),
      _sender(std::move(sender)),
      _clock(clock ? std::move(clock) : std::make_shared<SystemRadioClock>()),
      _timings(timings),
      _random(random ? std::move(random) : _platformRandom()) {
    qRegisterMetaType<DeliveryResult>();
    _reportTimer = _clock->makeTimer();
    // Silence counts as acceptance, but not as an observed one.
    _reportTimer->setAction([this] { _settleStatus(true, false); });
}

SendQueue::~SendQueue() {
    // No caller is left waiting on a queue that is gone.
    _sender = Sender();
    // The sender is cleared first, so nothing the reset sets off can write to the link.
    reset();
}

// The modulo keeps the range even if an injected source ignores the bound: 2147483646 gives
// 2147483647, and 2147483647 wraps to 0 and gives 1. Zero never comes out, since enqueue reads it
// as "no id yet".
quint32 SendQueue::nextId() { return (_random(maxPacketId) % maxPacketId) + 1; }

QFuture<DeliveryResult> SendQueue::enqueue(durazodaze::MeshPacket& packet) {
    if (packet.id() == 0) packet.set_id(nextId());
    auto pending = std::make_shared<Pending>();
    pending->packet = packet;
    pending->result.start();
    // The future is taken before the push, which moves `pending` away.
    QFuture<DeliveryResult> result = pending->result.future();
    _queue.push_back(std::move(pending));
    _pump();
    return result;
}

// _pumping stays true across the asynchronous waits, from the first packet until _sendNext finds
// the queue empty. A packet queued meanwhile is only appended, which keeps one packet in flight.
void SendQueue::_pump() {
    if (_pumping) return;
    _pumping = true;
    _sendNext();
}

void SendQueue::_sendNext() {
    while (!_queue.empty()) {
        PendingPtr pending = std::move(_queue.front());
        _queue.pop_front();
        if (pending->done) continue;
        // The packet and an open status must be in place before the sender runs: onQueueStatus
        // drops a report that finds either missing, and the report can beat the end of the write.
        _inFlight = pending;
        _status = Status();
        _awaitingVerdict = false;

        durazodaze::ToRadio message;
        *message.mutable_packet() = pending->packet;
        QFuture<void> sent;
        if (!_sender) {
            sent = failedFuture(LinkError(QStringLiteral("нет соединения с нодой")));
        } else {
            // A throwing sender is turned into a failed write. An exception leaving this method
            // would keep _pumping set, and no later packet would go out.
            try {
                sent = _sender(message);
            } catch (const LinkError& error) {
                sent = failedFuture(error);
            } catch (const std::exception& error) {
                sent = failedFuture(LinkError(QString::fromUtf8(error.what())));
            }
        }
        whenFinished(sent, this, [this, pending](const QFuture<void>& done) { _onSent(pending, done); });
        return;
    }
    _pumping = false;
}

void SendQueue::_onSent(const PendingPtr& pending, const QFuture<void>& sent) {
    if (pending != _inFlight) {
        // A reset already finished the packet and the loop went on without it.
        return;
    }
    // A failed write ends the packet without waiting for a report, and the loop moves on to the
    // next one.
    if (futureError(sent)) {
        pending->finish(DeliveryResult(DeliveryStatus::disconnected));
        _inFlight.reset();
        _status.reset();
        _sendNext();
        return;
    }
    _awaitingVerdict = true;
    // This asks whether a verdict exists, not whether it is positive: a stored refusal, or the
    // "no" left by reset, also goes on to _afterVerdict.
    if (_status && _status->accepted) {
        // The report came while the write was still being confirmed.
        _afterVerdict();
        return;
    }
    // The wait starts only once the write is confirmed, so a slow write does not use up the
    // report's time.
    _reportTimer->start(_timings.queueReport);
}

// A report is matched by packet id, and the first match settles the verdict; `res` of 0 means
// accepted.
void SendQueue::onQueueStatus(const durazodaze::QueueStatus& status) {
    if (!_inFlight || !_status || _status->accepted) return;
    if (status.mesh_packet_id() != _inFlight->packet.id()) return;
    _settleStatus(status.res() == 0, true);
}

void SendQueue::_settleStatus(bool accepted, bool observed) {
    if (!_status || _status->accepted) return;
    _status->accepted = accepted;
    _status->observed = observed && accepted;
    // While the write is still running the verdict is only stored, and _onSent picks it up.
    if (_awaitingVerdict) _afterVerdict();
}

void SendQueue::_afterVerdict() {
    _reportTimer->stop();
    _awaitingVerdict = false;
    // The in-flight state is cleared before the packet is finished, so code run by its result sees
    // no packet in flight.
    PendingPtr pending = std::move(_inFlight);
    _inFlight.reset();
    const Status status = _status.value_or(Status());
    _status.reset();

    if (pending && !pending->done) {
        const bool accepted = status.accepted.value_or(false);
        if (!accepted) {
            pending->finish(DeliveryResult(DeliveryStatus::rejected));
        } else if (!pending->packet.want_ack()) {
            // Without a requested acknowledgement, acceptance by the radio is already the final
            // success.
            pending->finish(DeliveryResult(DeliveryStatus::acked, false, std::nullopt, std::nullopt, status.observed));
        } else {
            pending->acceptanceObserved = status.observed;
            _awaitAck(pending);
        }
    }
    _sendNext();
}

void SendQueue::_awaitAck(const PendingPtr& pending) {
    const quint32 id = pending->packet.id();
    _awaitingAck.emplace(id, pending);
    pending->timer = _clock->makeTimer();
    // The packet owns the timer and the timer owns this action, so a strong pointer here would
    // form a cycle.
    std::weak_ptr<Pending> weak = pending;
    pending->timer->setAction([this, id, weak] {
        const PendingPtr waiting = weak.lock();
        if (!waiting) return;
        // Packets may share an id, so the entry is found by pointer; erasing by id alone would
        // drop the others too.
        auto [first, last] = _awaitingAck.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if (it->second == waiting) {
                _awaitingAck.erase(it);
                // finish() drops the timer that is running this action: keep the packet
                // alive and do nothing after it.
                waiting->finish(DeliveryResult(DeliveryStatus::timeout, false, std::nullopt, std::nullopt,
                                               waiting->acceptanceObserved));
                return;
            }
        }
    });
    pending->timer->start(_timings.acknowledgement);
}

void SendQueue::onRouting(quint32 requestId, durazodaze::Routing_Error error,
                          durazodaze::MeshPacket_AckProofStatus ackProof) {
    const auto it = _awaitingAck.find(requestId);
    if (it == _awaitingAck.end()) return;
    const PendingPtr pending = it->second;
    // The entry goes first, so that the result's continuation no longer finds this packet waiting.
    _awaitingAck.erase(it);
    if (error == durazodaze::Routing_Error_NONE) {
        pending->finish(
            DeliveryResult(DeliveryStatus::acked, false, std::nullopt, ackProof, pending->acceptanceObserved));
    } else {
        pending->finish(DeliveryResult(DeliveryStatus::failed, false, error, ackProof, pending->acceptanceObserved));
    }
}

void SendQueue::reset() {
    // _inFlight itself is kept when its write is still running; _onSent clears it later, and
    // packets queued until then wait for that.
    if (_inFlight) _inFlight->finish(DeliveryResult(DeliveryStatus::disconnected));

    // Both containers are emptied into locals before any result is published, so a continuation
    // that queues a new packet cannot disturb the loops below.
    std::deque<PendingPtr> queued = std::move(_queue);
    _queue.clear();
    std::multimap<quint32, PendingPtr> awaiting = std::move(_awaitingAck);
    _awaitingAck.clear();

    for (const PendingPtr& pending : queued) pending->finish(DeliveryResult(DeliveryStatus::disconnected));
    for (const auto& [id, pending] : awaiting) {
        // Only a packet the radio was seen to take counts as delivered to it: callers take
        // `disconnected` with `sent` as success, and a packet merely assumed taken after the
        // queue report's silence may never have reached the radio.
        const bool observed = pending->acceptanceObserved;
        pending->finish(DeliveryResult(DeliveryStatus::disconnected, observed, std::nullopt, std::nullopt, observed));
    }

    // The in-flight packet's verdict is "no": the send loop finds it finished and goes on
    // (with an empty queue, so it stops).
    _settleStatus(false, false);
}
