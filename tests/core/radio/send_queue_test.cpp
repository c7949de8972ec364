/*
 * Drives a SendQueue through its public calls and checks, for each packet, when it reaches the
 * sender and how its delivery future ends. The fixture stands in for the radio link: its sender
 * logs every message and then succeeds, fails or stays pending, while the tests supply queue
 * reports and routing answers by hand and move a manual clock instead of waiting. A packet goes
 * from queued to in flight to, when it wants an acknowledgement, awaiting, and the tests cut in at
 * each of these stages. Results travel through futures, so events must be drained before an
 * outcome is read; the fixture helpers do that.
 */
#include "core/radio/send_queue.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPromise>

#include <memory>
#include <optional>

#include "core/radio/radio_state.h"
#include "core/transport/fakes/future_wait.h"
#include "core/transport/link_error.h"
#include "fake_radio/manual_radio_clock.h"

using namespace std::chrono_literals;

namespace {

// A send queue whose sender records what it is given (and can fail or hold each write), on a
// clock the test moves.
class SendQueueTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    // Replaces the queue, destroying the old one before the new one is built. The default source
    // always yields 41, so a packet without an id gets 42. What earlier queues logged in sent and
    // held is kept.
    void make(SendQueue::Random random = [](quint32) { return 41u; }) {
        queue.reset();
        queue = std::make_unique<SendQueue>(
            [this](const durazodaze::ToRadio& message) -> QFuture<void> {
                // Logged before the outcome is decided, so a write that fails or is still pending
                // shows up in sent too.
                sent.append(message);
                if (sendError) return failedFuture(LinkError(*sendError));
                if (holdSends) {
                    auto promise = std::make_shared<QPromise<void>>();
                    promise->start();
                    // The list keeps the promise alive until the test finishes it; a QPromise
                    // destroyed unfinished would cancel its future instead of leaving the write
                    // pending.
                    held.append(promise);
                    return promise->future();
                }
                return readyFuture();
            },
            clock, RadioTimings(), std::move(random));
    }

    static durazodaze::MeshPacket packet(quint32 id, bool wantAck) {
        durazodaze::MeshPacket packet;
        packet.set_to(0x11223344);
        packet.set_id(id);
        packet.set_want_ack(wantAck);
        packet.mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
        packet.mutable_decoded()->set_payload("hi");
        return packet;
    }

    // Uses a named local because the queue writes an assigned id back into the packet it is given.
    // Draining afterwards lets the send loop get as far as it can before the test looks.
    QFuture<DeliveryResult> enqueue(quint32 id, bool wantAck) {
        durazodaze::MeshPacket p = packet(id, wantAck);
        const QFuture<DeliveryResult> result = queue->enqueue(p);
        drainEvents();
        return result;
    }

    // Plays the radio's answer about its own queue: res 0 means the packet was taken, any other
    // value that it was refused. The free and maxlen numbers are just plausible filler that no
    // test varies.
    void report(quint32 id, int res = 0) {
        durazodaze::QueueStatus status;
        status.set_res(res);
        status.set_free(3);
        status.set_maxlen(16);
        status.set_mesh_packet_id(id);
        queue->onQueueStatus(status);
        drainEvents();
    }

    // Plays the acknowledgement, or the delivery error, for a packet sent earlier. It only has an
    // effect while that packet is awaiting one.
    void routing(quint32 id, durazodaze::Routing_Error error,
                 durazodaze::MeshPacket_AckProofStatus proof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID) {
        queue->onRouting(id, error, proof);
        drainEvents();
    }

    // Returns nullopt while the packet is undecided. The check must come before result(), which
    // would block on an unfinished future and hang the test.
    static std::optional<DeliveryResult> outcome(const QFuture<DeliveryResult>& result) {
        drainEvents();
        if (!result.isFinished() || result.resultCount() == 0) return std::nullopt;
        return result.result();
    }

    QList<quint32> sentIds() const {
        QList<quint32> ids;
        for (const durazodaze::ToRadio& message : sent) ids.append(message.packet().id());
        return ids;
    }

