/*
 * Checks the small pure functions around sending a message, without a radio or a database. Rows
 * built by a helper go through the mapping from acknowledgement columns to a delivery state and
 * its hint, and nodes go through the test of whether a direct message is possible. The byte count
 * and the error texts checked here are what the sender's length limit and refusals rest on.
 */
#include "mesh/delivery.h"
#include "mesh/direct_block.h"
#include "mesh/message_bytes.h"
#include "mesh/message_send_error.h"
#include "store/tables/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Leaves every other field at its default, since the state and the hint depend only on these
// columns.
Message outgoing(AckState state, std::optional<qint64> proof = std::nullopt,
                 std::optional<qint64> error = std::nullopt) {
    Message m;
    m.isOutgoing = true;
    m.ackState = state;
    m.ackProof = proof;
    m.ackError = error;
    return m;
}

}  // namespace

TEST(Delivery, StateAndHintFollowTheAcknowledgementColumns) {
    struct Case {
        const char* name;
        Message row;
        Delivery delivery;
        QString hint;
    };
    const QString sending = QStringLiteral("Отправляется");
    const QString delivered = QStringLiteral("Доставлено");
    // Proof matters only for acked rows: 1 is proven, 2 is forged, and 0, 3 or null are plainly
    // delivered. The pending row carries proof 1 and error 1 to show that both are ignored. For
    // failed rows a missing error reads as NONE, and a code without a name, such as 17, is shown
    // as its number.
    const Case cases[] = {
        {"none", outgoing(AckState::none), Delivery::sending, sending},
        {"pending", outgoing(AckState::pending, 1, 1), Delivery::sending, sending},
        {"acked, valid proof", outgoing(AckState::acked, 1), Delivery::proven,
         QStringLiteral("Доставлено, подтверждено получателем")},
        {"acked, invalid proof", outgoing(AckState::acked, 2), Delivery::forged,
         QStringLiteral("Подтверждение не прошло проверку — возможна подделка")},
        {"acked, no proof", outgoing(AckState::acked), Delivery::delivered, delivered},
        {"acked, proof absent", outgoing(AckState::acked, 0), Delivery::delivered, delivered},
        {"acked, no key for the proof", outgoing(AckState::acked, 3), Delivery::delivered, delivered},
        {"failed, no route", outgoing(AckState::failed, 1, 1), Delivery::failed, QStringLiteral("Ошибка: NO_ROUTE")},
        {"failed, last named error", outgoing(AckState::failed, std::nullopt, 39), Delivery::failed,
         QStringLiteral("Ошибка: PKI_SEND_FAIL_PUBLIC_KEY")},
        {"failed without an error", outgoing(AckState::failed), Delivery::failed, QStringLiteral("Ошибка: NONE")},
        {"failed, unnamed error", outgoing(AckState::failed, std::nullopt, 17), Delivery::failed,
         QStringLiteral("Ошибка: 17")},
        {"timeout", outgoing(AckState::timeout, 1), Delivery::failed, QStringLiteral("Нет подтверждения")},
        {"not sent", outgoing(AckState::notSent), Delivery::failed, QStringLiteral("Не отправлено")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deliveryOf(c.row), c.delivery) << c.name;
        EXPECT_EQ(deliveryHint(c.row), c.hint) << c.name;
    }
}

TEST(DirectBlock, NeedsAStoredKeyAndAMessagableNode) {
    Node withKey;
    withKey.num = 7;
    withKey.publicKey = QByteArray(32, '\x42');
    // An empty key differs from a null one in the database, but both must block the message.
    Node emptyKey = withKey;
    emptyKey.publicKey = QByteArray();
    Node noKey = withKey;
    noKey.publicKey = std::nullopt;
    Node unmessagable = withKey;
    unmessagable.isUnmessagable = true;
    Node keylessAndUnmessagable = noKey;
    keylessAndUnmessagable.isUnmessagable = true;

    EXPECT_EQ(directBlock(std::nullopt), DirectBlock::noKey);
    EXPECT_EQ(directBlock(noKey), DirectBlock::noKey);
    EXPECT_EQ(directBlock(emptyKey), DirectBlock::noKey);
    // When both reasons apply, the missing key is the one reported.
    EXPECT_EQ(directBlock(keylessAndUnmessagable), DirectBlock::noKey);
    EXPECT_EQ(directBlock(unmessagable), DirectBlock::unmessagable);
    EXPECT_EQ(directBlock(withKey), std::nullopt);
}

TEST(MessageBytes, CountsUtf8Bytes) {
    EXPECT_EQ(messageBytes(u""), 0);
    EXPECT_EQ(messageBytes(u"abc"), 3);
    // Each of these letters takes two bytes, so 100 of them make 200. The count is of neither
    // letters nor UTF-16 units: the emoji below is two units but four bytes.
    EXPECT_EQ(messageBytes(QString(100, QChar(u'ж'))), 200);
    EXPECT_EQ(messageBytes(u"€"), 3);
    EXPECT_EQ(messageBytes(u"😀"), 4);
}

TEST(MessageSendError, ReadsAsItIsShown) {
    // A state error shows the "Bad state: " prefix in text() but not in message(). The length
    // error is of the argument kind and its text has no prefix.
    EXPECT_EQ(MessageSendError::noLink().text(), QStringLiteral("Bad state: нет соединения с нодой"));
    EXPECT_EQ(MessageSendError::noLink().message(), QStringLiteral("нет соединения с нодой"));
    EXPECT_EQ(MessageSendError::noKey().text(),
              QStringLiteral("Bad state: нет публичного ключа ноды — дождитесь её NodeInfo"));
    EXPECT_EQ(MessageSendError::unmessagable().text(), QStringLiteral("Bad state: нода не принимает личные сообщения"));
    EXPECT_EQ(MessageSendError::tooLong().text(), QStringLiteral("длиннее 200 байт"));
    EXPECT_EQ(MessageSendError::tooLong().kind(), MessageSendError::Kind::argument);
}
