/*
 * Sends and retries text messages, first over a session with a fake radio and then over scripted
 * functions, and compares the packet that goes out with the stored row. A message is checked,
 * stored as pending, transmitted, and then settled by the answer. Refusals before storing surface
 * as errors and leave no row, while a failed delivery finishes without an error and is recorded in
 * the row's state. Retry takes an existing row through the same path under a new id, and rows left
 * pending are expired separately.
 */
#include "core/async/future_outcome.h"
#include "mesh/delivery.h"
#include "mesh/message_bytes.h"
#include "mesh/sender/sender_fixture.h"
#include "store/sql/sql_error.h"

#include <QPromise>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

const QString tooLong = QStringLiteral("длиннее 200 байт");
const QString noLink = QStringLiteral("Bad state: нет соединения с нодой");

}  // namespace

class MessageSenderTest : public SenderFixture {};

// The limit counts UTF-8 bytes, so 200 letters a, 100 two-byte letters and 50 four-byte emoji all
// just fit. One more byte is refused; the trailing blank counts too, so the text is not trimmed
// before it is measured.
TEST_F(MessageSenderTest, SendsUpTo200BytesAndRefusesMoreWithoutARow) {
    connectReady();
    struct Case {
        const char* name;
        QString text;
        QString error;
    };
    const Case cases[] = {
        {"200 ASCII bytes", QString(200, QChar(u'a')), QString()},
        {"100 Cyrillic letters", QString(100, QChar(u'ж')), QString()},
        {"50 emoji", QStringLiteral("😀").repeated(50), QString()},
        {"201 ASCII bytes", QString(201, QChar(u'a')), tooLong},
        {"100 Cyrillic letters and a blank", QString(100, QChar(u'ж')) + QStringLiteral(" "), tooLong},
        {"50 emoji and a letter", QStringLiteral("😀").repeated(50) + QStringLiteral("a"), tooLong},
    };
    for (const Case& c : cases) {
        // Rows and packets pile up over the cases, so each one is judged by the difference from
        // these counts.
        const qsizetype rowsBefore = messages().size();
        const qsizetype packetsBefore = textPackets().size();
        EXPECT_EQ(outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), c.text)), c.error) << c.name;
        const QList<Message> rows = messages();
        if (c.error.isEmpty()) {
            ASSERT_EQ(rows.size(), rowsBefore + 1) << c.name;
            EXPECT_EQ(rows.last().body, c.text) << c.name;
            // The future finishes only after the acknowledgement is stored, so the state can be
            // read right away without waiting.
            EXPECT_EQ(rows.last().ackState, AckState::acked) << c.name;
            ASSERT_EQ(textPackets().size(), packetsBefore + 1) << c.name;
            EXPECT_EQ(QByteArray::fromStdString(textPackets().last().decoded().payload()), c.text.toUtf8()) << c.name;
        } else {
            EXPECT_EQ(rows.size(), rowsBefore) << c.name;
            EXPECT_EQ(textPackets().size(), packetsBefore) << c.name;
        }
    }
}

TEST_F(MessageSenderTest, RefusalsBeforeStoringLeaveNoRowAndSendNothing) {
    // The three nodes cover a usable key, an empty key and a node that takes no messages despite
    // its key. Number 0x100, used below, is deliberately not stored.
    addNode(peer, keyOf('k'));
    addNode(0x101, QByteArray());
    addNode(0x102, keyOf('u'), true);

    // No radio at all.
    EXPECT_EQ(outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("hi"))), noLink);
    EXPECT_EQ(outcomeOf(sender->sendDirect(peer, QStringLiteral("hi"))), noLink);

    // A link that is still being set up: the radio never finishes its configuration.
    radio.ignoredConfigRequests.insert(FakeRadio::configRequest);
    session.connectTo(target());
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::configuring; }));
    // An open connection is not enough: until the session is ready, a send is refused just as if
    // there were no radio.
    EXPECT_EQ(outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("hi"))), noLink);

    radio.ignoredConfigRequests.clear();
    session.connectTo(target());
    ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));
    struct Case {
        const char* name;
        quint32 to;
        QString error;
    };
    const Case cases[] = {
        {"unknown node", 0x100, QStringLiteral("Bad state: нет публичного ключа ноды — дождитесь её NodeInfo")},
        {"node without a key", 0x101, QStringLiteral("Bad state: нет публичного ключа ноды — дождитесь её NodeInfo")},
        {"unmessagable node", 0x102, QStringLiteral("Bad state: нода не принимает личные сообщения")},
        // The length is checked before the key.
        {"too long to an unknown node", 0x100, tooLong},
    };
    for (const Case& c : cases) {
        // Only the length case needs a long text. Its receiver is also unknown, so getting the
        // length error proves the order of the two checks.
        const QString text = c.error == tooLong ? QString(201, QChar(u'a')) : QStringLiteral("hi");
        EXPECT_EQ(outcomeOf(sender->sendDirect(c.to, text)), c.error) << c.name;
    }
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(textPackets().isEmpty());
}