    std::shared_ptr<ManualRadioClock> clock = std::make_shared<ManualRadioClock>();
    QList<durazodaze::ToRadio> sent;
    // While set, every write fails with this text; reset it before enqueuing a packet that should
    // get through.
    std::optional<QString> sendError;
    bool holdSends = false;
    QList<std::shared_ptr<QPromise<void>>> held;
    // Declared last so that it is destroyed first: the sender captures the fixture and uses the
    // members above.
    std::unique_ptr<SendQueue> queue;
};

}  // namespace

TEST_F(SendQueueTest, PacketIdsStayWithinOneToTwoToTheThirtyFirstMinusOne) {
    struct Case {
        quint32 drawn;
        quint32 id;
    };
    // Whatever the random source gives, the id is in range and never 0.
    const Case cases[] = {{0, 1}, {1, 2}, {2147483646u, 2147483647u}, {2147483647u, 1}, {0xFFFFFFFFu, 2}};
    // The expected ids follow drawn % 2147483647 + 1. For example, 2147483647 leaves remainder 0
    // and gives 1, and 0xFFFFFFFF is twice the bound plus 1, so it gives 2. A source that ignores
    // the bound therefore still cannot produce 0 or an id above the limit.
    for (const Case& c : cases) {
        make([c](quint32 bound) {
            EXPECT_EQ(bound, 2147483647u);
            return c.drawn;
        });
        EXPECT_EQ(queue->nextId(), c.id) << c.drawn;
    }

    // With an empty function the queue has to draw from its own source, so only the range can be
    // checked here, not exact values.
    make(SendQueue::Random());
    for (int i = 0; i < 2000; ++i) {
        const quint32 id = queue->nextId();
        ASSERT_GE(id, 1u);
        ASSERT_LE(id, 2147483647u);
    }
}

// An id of 0 means the packet has none yet; any other id must be left as it is.
TEST_F(SendQueueTest, AssignsAnIdOnlyToAPacketWithoutOne) {
    durazodaze::MeshPacket fresh = packet(0, false);
    queue->enqueue(fresh);
    EXPECT_EQ(fresh.id(), 42u);  // the caller's packet gets the id too

    // Frees the queue for the next packet, which would otherwise stay queued behind 42.
    report(42);
    durazodaze::MeshPacket own = packet(77, false);
    queue->enqueue(own);
    EXPECT_EQ(own.id(), 77u);

    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].payload_variant_case(), durazodaze::ToRadio::kPacket);
    EXPECT_EQ(sentIds(), QList<quint32>({42, 77}));
    EXPECT_EQ(sent[0].packet().decoded().payload(), "hi");
}

TEST_F(SendQueueTest, NextPacketWaitsForTheQueueReportOfThePreviousOne) {
    const auto first = enqueue(1, false);
    const auto second = enqueue(2, false);
    EXPECT_EQ(sentIds(), QList<quint32>({1}));
    // The packet in flight is not counted as queued.
    EXPECT_EQ(queue->queuedCount(), 1);

    report(2);  // another packet's report: ignored
    report(9);
    EXPECT_EQ(sentIds(), QList<quint32>({1}));
    EXPECT_FALSE(outcome(first));

    // Without a wanted acknowledgement the queue report alone settles the packet, so it ends as
    // acked but carries no proof.
    report(1);
    EXPECT_EQ(sentIds(), QList<quint32>({1, 2}));
    const auto result = outcome(first);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status(), DeliveryStatus::acked);
    EXPECT_TRUE(result->acceptanceObserved());
    EXPECT_FALSE(result->ackProof());
    EXPECT_FALSE(outcome(second));
}

TEST_F(SendQueueTest, WithoutAReportTheNextPacketGoesAfterFiveSeconds) {
    const auto first = enqueue(1, false);
    enqueue(2, false);
    // One millisecond short of the limit nothing may move, which pins the wait to exactly 5000 ms.
    clock->advance(4999ms);
    EXPECT_EQ(sentIds(), QList<quint32>({1}));
    clock->advance(1ms);
    EXPECT_EQ(sentIds(), QList<quint32>({1, 2}));

    // Taken as accepted, but nobody saw it accepted.
    const auto result = outcome(first);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status(), DeliveryStatus::acked);
    EXPECT_FALSE(result->acceptanceObserved());
}

