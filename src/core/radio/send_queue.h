#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"
#include "core/radio/radio_clock.h"
#include "core/radio/radio_timings.h"

// Hands outgoing mesh packets to the radio one at a time and turns what the radio and the
// mesh answer into one `DeliveryResult` per packet.
//
// Each packet goes out inside a `ToRadio`; the next one is held until the radio's queue
// report for it arrives, or until `RadioTimings::queueReport` passes without one (the radio
// is then taken to have accepted it). A packet that asked for an acknowledgement then waits
// for its routing answer, up to `RadioTimings::acknowledgement`, alongside the packets sent
// after it. `reset` (the link went down) finishes every packet at once. Every packet ends
// in exactly one result.
class SendQueue : public QObject {
    Q_OBJECT

public:
    // Writes one `ToRadio` to the radio; fails when there is no link or the write fails.
    using Sender = std::function<QFuture<void>(const durazodaze::ToRadio&)>;
    // A uniform random number below `bound`.
    using Random = std::function<quint32(quint32 bound)>;

    static constexpr quint32 maxPacketId = 2147483647;

    // Without a clock the system's is used, without a random source a platform-seeded one.
    explicit SendQueue(Sender sender, std::shared_ptr<RadioClock> clock = nullptr,
                       RadioTimings timings = RadioTimings(), Random random = Random(), QObject* parent = nullptr);
    ~SendQueue() override;

    // A random packet id in 1 … 2147483647.
    quint32 nextId();

    // Queues the packet; a packet id of 0 is replaced by `nextId()` first (in the caller's
    // packet too). The result completes once the packet's fate is known.
    [[nodiscard]] QFuture<DeliveryResult> enqueue(durazodaze::MeshPacket& packet);

    // The radio's queue report; only the one for the packet in flight counts.
    void onQueueStatus(const durazodaze::QueueStatus& status);
    // A routing answer for the packet with id `requestId`; ignored unless that packet is
    // waiting for its acknowledgement.
    void onRouting(quint32 requestId, durazodaze::Routing_Error error, durazodaze::MeshPacket_AckProofStatus ackProof);
    // The link went down: every packet is finished as `disconnected`. Packets the radio had
    // confirmed taking and that were waiting for their acknowledgement get `sent` true.
    void reset();

    // What the queue holds, for the screens and tests.
    int queuedCount() const { return int(_queue.size()); }
    int awaitingCount() const { return int(_awaitingAck.size()); }
    bool hasInFlight() const { return _inFlight != nullptr; }

private:
    struct Pending {
        durazodaze::MeshPacket packet;
        QPromise<DeliveryResult> result;
        std::unique_ptr<RadioTimer> timer;  // the acknowledgement timer
        bool done = false;
        bool acceptanceObserved = false;

        void finish(const DeliveryResult& outcome);
    };
    using PendingPtr = std::shared_ptr<Pending>;

    // The queue report of the packet in flight: open until a verdict is known.
    struct Status {
        std::optional<bool> accepted;
        bool observed = false;
    };

    void _pump();
    void _sendNext();
    void _onSent(const PendingPtr& pending, const QFuture<void>& sent);
    void _settleStatus(bool accepted, bool observed);
    void _afterVerdict();
    void _awaitAck(const PendingPtr& pending);

    Sender _sender;
    std::shared_ptr<RadioClock> _clock;
    RadioTimings _timings;
    Random _random;

    std::deque<PendingPtr> _queue;
    // Packets waiting for their routing answer, by packet id (oldest first among equal ids).
    std::multimap<quint32, PendingPtr> _awaitingAck;
    PendingPtr _inFlight;
    std::optional<Status> _status;
    // The in-flight packet has been written and its verdict is being waited for.
    bool _awaitingVerdict = false;
    std::unique_ptr<RadioTimer> _reportTimer;
    bool _pumping = false;
};