TEST_F(MessageSenderTest, RowAndPacketOfADirectReplyAndOfAChannelMessage) {
    connectReady();
    const QByteArray key = keyOf('k');
    addNode(peer, key);
    // Moves the clock away from the time of connecting, so that a row stamped with an earlier time
    // would not match.
    clock->advance(2500ms);

    // Each send is awaited before the next, so index 0 is the direct message and index 1 the
    // channel message in both lists.
    ASSERT_EQ(outcomeOf(sender->sendDirect(peer, QStringLiteral("привет 👋"), true, 0x12345678)), QString());
    ASSERT_EQ(outcomeOf(sender->sendToChannel(2, QStringLiteral("longfast"), QStringLiteral("всем"))), QString());

    const QList<Message> rows = messages();
    const QList<durazodaze::MeshPacket> packets = textPackets();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(packets.size(), 2);

    const Message& direct = rows.at(0);
    EXPECT_EQ(direct.packetId, qint64(packets.at(0).id()));
    EXPECT_GT(direct.packetId, 0);
    EXPECT_EQ(direct.fromNum, qint64(own()));
    EXPECT_EQ(direct.toNum, qint64(peer));
    EXPECT_EQ(direct.channel, 0);
    // A direct message has an empty key, the same as the router gives to a received one.
    EXPECT_EQ(direct.channelKey, QString());
    EXPECT_EQ(direct.body, QStringLiteral("привет 👋"));
    EXPECT_EQ(direct.rxTime, clock->now());
    EXPECT_TRUE(direct.isOutgoing);
    EXPECT_EQ(direct.replyId, 0x12345678);
    EXPECT_EQ(direct.emoji, 1);
    EXPECT_TRUE(direct.pkiEncrypted);
    // Sending alone does not count as being heard: both marks stay false on a fresh outgoing row.
    EXPECT_FALSE(direct.heardOnRadio);
    EXPECT_FALSE(direct.heardOnMirror);
    EXPECT_EQ(direct.rxSnr, std::nullopt);
    EXPECT_EQ(direct.hopLimit, std::nullopt);

    const durazodaze::MeshPacket& dm = packets.at(0);
    EXPECT_EQ(dm.to(), peer);
    // Channel 0 must be set explicitly; its value alone could not be told from a field that was
    // left out.
    EXPECT_TRUE(dm.has_channel());
    EXPECT_EQ(dm.channel(), 0u);
    EXPECT_EQ(dm.decoded().portnum(), durazodaze::TEXT_MESSAGE_APP);
    EXPECT_EQ(QString::fromStdString(dm.decoded().payload()), QStringLiteral("привет 👋"));
    EXPECT_EQ(dm.decoded().reply_id(), 0x12345678u);
    EXPECT_EQ(dm.decoded().emoji(), 1u);
    EXPECT_TRUE(dm.want_ack());
    EXPECT_TRUE(dm.pki_encrypted());
    // The key comes from the stored node and travels with the packet, next to the flag that asks
    // for encryption with it.
    EXPECT_EQ(QByteArray::fromStdString(dm.public_key()), key);

    const Message& channel = rows.at(1);
    // A broadcast keeps the key given by the caller and carries no public key, since it has no
    // single receiver.
    EXPECT_EQ(channel.toNum, qint64(broadcastNodeNum));
    EXPECT_EQ(channel.channel, 2);
    EXPECT_EQ(channel.channelKey, QStringLiteral("longfast"));
    EXPECT_EQ(channel.replyId, std::nullopt);
    EXPECT_EQ(channel.emoji, 0);
    EXPECT_FALSE(channel.pkiEncrypted);

    const durazodaze::MeshPacket& broadcast = packets.at(1);
    EXPECT_EQ(broadcast.to(), broadcastNodeNum);
    EXPECT_EQ(broadcast.channel(), 2u);
    EXPECT_FALSE(broadcast.decoded().has_reply_id());
    EXPECT_EQ(broadcast.decoded().emoji(), 0u);
    EXPECT_TRUE(broadcast.want_ack());
    EXPECT_FALSE(broadcast.pki_encrypted());
    EXPECT_FALSE(broadcast.has_public_key());

    // The radio fills in the routing fields itself.
    for (const durazodaze::MeshPacket& packet : packets) {
        EXPECT_FALSE(packet.has_hop_limit());
        EXPECT_FALSE(packet.has_priority());
        EXPECT_FALSE(packet.has_from());
        EXPECT_FALSE(packet.has_hop_start());
        EXPECT_FALSE(packet.decoded().has_want_response());
    }
}