// Each row is one packet that wants an acknowledgement: first the queue report with res, then the
// routing answer if there is one. A refusal ends the packet at once, so the answer in the second
// row comes too late to change it.
TEST_F(SendQueueTest, OutcomesOfReportsAndRoutingAnswers) {
    struct Case {
        const char* name;
        int res;
        std::optional<durazodaze::Routing_Error> answer;
        DeliveryStatus status;
        QString text;
        bool withProof;
    };
    const Case cases[] = {
        {"refused by the radio", 1, std::nullopt, DeliveryStatus::rejected, "rejected", false},
        {"refused, answer ignored", 3, durazodaze::Routing_Error_NONE, DeliveryStatus::rejected, "rejected", false},
        {"acknowledged", 0, durazodaze::Routing_Error_NONE, DeliveryStatus::acked, "acked", true},
        {"retransmissions ran out", 0, durazodaze::Routing_Error_MAX_RETRANSMIT, DeliveryStatus::failed,
         "failed(MAX_RETRANSMIT)", true},
        {"no response", 0, durazodaze::Routing_Error_NO_RESPONSE, DeliveryStatus::failed, "failed(NO_RESPONSE)", true},
    };
    quint32 id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per row, 101 to 105, keeps one row's report or answer from matching another
        // row's packet.
        ++id;
        const auto result = enqueue(id, true);
        report(id, c.res);
        if (c.answer) routing(id, *c.answer, durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_NO_KEY);
        const auto got = outcome(result);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status(), c.status);
        EXPECT_EQ(got->toString(), c.text);
        // Stays false even for an acknowledged packet; the reset tests show it true for packets
        // cut off by a lost link after the radio had confirmed them.
        EXPECT_FALSE(got->sent());
        if (c.withProof) {
            EXPECT_EQ(got->ackProof(), durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_NO_KEY);
            EXPECT_TRUE(got->acceptanceObserved());
        } else {
            EXPECT_FALSE(got->ackProof());
        }
        // An error is kept only for failed; the NONE answer of an acknowledged packet is not
        // reported as one.
        EXPECT_EQ(got->error().has_value(), c.status == DeliveryStatus::failed);
        EXPECT_EQ(queue->awaitingCount(), 0);
    }
}

// Packets awaiting acknowledgement do not hold up the queue, and each has its own 300 s limit
// counted from its report. The first is reported at 0 s and the other two at 100 s, so the limits
// fall at 300 s and 400 s.
TEST_F(SendQueueTest, AcknowledgementsAreAwaitedSideBySideUntilTheirTimeOut) {
    const auto a = enqueue(1, true);
    report(1);
    clock->advance(100s);
    const auto b = enqueue(2, true);
    report(2);
    const auto c = enqueue(3, true);
    report(3);
    EXPECT_EQ(sentIds(), QList<quint32>({1, 2, 3}));
    EXPECT_EQ(queue->awaitingCount(), 3);

    routing(2, durazodaze::Routing_Error_NONE);
    ASSERT_TRUE(outcome(b));
    EXPECT_EQ(outcome(b)->status(), DeliveryStatus::acked);
    routing(2, durazodaze::Routing_Error_GOT_NAK);  // answered already: ignored
    EXPECT_EQ(outcome(b)->status(), DeliveryStatus::acked);

    // 300 s after its report the first one times out; the third still waits.
    clock->advance(199999ms);
    EXPECT_FALSE(outcome(a));
    clock->advance(1ms);
    ASSERT_TRUE(outcome(a));
    EXPECT_EQ(outcome(a)->status(), DeliveryStatus::timeout);
    EXPECT_FALSE(outcome(c));
    routing(1, durazodaze::Routing_Error_NONE);  // too late
    EXPECT_EQ(outcome(a)->status(), DeliveryStatus::timeout);

    clock->advance(100s);
    EXPECT_EQ(outcome(c)->status(), DeliveryStatus::timeout);
    EXPECT_EQ(queue->awaitingCount(), 0);
}

