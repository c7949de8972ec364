// The bubble's facts and the message menu's entries, decided without drawing.
#include "chat/ui/addressed_to_me.h"
#include "chat/ui/bubble_facts.h"
#include "chat/ui/feed_scroll.h"
#include "chat/ui/message_menu.h"

#include "core/proto/messages.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace msgviews {

QDateTime noon(int minute = 0) { return QDateTime(QDate(2026, 3, 1), QTime(12, minute), Qt::LocalTime); }

Message incoming(qint64 packetId = 7, qint64 fromNum = 0x1234) {
    Message m;
    m.packetId = packetId;
    m.fromNum = fromNum;
    m.toNum = 0xFFFFFFFFLL;
    m.body = QStringLiteral("привет");
    m.rxTime = noon(5);
    m.heardOnRadio = true;
    return m;
}

Message outgoing(AckState state = AckState::pending) {
    Message m = incoming();
    m.isOutgoing = true;
    m.heardOnRadio = false;
    m.ackState = state;
    return m;
}

BubbleFacts factsOf(const Message& m, BubblePos pos, bool highlighted = false, bool mention = false,
                    bool mirrorOn = false) {
    return bubbleFacts(BubbleInput{m, pos, highlighted, mention, mirrorOn});
}

// A group of three incoming messages: the author on the oldest, the avatar beside the newest,
// squared left corners where they touch, 1 px of spacing on each touching side.
TEST(BubbleFacts, IncomingGroupOfThree) {
    struct Case {
        BubblePos pos;
        bool author, avatar;
        int topLeft, bottomLeft, above, below;
    };
    const Case cases[] = {
        {BubblePos::first, true, false, 16, 4, 4, 1},
        {BubblePos::middle, false, false, 4, 4, 1, 1},
        {BubblePos::last, false, true, 4, 16, 1, 4},
        {BubblePos::single, true, true, 16, 16, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bubblePosText(c.pos).toStdString());
        const BubbleFacts f = factsOf(incoming(), c.pos);
        EXPECT_TRUE(f.avatarColumn);
        EXPECT_EQ(f.showAuthor, c.author);
        EXPECT_EQ(f.showAvatar, c.avatar);
        EXPECT_EQ(f.radiusTopLeft, c.topLeft);
        EXPECT_EQ(f.radiusBottomLeft, c.bottomLeft);
        EXPECT_EQ(f.radiusTopRight, 16);
        EXPECT_EQ(f.radiusBottomRight, 16);
        EXPECT_EQ(f.spacingAbove, c.above);
        EXPECT_EQ(f.spacingBelow, c.below);
    }
}

TEST(BubbleFacts, OwnBubblesSquareTheRightCornersAndShowNoAuthor) {
    const BubbleFacts middle = factsOf(outgoing(), BubblePos::middle);
    EXPECT_FALSE(middle.avatarColumn);
    EXPECT_FALSE(middle.showAuthor);
    EXPECT_FALSE(middle.showAvatar);
    EXPECT_EQ(middle.radiusTopRight, 4);
    EXPECT_EQ(middle.radiusBottomRight, 4);
    EXPECT_EQ(middle.radiusTopLeft, 16);
    EXPECT_EQ(middle.radiusBottomLeft, 16);
    const BubbleFacts first = factsOf(outgoing(), BubblePos::first);
    EXPECT_EQ(first.radiusTopRight, 16);
    EXPECT_EQ(first.radiusBottomRight, 4);
}

TEST(BubbleFacts, ColourFollowsHighlightThenDirectionThenMention) {
    EXPECT_EQ(factsOf(outgoing(), BubblePos::single, true).colour, BubbleColour::tertiaryContainer);
    EXPECT_EQ(factsOf(outgoing(), BubblePos::single).colour, BubbleColour::primaryContainer);
    EXPECT_EQ(factsOf(outgoing(), BubblePos::single, false, true).colour, BubbleColour::primaryContainer);
    EXPECT_EQ(factsOf(incoming(), BubblePos::single, false, true).colour, BubbleColour::mention);
    EXPECT_EQ(factsOf(incoming(), BubblePos::single).colour, BubbleColour::surfaceContainerHigh);
    EXPECT_EQ(factsOf(incoming(), BubblePos::single, true, true).colour, BubbleColour::tertiaryContainer);
}