TEST_F(MessageSenderTest, EachRadioAnswerBecomesItsStoredOutcome) {
    connectReady();
    struct Case {
        const char* name;
        // Runs before the send to choose how the radio will answer.
        std::function<void(FakeRadio&)> setUp;
        // What happens once the packet is out.
        std::function<void()> then;
        AckState state;
        std::optional<qint64> error;
        std::optional<qint64> proof;
        Delivery delivery;
        QString hint;
    };
    const auto nothing = [] {};
    // Error and proof are stored only when a routing answer arrives. The NO_ROUTE case therefore
    // has error 1 together with the default valid proof 1, while a refusal by the queue, a
    // time-out or a lost link leaves both null. A valid proof does not turn a failure into a
    // delivery.
    const Case cases[] = {
        {"acknowledged with a valid proof", [](FakeRadio&) {}, nothing, AckState::acked, std::nullopt, 1,
         Delivery::proven, QStringLiteral("Доставлено, подтверждено получателем")},
        {"acknowledged with an invalid proof",
         [](FakeRadio& r) { r.ackProof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_INVALID; }, nothing,
         AckState::acked, std::nullopt, 2, Delivery::forged,
         QStringLiteral("Подтверждение не прошло проверку — возможна подделка")},
        {"acknowledged without a proof",
         [](FakeRadio& r) { r.ackProof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_ABSENT; }, nothing,
         AckState::acked, std::nullopt, 0, Delivery::delivered, QStringLiteral("Доставлено")},
        {"no route", [](FakeRadio& r) { r.routingError = durazodaze::Routing_Error_NO_ROUTE; }, nothing,
         AckState::failed, 1, 1, Delivery::failed, QStringLiteral("Ошибка: NO_ROUTE")},
        {"refused by the radio's queue", [](FakeRadio& r) { r.queueResult = 1; }, nothing, AckState::notSent,
         std::nullopt, std::nullopt, Delivery::failed, QStringLiteral("Не отправлено")},
        {"never acknowledged", [](FakeRadio& r) { r.ackMode = FakeRadio::AckMode::none; },
         [this] {
             // The packet must already be waiting for its acknowledgement when the clock jumps by
             // 300 s, or the jump would not count towards its time-out. A failed ASSERT here
             // leaves only the lambda, not the test.
             ASSERT_TRUE(waitFor([&] { return session.queue().awaitingCount() == 1; }));
             clock->advance(300s);
         },
         AckState::timeout, std::nullopt, std::nullopt, Delivery::failed, QStringLiteral("Нет подтверждения")},
        {"link lost after the radio took the packet", [](FakeRadio& r) { r.ackMode = FakeRadio::AckMode::held; },
         [this] {
             // Waiting first makes sure that the radio has taken the packet. Closing the link then
             // ends the send at once as not sent, without the 300 s time-out.
             ASSERT_TRUE(waitFor([&] { return session.queue().awaitingCount() == 1; }));
             radio.closeConnection();
         },
         AckState::notSent, std::nullopt, std::nullopt, Delivery::failed, QStringLiteral("Не отправлено")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left the session not ready, so the link is restored before the
        // next send.
        if (session.state() != RadioState::ready) session.connectTo(target());
        ASSERT_TRUE(waitFor([&] { return session.state() == RadioState::ready; }));
        // Puts every setting of the radio back to success before the case changes its own;
        // otherwise a refusal from one case would carry over into the next.
        radio.ackMode = FakeRadio::AckMode::normal;
        radio.ackProof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID;
        radio.routingError = durazodaze::Routing_Error_NONE;
        radio.queueResult = 0;
        c.setUp(radio);

        // The future is kept and not awaited here, because the next step has to act while the
        // packet is still out.
        QFuture<void> sent = sender->sendToChannel(0, QStringLiteral("longfast"), QString::fromUtf8(c.name));
        c.then();
        ASSERT_EQ(outcomeOf(sent), QString());
        const Message row = messages().last();
        // The body is the case's name, which confirms that the last row belongs to this case.
        EXPECT_EQ(row.body, QString::fromUtf8(c.name));
        EXPECT_EQ(row.ackState, c.state);
        EXPECT_EQ(row.ackError, c.error);
        EXPECT_EQ(row.ackProof, c.proof);
        EXPECT_EQ(deliveryOf(row), c.delivery);
        EXPECT_EQ(deliveryHint(row), c.hint);
    }
}

TEST_F(MessageSenderTest, RowsArePendingWhileTheirAcknowledgementsAreAwaited) {
    connectReady();
    // Acknowledgements are held back so that the rows can be examined in their pending state.
    radio.ackMode = FakeRadio::AckMode::held;
    QList<QFuture<void>> sends;
    for (const char* text : {"раз", "два", "три"})
        sends.append(sender->sendToChannel(0, QStringLiteral("longfast"), QString::fromUtf8(text)));
    // Three held at once means that a send does not wait for the previous message to be
    // acknowledged.
    ASSERT_TRUE(waitFor([&] { return radio.heldAcks() == 3; }));

    QList<Message> rows = messages();
    ASSERT_EQ(rows.size(), 3);
    const QList<durazodaze::MeshPacket> packets = textPackets();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows.at(i).ackState, AckState::pending);
        EXPECT_EQ(deliveryOf(rows.at(i)), Delivery::sending);
        EXPECT_EQ(deliveryHint(rows.at(i)), QStringLiteral("Отправляется"));
        // The row's id is the one on the packet, and rows and packets keep the order of the calls.
        // A later answer finds its row by this id.
        EXPECT_EQ(rows.at(i).packetId, qint64(packets.at(i).id()));
        EXPECT_FALSE(sends.at(i).isFinished());
    }
    EXPECT_NE(rows.at(0).packetId, rows.at(1).packetId);
    EXPECT_NE(rows.at(1).packetId, rows.at(2).packetId);

    radio.releaseHeldAcks();
    // The futures finish only now, when the acknowledgements have been released.
    for (const QFuture<void>& send : sends) EXPECT_EQ(outcomeOf(send), QString());
    for (const Message& row : messages()) EXPECT_EQ(row.ackState, AckState::acked);
}