// The packet starts to await its acknowledgement only once the queue report is in. An earlier
// answer is dropped rather than remembered, so the packet runs into its full 300 s timeout.
TEST_F(SendQueueTest, AnAnswerBeforeTheReportIsIgnored) {
    const auto result = enqueue(5, true);
    routing(5, durazodaze::Routing_Error_NONE);
    report(5);
    clock->advance(299999ms);
    EXPECT_FALSE(outcome(result));
    clock->advance(1ms);
    ASSERT_TRUE(outcome(result));
    EXPECT_EQ(outcome(result)->status(), DeliveryStatus::timeout);
}

// A failed write settles its packet at once, with no wait for a report, and frees the queue. The
// second packet is written normally and stays in flight because no report follows.
TEST_F(SendQueueTest, AFailedWriteGivesDisconnectedAndTheNextPacketGoesOut) {
    sendError = QStringLiteral("нет соединения с нодой");
    const auto first = enqueue(1, true);
    sendError.reset();
    const auto second = enqueue(2, true);
    EXPECT_EQ(sentIds(), QList<quint32>({1, 2}));
    ASSERT_TRUE(outcome(first));
    EXPECT_EQ(outcome(first)->status(), DeliveryStatus::disconnected);
    EXPECT_FALSE(outcome(first)->sent());
    EXPECT_FALSE(outcome(second));
    EXPECT_TRUE(queue->hasInFlight());
}

TEST_F(SendQueueTest, ResetFinishesEveryPacketOnce) {
    // Three packets wait for their acknowledgements, one waits for its queue report and one
    // is still queued.
    QList<QFuture<DeliveryResult>> awaiting;
    for (quint32 id = 1; id <= 3; ++id) {
        awaiting.append(enqueue(id, true));
        report(id);
    }
    const auto inFlight = enqueue(4, true);
    const auto queued = enqueue(5, false);
    ASSERT_EQ(queue->awaitingCount(), 3);
    ASSERT_TRUE(queue->hasInFlight());
    ASSERT_EQ(queue->queuedCount(), 1);

    queue->reset();
    for (const auto& result : awaiting) {
        ASSERT_TRUE(outcome(result));
        EXPECT_EQ(outcome(result)->status(), DeliveryStatus::disconnected);
        // These were confirmed by a queue report before the reset, whereas the two below were not.
        EXPECT_TRUE(outcome(result)->sent());
    }
    for (const auto& result : {inFlight, queued}) {
        ASSERT_TRUE(outcome(result));
        EXPECT_EQ(outcome(result)->status(), DeliveryStatus::disconnected);
        EXPECT_FALSE(outcome(result)->sent());
    }
    // The queued packet never reached the sender, and late answers change nothing.
    EXPECT_EQ(sentIds(), QList<quint32>({1, 2, 3, 4}));
    // A report for the dropped packet must not move it among the awaiting ones, which the count
    // below would reveal.
    report(4);
    routing(1, durazodaze::Routing_Error_NONE);
    EXPECT_EQ(outcome(awaiting[0])->status(), DeliveryStatus::disconnected);
    EXPECT_EQ(queue->awaitingCount(), 0);
    EXPECT_FALSE(queue->hasInFlight());

    // The queue works on afterwards.
    const auto next = enqueue(6, false);
    report(6);
    EXPECT_EQ(outcome(next)->status(), DeliveryStatus::acked);
}

TEST_F(SendQueueTest, OnlyAnObservedAcceptanceCountsAsSentWhenTheLinkDrops) {
    // The radio confirms the first packet; for the second no report comes and the queue moves
    // on after five seconds, assuming it was taken.
    const auto confirmed = enqueue(1, true);
    report(1);
    const auto assumed = enqueue(2, true);
    // Long enough to give up on the report, yet far below the 300 s acknowledgement limit, so both
    // packets are still awaiting when the link drops.
    clock->advance(5s);
    ASSERT_EQ(queue->awaitingCount(), 2);

    queue->reset();
    ASSERT_TRUE(outcome(confirmed));
    EXPECT_EQ(outcome(confirmed)->status(), DeliveryStatus::disconnected);
    EXPECT_TRUE(outcome(confirmed)->sent());
    EXPECT_TRUE(outcome(confirmed)->acceptanceObserved());
    ASSERT_TRUE(outcome(assumed));
    EXPECT_EQ(outcome(assumed)->status(), DeliveryStatus::disconnected);
    EXPECT_FALSE(outcome(assumed)->sent());
    EXPECT_FALSE(outcome(assumed)->acceptanceObserved());
}