TEST(BubbleFacts, SourceMarks) {
    Message direct = incoming();
    direct.hopStart = 3;
    direct.hopLimit = 3;
    direct.rxSnr = 6.25;
    direct.rxRssi = -90;
    Message relayed = incoming();
    relayed.hopStart = 5;
    relayed.hopLimit = 3;
    relayed.rxSnr = 6.25;
    Message noHops = incoming();
    Message mirrored = incoming();
    mirrored.heardOnRadio = false;
    mirrored.heardOnMirror = true;
    Message sentSeen = outgoing(AckState::acked);
    sentSeen.heardOnMirror = true;

    const SourceMarkFact rx{QStringLiteral("radio"), QStringLiteral("RX"), QStringLiteral("Слышно в эфире")};
    struct Case {
        const char* name;
        Message message;
        bool mirrorOn;
        QList<SourceMarkFact> marks;
    };
    const Case cases[] = {
        {"direct",
         direct,
         false,
         {rx,
          {QStringLiteral("branch"), QStringLiteral("0"), QStringLiteral("Хопов: 0")},
          {QString(), QStringLiteral("S 6.3 · R -90"), QString()}}},
        {"relayed twice",
         relayed,
         false,
         {rx, {QStringLiteral("branch"), QStringLiteral("2"), QStringLiteral("Хопов: 2")}}},
        {"hop fields missing", noHops, true, {rx}},
        {"mirror only, mirror on",
         mirrored,
         true,
         {{QStringLiteral("globe"), QStringLiteral("NET"), QStringLiteral("Из зеркала")}}},
        {"mirror only, mirror off", mirrored, false, {}},
        {"own, seen by the mirror",
         sentSeen,
         true,
         {{QStringLiteral("radio"), QStringLiteral("TX"), QStringLiteral("Отправлено в эфир")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto marks = sourceMarks(c.message, c.mirrorOn);
        ASSERT_EQ(marks.size(), c.marks.size());
        for (qsizetype i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].icon, c.marks[i].icon);
            EXPECT_EQ(marks[i].text, c.marks[i].text);
            EXPECT_EQ(marks[i].tooltip, c.marks[i].tooltip);
        }
    }
}

TEST(BubbleFacts, DeliveryMarks) {
    Message proven = outgoing(AckState::acked);
    proven.ackProof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID;
    Message forged = outgoing(AckState::acked);
    forged.ackProof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_INVALID;
    struct Case {
        const char* name;
        Message message;
        AckMark mark;
        AckColour colour;
        QString hint;
    };
    const Case cases[] = {
        {"pending", outgoing(AckState::pending), AckMark::clock, AckColour::outline, QStringLiteral("Отправляется")},
        {"acked", outgoing(AckState::acked), AckMark::doubleTick, AckColour::primary, QStringLiteral("Доставлено")},
        {"proven", proven, AckMark::verifiedSeal, AckColour::green,
         QStringLiteral("Доставлено, подтверждено получателем")},
        {"forged", forged, AckMark::crossedShield, AckColour::error,
         QStringLiteral("Подтверждение не прошло проверку — возможна подделка")},
        {"timeout", outgoing(AckState::timeout), AckMark::exclamation, AckColour::error,
         QStringLiteral("Нет подтверждения")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BubbleFacts f = factsOf(c.message, BubblePos::single);
        EXPECT_EQ(f.ack, c.mark);
        EXPECT_EQ(f.ackColour, c.colour);
        EXPECT_EQ(f.ackHint, c.hint);
    }
    EXPECT_EQ(factsOf(incoming(), BubblePos::single).ack, AckMark::none);
}

TEST(BubbleFacts, RelayChipOnlyForMirroredMessagesWhileTheMirrorIsOn) {
    Message m = incoming();
    m.relayCount = 3;
    m.mirrorId = 42;
    const BubbleFacts on = factsOf(m, BubblePos::single, false, false, true);
    EXPECT_TRUE(on.relayChip);
    EXPECT_EQ(on.relayCount, 3);
    EXPECT_EQ(on.relayHint, QStringLiteral("Шлюзы: 3. Показать на карте"));
    EXPECT_FALSE(factsOf(m, BubblePos::single).relayChip);
    m.mirrorId.reset();
    EXPECT_FALSE(factsOf(m, BubblePos::single, false, false, true).relayChip);
}

TEST(BubbleFacts, TimeAndQuote) {
    Message m = incoming();
    m.rxTime = QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(factsOf(m, BubblePos::single).time, QStringLiteral("09:05"));
    EXPECT_EQ(quoteText(nullptr, QStringLiteral("Аня")), QStringLiteral("Ответ на сообщение"));
    EXPECT_EQ(quoteText(&m, QStringLiteral("Аня")), QStringLiteral("Аня: привет"));
    EXPECT_EQ(quoteText(&m, QString()), QStringLiteral(": привет"));
    const QVariantMap v = factsOf(m, BubblePos::first).toVariant();
    EXPECT_EQ(v.value(QStringLiteral("colour")).toString(), QStringLiteral("surfaceContainerHigh"));
    EXPECT_EQ(v.value(QStringLiteral("radiusBottomLeft")).toInt(), 4);
}

// Messages addressed to the user take the mention colour: the own short name as a whole word,
// or a reply to an own message.
TEST(BubbleFacts, AddressedToMe) {
    Message own = outgoing();
    own.packetId = 50;
    Message fromOwnNode = incoming(51, 0xAB);  // sent from the own node by another program
    Message other = incoming(52, 0x99);
    const auto text = [](const char* body, std::optional<qint64> replyId = std::nullopt) {
        Message m = incoming(60);
        m.body = QString::fromUtf8(body);
        m.replyId = replyId;
        return m;
    };
    struct Case {
        const char* name;
        Message message;
        const Message* answered;
        std::optional<quint32> ownNum;
        const char* shortName;
        bool toMe;
    };
    const Case cases[] = {
        {"short name, other case, before a comma", text("fake, ты тут?"), nullptr, 0xAB, "FAKE", true},
        {"short name inside a word", text("fakes"), nullptr, 0xAB, "FAKE", false},
        {"short name after _", text("_fake"), nullptr, 0xAB, "FAKE", false},
        {"blank short name", text("привет всем"), nullptr, 0xAB, "  ", false},
        {"reply to an own outgoing message", text("да", 50), &own, std::nullopt, "", true},
        {"reply to the own node's message", text("да", 51), &fromOwnNode, 0xAB, "", true},
        {"same, no radio linked", text("да", 51), &fromOwnNode, std::nullopt, "", false},
        {"reply to someone else", text("да", 52), &other, 0xAB, "FAKE", false},
        {"reply to a message not loaded", text("да", 53), nullptr, 0xAB, "FAKE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(addressedToMe(c.message, c.answered, c.ownNum, QString::fromUtf8(c.shortName)), c.toMe);
    }
    // Incoming bubbles take the mention colour; an own bubble or a highlight keeps its own.
    EXPECT_EQ(factsOf(incoming(), BubblePos::single, false, true).colour, BubbleColour::mention);
    EXPECT_EQ(factsOf(incoming(), BubblePos::single, true, true).colour, BubbleColour::tertiaryContainer);
    EXPECT_EQ(factsOf(incoming(), BubblePos::single, false, true).toVariant().value(QStringLiteral("colour")),
              QStringLiteral("mention"));
}

QStringList kinds(const QList<MenuEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) {
        switch (e.kind) {
            case MenuEntryKind::reactions:
                out << QStringLiteral("reactions");
                break;
            case MenuEntryKind::reply:
                out << QStringLiteral("reply");
                break;
            case MenuEntryKind::copyText:
                out << QStringLiteral("copy");
                break;
            case MenuEntryKind::divider:
                out << QStringLiteral("divider");
                break;
            case MenuEntryKind::identifier:
                out << QStringLiteral("id:") + e.title;
                break;
            case MenuEntryKind::retry:
                out << QStringLiteral("retry");
                break;
        }
    }
    return out;
}

TEST(MessageMenu, EntriesPerCondition) {
    Message mirrorOnly = incoming(0);
    mirrorOnly.heardOnRadio = false;
    mirrorOnly.mirrorId = 9;
    const QStringList radioIds{QStringLiteral("id:ID пакета"), QStringLiteral("id:ID пакета (hex)"),
                               QStringLiteral("id:Отправитель")};
    struct Case {
        const char* name;
        Message message;
        bool canReply, ready;
        QStringList kinds;
    };
    const Case cases[] = {
        {"read-only chat", incoming(), false, true, QStringList{"copy", "divider"} + radioIds},
        {"mirror-only message, read-only chat",
         mirrorOnly,
         false,
         true,
         {"copy", "divider", "id:ID в зеркале", "id:Отправитель"}},
        {"radio disconnected, failed own message", outgoing(AckState::failed), true, false,
         QStringList{"reply", "copy", "divider"} + radioIds},
        {"ready, timed out own message", outgoing(AckState::timeout), true, true,
         QStringList{"reactions", "reply", "copy", "divider"} + radioIds + QStringList{"retry"}},
        {"ready, never sent", outgoing(AckState::notSent), true, true,
         QStringList{"reactions", "reply", "copy", "divider"} + radioIds + QStringList{"retry"}},
        {"ready, pending", outgoing(AckState::pending), true, true,
         QStringList{"reactions", "reply", "copy", "divider"} + radioIds},
        {"ready, acked", outgoing(AckState::acked), true, true,
         QStringList{"reactions", "reply", "copy", "divider"} + radioIds},
        {"ready, incoming", incoming(), true, true, QStringList{"reactions", "reply", "copy", "divider"} + radioIds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kinds(messageMenuEntries({c.message, c.canReply, c.ready, {}})), c.kinds);
    }
}

TEST(MessageMenu, DefaultQuickRowAndCopiedValues) {
    const auto entries = messageMenuEntries({incoming(255), true, true, {}});
    ASSERT_EQ(entries.first().kind, MenuEntryKind::reactions);
    // The quick row's last cell opens the full picker.
    EXPECT_EQ(entries.first().title, QStringLiteral("Другие эмодзи"));
    EXPECT_EQ(entries.first().emoji, (QStringList{"👍", "❤️", "😂", "😮", "😢", "👎", "🔥", "👏", "🙏", "🤝", "👋"}));
    const auto copy = std::find_if(entries.begin(), entries.end(),
                                   [](const MenuEntry& e) { return e.kind == MenuEntryKind::copyText; });
    EXPECT_EQ(copy->value, QStringLiteral("привет"));
    const auto hex = std::find_if(entries.begin(), entries.end(),
                                  [](const MenuEntry& e) { return e.title == QStringLiteral("ID пакета (hex)"); });
    ASSERT_NE(hex, entries.end());
    EXPECT_EQ(hex->value, QStringLiteral("0x000000ff"));

    // Recently used emoji come first.
    const auto recent = messageMenuEntries({incoming(), true, true, {QStringLiteral("🎉")}});
    EXPECT_EQ(recent.first().emoji.first(), QStringLiteral("🎉"));
    EXPECT_EQ(recent.first().emoji.size(), 11);
}

TEST(MessageMenu, ModelIsFixedWhenOpened) {
    MessageMenuModel model;
    model.open({outgoing(AckState::timeout), true, false, {}});
    const int closedCount = model.rowCount();
    EXPECT_EQ(model.data(model.index(0), MessageMenuModel::KindRole).toString(), QStringLiteral("reply"));
    EXPECT_EQ(closedCount, 6);
    EXPECT_EQ(model.roleNames().value(MessageMenuModel::EmojiRole), QByteArray("emoji"));
}

TEST(FeedScroll, ButtonBadgeAndJump) {
    EXPECT_TRUE(feedscroll::atBottom(0));
    EXPECT_TRUE(feedscroll::atBottom(149));
    EXPECT_FALSE(feedscroll::atBottom(150));
    EXPECT_EQ(feedscroll::downBadge(0), QString());
    EXPECT_EQ(feedscroll::downBadge(999), QStringLiteral("999"));
    EXPECT_EQ(feedscroll::downBadge(1000), QStringLiteral("999+"));
    EXPECT_FALSE(feedscroll::jumpsToBottom(1800, 600));
    EXPECT_TRUE(feedscroll::jumpsToBottom(1801, 600));
}

}  // namespace msgviews