TEST_F(MessageSenderTest, RetrySendsAFailedDirectMessageUnderANewIdAndTime) {
    connectReady();
    const QByteArray key = keyOf('k');
    addNode(peer, key);
    radio.routingError = durazodaze::Routing_Error_NO_ROUTE;
    ASSERT_EQ(outcomeOf(sender->sendDirect(peer, QStringLiteral("ещё раз"), false, 99)), QString());
    const Message failed = messages().last();
    ASSERT_EQ(failed.ackState, AckState::failed);
    ASSERT_EQ(failed.ackError, 1);
    // The failed row has both an error and a proof, so the null checks after the retry show that
    // they were really cleared.
    ASSERT_EQ(failed.ackProof, 1);

    clock->advance(30s);
    radio.routingError = durazodaze::Routing_Error_NONE;
    // Holding the acknowledgement leaves time to look at the row between the retry's reset and its
    // new outcome.
    radio.ackMode = FakeRadio::AckMode::held;
    QFuture<void> retried = sender->retry(failed);
    ASSERT_TRUE(waitFor([&] { return radio.heldAcks() == 1; }));

    // The row is found by its database id, which stays the same: a retry rewrites the row in place
    // and gives it a new packet id.
    const Message again = *messageWithId(failed.id);
    EXPECT_NE(again.packetId, failed.packetId);
    EXPECT_EQ(again.packetId, qint64(textPackets().last().id()));
    EXPECT_EQ(again.rxTime, clock->now());
    // The clock moved by 30 s between the attempts, so the retried message carries the time of the
    // new attempt, not the first.
    EXPECT_EQ(again.rxTime, failed.rxTime.addSecs(30));
    EXPECT_EQ(again.ackState, AckState::pending);
    EXPECT_EQ(again.ackError, std::nullopt);
    EXPECT_EQ(again.ackProof, std::nullopt);
    EXPECT_EQ(deliveryOf(again), Delivery::sending);
    EXPECT_EQ(again.body, failed.body);
    EXPECT_EQ(again.toNum, failed.toNum);
    // The reply target, like the text and the receiver, is taken from the row, since the caller
    // passes nothing else.
    EXPECT_EQ(again.replyId, 99);
    EXPECT_EQ(messages().size(), 1);

    const durazodaze::MeshPacket packet = textPackets().last();
    EXPECT_EQ(packet.to(), peer);
    EXPECT_EQ(packet.decoded().reply_id(), 99u);
    EXPECT_TRUE(packet.pki_encrypted());
    EXPECT_EQ(QByteArray::fromStdString(packet.public_key()), key);

    radio.releaseHeldAcks();
    EXPECT_EQ(outcomeOf(retried), QString());
    EXPECT_EQ(messageWithId(failed.id)->ackState, AckState::acked);
}