// Reset settles the futures at once but cannot take back a write already handed to the sender.
// That write still occupies the queue until it completes, so two writes never overlap.
TEST_F(SendQueueTest, ResetWhileAWriteIsPendingStopsTheLoopCleanly) {
    holdSends = true;
    const auto first = enqueue(1, true);
    const auto second = enqueue(2, true);
    ASSERT_EQ(held.size(), 1);

    queue->reset();
    EXPECT_EQ(outcome(first)->status(), DeliveryStatus::disconnected);
    EXPECT_EQ(outcome(second)->status(), DeliveryStatus::disconnected);

    // The write completes after the reset: nothing more happens for those packets, and a
    // packet queued now goes out once that write is done.
    const auto third = enqueue(3, false);
    EXPECT_EQ(sentIds(), QList<quint32>({1}));
    // Completing the abandoned write lets the third packet out. Its own write is held as well,
    // since holdSends is still set, and therefore needs finishing separately.
    held[0]->finish();
    drainEvents();
    EXPECT_EQ(sentIds(), QList<quint32>({1, 3}));
    holdSends = false;
    ASSERT_EQ(held.size(), 2);
    held[1]->finish();
    drainEvents();
    report(3);
    EXPECT_EQ(outcome(third)->status(), DeliveryStatus::acked);
}

// The clock never moves here, so the packet can only be settled by the early report; had it been
// lost, the queue would sit through the five second wait and call the acceptance unobserved.
TEST_F(SendQueueTest, AReportDuringTheWriteIsKept) {
    holdSends = true;
    const auto result = enqueue(8, false);
    report(8);  // the radio answered before the write was confirmed
    held[0]->finish();
    drainEvents();
    ASSERT_TRUE(outcome(result));
    EXPECT_EQ(outcome(result)->status(), DeliveryStatus::acked);
    EXPECT_TRUE(outcome(result)->acceptanceObserved());
}

// Futures outlive the queue, so its destruction must settle both an awaiting packet and one in
// flight, or their holders would wait for ever.
TEST_F(SendQueueTest, DestroyingTheQueueFinishesItsPackets) {
    const auto waiting = enqueue(1, true);
    report(1);
    const auto inFlight = enqueue(2, true);
    queue.reset();
    ASSERT_TRUE(outcome(waiting));
    EXPECT_EQ(outcome(waiting)->status(), DeliveryStatus::disconnected);
    EXPECT_EQ(outcome(inFlight)->status(), DeliveryStatus::disconnected);
}

// The name forms give the bare enumerator and the text forms put the type name before it. A failed
// result adds its routing error in brackets.
TEST(DeliveryResultText, NamesAndTextForms) {
    EXPECT_EQ(deliveryStatusName(DeliveryStatus::timeout), QStringLiteral("timeout"));
    EXPECT_EQ(deliveryStatusText(DeliveryStatus::disconnected), QStringLiteral("DeliveryStatus.disconnected"));
    EXPECT_EQ(DeliveryResult(DeliveryStatus::acked).toString(), QStringLiteral("acked"));
    EXPECT_EQ(DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error_NO_RESPONSE).toString(),
              QStringLiteral("failed(NO_RESPONSE)"));
    // A number the schema does not list is shown as the number.
    EXPECT_EQ(DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error(77)).toString(),
              QStringLiteral("failed(77)"));

    EXPECT_EQ(radioStateName(RadioState::loadingNodes), QStringLiteral("loadingNodes"));
    EXPECT_EQ(radioStateText(RadioState::waitingReconnect), QStringLiteral("RadioState.waitingReconnect"));
}