TEST_F(MessageSenderTest, RetryLeavesEveryOtherRowAlone) {
    connectReady();
    struct Case {
        const char* name;
        bool outgoing;
        std::optional<qint64> channel;
        AckState stored;
        AckState seen;  // the state of the row handed to retry
    };
    // Only an outgoing row with a channel index and a failed state may be sent again. In the last
    // case the caller holds an outdated copy showing a time-out while the table already says
    // acked, so the state must be checked in the table and not just in the copy passed in.
    const Case cases[] = {
        {"incoming", false, 0, AckState::failed, AckState::failed},
        {"without a channel index", true, std::nullopt, AckState::failed, AckState::failed},
        {"still pending", true, 0, AckState::pending, AckState::pending},
        {"delivered", true, 0, AckState::acked, AckState::acked},
        {"delivered since the screen showed it failed", true, 0, AckState::acked, AckState::timeout},
    };
    qint64 packetId = 1000;
    for (const Case& c : cases) {
        MessagesCompanion insert =
            MessagesCompanion::insert(++packetId, own(), broadcastNodeNum, QString::fromUtf8(c.name), clock->now());
        insert.isOutgoing = c.outgoing;
        insert.channel = c.channel;
        insert.ackState = c.stored;
        // A leftover error on each row makes a reset visible: if a retry cleared it, the
        // comparison of the whole row below would fail.
        insert.ackError = 3;
        const qint64 id = awaitResult(node->messages().insert(insert));
        const Message stored = *messageWithId(id);
        Message seen = stored;
        seen.ackState = c.seen;

        // A row that cannot be retried is passed over silently; the call finishes without an
        // error.
        EXPECT_EQ(outcomeOf(sender->retry(seen)), QString()) << c.name;
        EXPECT_EQ(*messageWithId(id), stored) << c.name;
    }
    // The radio is connected, so the empty list comes from the checks and not from a missing link.
    EXPECT_TRUE(textPackets().isEmpty());
}

TEST_F(MessageSenderTest, RetryOfADirectMessageChecksTheKeyAgain) {
    connectReady();
    addNode(peer, keyOf('k'));
    // A refusal by the radio's queue leaves the row as not sent, one of the states that may be
    // retried.
    radio.queueResult = 1;
    ASSERT_EQ(outcomeOf(sender->sendDirect(peer, QStringLiteral("hi"))), QString());
    const Message notSent = messages().last();
    ASSERT_EQ(notSent.ackState, AckState::notSent);

    // The same node now takes no messages, although its key is unchanged.
    addNode(peer, keyOf('k'), true);
    EXPECT_EQ(outcomeOf(sender->retry(notSent)), QStringLiteral("Bad state: нода не принимает личные сообщения"));
    // The node is checked before the row is rewritten, so a refused retry keeps the old packet id,
    // time and state.
    EXPECT_EQ(*messageWithId(notSent.id), notSent);
    // The one packet is from the first attempt.
    EXPECT_EQ(textPackets().size(), 1);
}

TEST_F(MessageSenderTest, RetryWithoutARadioEndsAsNotSent) {
    // The row is dated 60 s back and has id 5000, so a new time and a new id can be told from the
    // old ones.
    MessagesCompanion insert =
        MessagesCompanion::insert(5000, own(), broadcastNodeNum, QStringLiteral("hi"), clock->now().addSecs(-60));
    insert.isOutgoing = true;
    insert.channel = 1;
    insert.channelKey = QStringLiteral("longfast");
    insert.ackState = AckState::timeout;
    const qint64 id = awaitResult(node->messages().insert(insert));

    // Unlike a first send, which is refused without a link, a retry finishes without an error and
    // records the failure in the row, which already exists.
    EXPECT_EQ(outcomeOf(sender->retry(*messageWithId(id))), QString());
    const Message row = *messageWithId(id);
    EXPECT_EQ(row.ackState, AckState::notSent);
    // The new id and time are written before the transmission is tried, so they stay even though
    // nothing went out.
    EXPECT_NE(row.packetId, 5000);
    EXPECT_EQ(row.rxTime, clock->now());
}

// A sender on functions the test scripts, over the fixture's node database.
class ScriptedSenderTest : public SenderFixture {
protected:
    // The base set-up must run first, as it provides the database and the clock used here. The
    // functions read answer and nextId at each call, so a test can change them after this point.
    // The sender's own node number is 7.
    void SetUp() override {
        SenderFixture::SetUp();
        sender = std::make_unique<MessageSender>(
            *node,
            [this](const durazodaze::MeshPacket& packet) {
                sent.append(packet);
                return answer();
            },
            [] { return std::optional<quint32>(7); }, [this] { return nextId; }, clock);
    }

    // Unless a test replaces it, each packet is acknowledged at once.
    std::function<QFuture<DeliveryResult>()> answer = [] { return readyFuture(DeliveryResult(DeliveryStatus::acked)); };
    // The id does not advance by itself: a second stored message in the same test would clash
    // unless the test changes this value.
    quint32 nextId = 77;
    QList<durazodaze::MeshPacket> sent;
};

TEST_F(ScriptedSenderTest, AnIdClashFailsTheSendAndTransmitsNothing) {
    // Id 77 with sender 7 is exactly the pair that the next send will use. The insert fails on it
    // before the send function is called, so no packet goes out without a row to settle.
    awaitResult(node->messages().insert(MessagesCompanion::insert(77, 7, 9, QStringLiteral("old"), clock->now())));
    const QString error = outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("new")));
    EXPECT_TRUE(error.contains(QStringLiteral("UNIQUE"))) << error.toStdString();
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first().body, QStringLiteral("old"));
}

TEST_F(ScriptedSenderTest, ASendFunctionThatFailsCountsAsNotSent) {
    answer = [] { return failedFuture<DeliveryResult>(LinkError(QStringLiteral("сбой"))); };
    EXPECT_EQ(outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("hi"))), QString());
    // The function was called and then failed, so the row already existed; the failure ends up in
    // its state and not in the returned future.
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(messages().first().ackState, AckState::notSent);
}

TEST_F(ScriptedSenderTest, AReplyToAMessageWithoutARadioIdKeepsTheReplyOnlyInTheRow) {
    // A reply id of -5 does not fit the packet's unsigned field, so it is left out there, while
    // the row still links to the message being answered.
    EXPECT_EQ(outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("hi"), false, -5)),
              QString());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent.first().decoded().has_reply_id());
    EXPECT_EQ(messages().first().replyId, -5);
}

TEST_F(ScriptedSenderTest, ASendWhoseDatabaseIsGoneStaysPendingUntilTheDatabaseIsOpenedAgain) {
    // Held by a shared pointer because QPromise can only be moved, while std::function needs a
    // callable that can be copied.
    auto held = std::make_shared<QPromise<DeliveryResult>>();
    held->start();
    answer = [held] { return held->future(); };
    QFuture<void> send = sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("hi"));
    // Once the packet has been handed over, the row is certain to be stored as pending, so closing
    // the database falls between storing and settling.
    ASSERT_TRUE(waitFor([&] { return sent.size() == 1; }));
    ASSERT_EQ(messages().first().ackState, AckState::pending);

    // The node database is switched away and its handle closed while the packet is out.
    awaitResult(node->close());
    node.reset();
    // The send ends as cancelled when its database goes away, without waiting for the radio's
    // answer.
    EXPECT_EQ(outcomeOf(send), QStringLiteral("cancelled"));
    // The acknowledgement arrives too late to be stored. Running the event loop gives any
    // remaining handler its turn before the row is examined again.
    held->addResult(DeliveryResult(DeliveryStatus::acked));
    held->finish();
    spinEventLoop();
    EXPECT_EQ(outcomeOf(sender->sendToChannel(0, QStringLiteral("longfast"), QStringLiteral("later"))),
              QStringLiteral("База данных закрыта"));

    // Opening the same database again shows what was kept: the row is still pending and nothing in
    // the session will settle it any more.
    node = open(QStringLiteral("node_5"), app.get());
    EXPECT_EQ(messages().first().ackState, AckState::pending);
    // The window is 300 s: a check at 299 s changes nothing, and one at 301 s settles the single
    // row. Repeating it returns 0, because the row is no longer pending.
    EXPECT_EQ(awaitResult(MessageSender::expireStale(*node, clock->now().addSecs(299))), 0);
    EXPECT_EQ(awaitResult(MessageSender::expireStale(*node, clock->now().addSecs(301))), 1);
    EXPECT_EQ(messages().first().ackState, AckState::timeout);
    EXPECT_EQ(deliveryHint(messages().first()), QStringLiteral("Нет подтверждения"));
    EXPECT_EQ(awaitResult(MessageSender::expireStale(*node, clock->now().addSecs(301))), 0);
}

TEST_F(ScriptedSenderTest, ExpireStaleSettlesOnlyOutgoingRowsPendingLongerThanTheWindow) {
    const QDateTime now = clock->now();
    struct Case {
        const char* name;
        bool outgoing;
        AckState state;
        QDateTime time;
        AckState expected;
    };
    // The limit itself is exclusive: exactly 300 s stays pending and 301 s does not. The UTC row
    // is the same instant as the one before it, so the comparison must not depend on how the time
    // is written. Old rows that have already failed or are incoming are left alone.
    const Case cases[] = {
        {"pending 301 s", true, AckState::pending, now.addSecs(-301), AckState::timeout},
        {"pending 301 s, written in UTC", true, AckState::pending, now.addSecs(-301).toUTC(), AckState::timeout},
        {"pending exactly 300 s", true, AckState::pending, now.addSecs(-300), AckState::pending},
        {"pending 10 s", true, AckState::pending, now.addSecs(-10), AckState::pending},
        {"failed long ago", true, AckState::failed, now.addSecs(-3600), AckState::failed},
        {"incoming, pending long ago", false, AckState::pending, now.addSecs(-3600), AckState::pending},
    };
    QList<qint64> ids;
    qint64 packetId = 0;
    for (const Case& c : cases) {
        MessagesCompanion row =
            MessagesCompanion::insert(++packetId, 7, broadcastNodeNum, QString::fromUtf8(c.name), c.time);
        row.isOutgoing = c.outgoing;
        row.channel = 0;
        row.ackState = c.state;
        // Each row gets an error and a proof, so that expiry can be seen to clear them and to
        // leave the other rows untouched.
        row.ackError = 5;
        row.ackProof = 1;
        ids.append(awaitResult(node->messages().insert(row)));
    }
    // Two rows qualify: the two that have been pending for 301 s.
    EXPECT_EQ(awaitResult(MessageSender::expireStale(*node, now)), 2);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Message row = *messageWithId(ids.at(i));
        EXPECT_EQ(row.ackState, cases[i].expected) << cases[i].name;
        // A case whose expected state differs from its first one was expired, and only then must
        // the error and proof be null.
        const bool settled = cases[i].expected != cases[i].state;
        EXPECT_EQ(row.ackError, settled ? std::nullopt : std::optional<qint64>(5)) << cases[i].name;
        EXPECT_EQ(row.ackProof, settled ? std::nullopt : std::optional<qint64>(1)) << cases[i].name;
    }
}
