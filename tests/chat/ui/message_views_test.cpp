// The bubble's facts, the message menu's entries and the message list's rows and scroll rules,
// decided without drawing.
#include "chat/ui/addressed_to_me.h"
#include "chat/ui/bubble_facts.h"
#include "chat/ui/chat_context.h"
#include "chat/ui/feed_filter_model.h"
#include "chat/ui/feed_scroll.h"
#include "chat/ui/message_menu.h"
#include "chat/ui/message_rows_model.h"

#include "app/provider_container.h"
#include "chat/chat_feed_model.h"
#include "chat/read_marker.h"
#include "fake_clock.h"
#include "store/live_fixture.h"
#include "store/sql/wait_for.h"
#include "support/memory_secret_store.h"

#include "core/proto/messages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDate>
#include <QSignalSpy>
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

TEST(BubbleFacts, LockAndSignatureMarks) {
    Message m = incoming();
    EXPECT_FALSE(factsOf(m, BubblePos::single).pkiEncrypted);
    EXPECT_FALSE(factsOf(m, BubblePos::single).signedBySender);
    m.pkiEncrypted = true;
    m.xeddsaSigned = true;
    const QVariantMap v = factsOf(m, BubblePos::single).toVariant();
    EXPECT_TRUE(v.value(QStringLiteral("pkiEncrypted")).toBool());
    EXPECT_TRUE(v.value(QStringLiteral("signed")).toBool());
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

// Bringing a message into view: where the list's top edge goes for an alignment, and the steps
// of a viewport towards a message that is not built yet. The list's content runs from -2000
// (the oldest end) to 0; the viewport is 600 high, so its top edge lies within -2000 … -600.
TEST(FeedScroll, RevealAndStepTowardsAMessage) {
    const feedscroll::Span span{-1200, -2000, -600, 600};
    struct Reveal {
        double itemY, itemHeight, alignment, y;
    };
    const Reveal reveals[] = {
        {-1000, 100, 0, -1500},    // its bottom at the viewport's bottom
        {-1000, 100, 1, -1000},    // its top at the viewport's top
        {-1000, 100, 0.5, -1250},  // centred
        {-1000, 100, 0.9, -1050},  // near the top, as the first unread message opens
        {-1950, 100, 1, -1950},   {-1990, 100, 1, -1990}, {-2100, 100, 1, -2000},  // kept within the content
        {-80, 80, 0.9, -600},  // at the newest end: the list stays there
    };
    for (const Reveal& r : reveals) {
        SCOPED_TRACE(r.itemY);
        SCOPED_TRACE(r.alignment);
        EXPECT_DOUBLE_EQ(feedscroll::revealY(span, r.itemY, r.itemHeight, r.alignment), r.y);
    }

    // The rows between a row brought to an alignment and the bottom edge, with half a row left
    // free: the list lays the row that many rows newer out at the bottom edge.
    struct Below {
        double viewport, rowHeight, alignment;
        int rows;
    };
    const Below belows[] = {
        {600, 50, 0.9, 9},   // 0.9 × 550 / 50 = 9.9, less half a row
        {600, 50, 0.5, 5},   // 5.5 - 0.5
        {600, 50, 0, 0},     // at the bottom edge itself
        {600, 50, 1, 10},    // 11 - 0.5
        {600, 60, 0.9, 7},   // 8.1 - 0.5
        {600, 0, 0.9, 0},    // no row built: nothing to tell by
        {600, 700, 0.9, 0},  // a row taller than the viewport
    };
    for (const Below& b : belows) {
        SCOPED_TRACE(b.rowHeight);
        SCOPED_TRACE(b.alignment);
        EXPECT_EQ(feedscroll::rowsBelow(b.viewport, b.rowHeight, b.alignment), b.rows);
    }

    // Older messages lie above: nothing built or the oldest built below the target goes up.
    EXPECT_EQ(feedscroll::stepDirection(-1, -1, 10), 1);
    EXPECT_EQ(feedscroll::stepDirection(0, 9, 10), 1);
    EXPECT_EQ(feedscroll::stepDirection(0, 10, 10), -1);
    EXPECT_EQ(feedscroll::stepDirection(20, 30, 10), -1);
    EXPECT_DOUBLE_EQ(feedscroll::stepY(span, 1), -1800);
    EXPECT_DOUBLE_EQ(feedscroll::stepY(span, -1), -600);
    EXPECT_DOUBLE_EQ(feedscroll::stepY({-1900, -2000, -600, 600}, 1), -2000);
    // At the end the position no longer changes: the search stops there.
    EXPECT_DOUBLE_EQ(feedscroll::stepY({-2000, -2000, -600, 600}, 1), -2000);

    // Older messages load nearer than 400 px to the oldest loaded one.
    EXPECT_TRUE(feedscroll::loadsOlder(0));
    EXPECT_TRUE(feedscroll::loadsOlder(399));
    EXPECT_FALSE(feedscroll::loadsOlder(400));
    EXPECT_TRUE(feedscroll::loadsOlder(-5));
}

TEST(FeedScroll, HighlightLastsFromTheLatestJump) {
    FakeClock clock;
    FeedScroll scroll(clock.delay());
    scroll.highlight(7);
    EXPECT_EQ(scroll.highlighted(), 7);
    clock.advance(std::chrono::milliseconds(600));
    scroll.highlight(9);
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(scroll.highlighted(), 9) << "the first jump's pause left the second alone";
    clock.advance(std::chrono::milliseconds(599));
    EXPECT_EQ(scroll.highlighted(), 9);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(scroll.highlighted(), 0);

    FeedScroll::savePosition(QStringLiteral("маяк"), 1234, 42);
    EXPECT_EQ(FeedScroll::savedPacket(QStringLiteral("маяк")), 1234);
    EXPECT_EQ(FeedScroll::savedGap(QStringLiteral("маяк")), 42);
    EXPECT_EQ(FeedScroll::savedPacket(QStringLiteral("dm:5")), 0);
}

// The rows of the message list over a real feed: reactions belong to their message, the divider
// stands above the oldest unread message, day chips, read marks and quotes.
class MessageListRows : public LiveFixture {
protected:
    void put(qint64 packetId, const Msg& m, std::optional<qint64> replyId = std::nullopt) {
        MessagesCompanion row = rowOf(m, packetId);
        if (replyId) row.replyId = *replyId;
        awaitResult(node->messages().insert(row));
    }
    QList<qint64> packets(const FeedFilterModel& model) {
        QList<qint64> ids;
        for (int r = 0; r < model.rowCount(); ++r) ids.append(model.messageAt(r).packetId);
        return ids;
    }
};

TEST_F(MessageListRows, ReactionsDividerDaysMarksAndQuotes) {
    const QString ops = QStringLiteral("ops");
    const QDateTime day = at(0);
    put(1, {.from = 2, .key = ops, .time = day.addDays(-1), .body = QStringLiteral("вчера")});
    put(2, {.from = 2, .key = ops, .time = day, .body = QStringLiteral("привет")});
    put(3, {.from = 3, .key = ops, .time = day.addSecs(60), .body = QStringLiteral("как дела")});
    // A thumbs-up reply without the flag: a reaction, drawn on message 2.
    put(4, {.from = 3, .key = ops, .time = day.addSecs(120), .body = QStringLiteral("👍")}, 2);
    // A reaction to a message that is not loaded: not shown at all.
    put(5, {.from = 3, .key = ops, .time = day.addSecs(180), .emoji = 1, .body = QStringLiteral("❤️")}, 999);
    // A text reply and an emoji that answers nothing: ordinary messages.
    put(6, {.from = 2, .key = ops, .time = day.addSecs(240), .body = QStringLiteral("ок")}, 2);
    put(7, {.from = 3, .key = ops, .time = day.addSecs(300), .body = QStringLiteral("🔥")});
    put(8, {.from = 2, .key = ops, .time = day.addSecs(360), .body = QStringLiteral("ответ")}, 999);
    put(9, {.from = 1, .key = ops, .time = day.addSecs(420), .outgoing = true, .body = QStringLiteral("моё")});
    put(10, {.from = 3, .key = ops, .time = day.addSecs(480), .emoji = 1, .body = QStringLiteral("🔥")}, 9);

    ChatFeedModel feed(*sources, ops);
    FeedFilterModel model;
    model.setFeed(&feed);
    ASSERT_TRUE(waitFor([&] { return feed.rowCount() == 10; }));
    EXPECT_EQ(packets(model), (QList<qint64>{9, 8, 7, 6, 3, 2, 1}));

    // The divider: the oldest incoming message after the mark; none without a mark.
    EXPECT_EQ(model.dividerRow(), -1);
    QSignalSpy divider(&model, &FeedFilterModel::dividerChanged);
    model.setEntryMark(day);
    EXPECT_EQ(model.dividerRow(), 4) << "message 3";
    EXPECT_EQ(divider.count(), 1);
    model.setEntryMark(day.addSecs(420));
    EXPECT_EQ(model.dividerRow(), -1) << "only a reaction is later";
    model.setEntryMark(QDateTime());
    EXPECT_EQ(model.dividerRow(), -1);

    // Day chips above the first message of each day (in the reversed list: above its oldest).
    EXPECT_FALSE(model.startsDay(0));
    EXPECT_TRUE(model.startsDay(5));
    EXPECT_TRUE(model.startsDay(6)) << "the oldest loaded message";

    // The newest message on screen moves the mark to the newest incoming one at or above it;
    // at the newest end reactions count too.
    EXPECT_EQ(model.readMark(0), day.addSecs(480));
    EXPECT_EQ(model.readMark(1), day.addSecs(360));
    EXPECT_EQ(model.readMark(4), day.addSecs(60));
    EXPECT_FALSE(model.readMark(7).isValid());

    // Quotes: the answered message when it is loaded.
    const BubbleQuote loaded = model.quote(3);
    EXPECT_TRUE(loaded.shown);
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.body, QStringLiteral("привет"));
    EXPECT_EQ(loaded.replyId, 2);
    const BubbleQuote missing = model.quote(1);
    EXPECT_TRUE(missing.shown);
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.text, QStringLiteral("Ответ на сообщение"));
    EXPECT_FALSE(model.quote(0).shown);
    EXPECT_EQ(model.rowOfPacket(2), 5);
    EXPECT_EQ(model.rowOfPacket(4), -1) << "a reaction is no row";

    // A new message is one more row; the divider stays on its message.
    model.setEntryMark(day);
    put(11, {.from = 2, .key = ops, .time = day.addSecs(540), .body = QStringLiteral("новое")});
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 8; }));
    EXPECT_EQ(model.dividerRow(), 5);
    EXPECT_EQ(model.messageAt(model.dividerRow()).packetId, 3);
}

// A row's plain body as its text draws it: hyphenated words kept whole with a non-breaking hyphen,
// a hyphen between blanks left alone; the body itself as it came.
TEST_F(MessageListRows, PlainBodyKeepsHyphenatedWordsWhole) {
    const QString ops = QStringLiteral("ops");
    put(1, {.from = 2, .key = ops, .time = at(0), .body = QStringLiteral("по mesh-сети - да, Wi-Fi")});
    ChatFeedModel feed(*sources, ops);
    FeedFilterModel model;
    model.setFeed(&feed);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    const BubbleRow row = model.rowValue(0);
    EXPECT_EQ(row.body, QStringLiteral("по mesh-сети - да, Wi-Fi"));
    EXPECT_EQ(row.plainBody, QString::fromUtf8("по mesh\u2011сети - да, Wi\u2011Fi"));
}

// Messages of an ignored node are drawn folded only while asked for (their reactions never);
// those the word filter matches are marked only while the screen shows them; changing who is
// ignored re-marks the rows that stay. The rules are the program's: its settings and node rows,
// read through the chat screens' context.
TEST_F(MessageListRows, IgnoredAndFilteredMessagesAreMarked) {
    ProviderContainer::Options options;
    options.documentsFolder = path(QStringLiteral("Documents"));
    options.journalFolder = path(QStringLiteral("logs"));
    options.secretStore = std::make_shared<MemorySecretStore>();
    ProviderContainer providers(options);
    awaitResult(providers.prepareNodeDb());
    ASSERT_TRUE(waitFor([&] { return providers.liveSettings().ready(); }));
    AppSettings& settings = providers.appSettings();
    awaitResult(settings.saveMessagesFilterOn(true));
    awaitResult(settings.saveMessagesFilterWords(QStringLiteral(R"(["спам"])")));
    awaitResult(settings.saveMessagesShowIgnored(true));
    AppDatabase& database = providers.liveSources().database();
    const auto ignore = [&](bool ignored) {
        NodesCompanion row;
        row.num = 3;
        row.onRadio = true;
        row.isIgnored = ignored;
        awaitResult(database.nodes().upsert(row));
    };
    ignore(true);

    const QString ops = QStringLiteral("ops");
    const QDateTime day = at(0);
    const auto write = [&](qint64 packetId, const Msg& m, std::optional<qint64> replyId = std::nullopt) {
        MessagesCompanion row = rowOf(m, packetId);
        if (replyId) row.replyId = *replyId;
        awaitResult(database.messages().insert(row));
    };
    write(1, {.from = 2, .key = ops, .time = day, .body = QStringLiteral("привет")});
    write(2, {.from = 3, .key = ops, .time = day.addSecs(60), .body = QStringLiteral("от игнорируемой")});
    write(3, {.from = 3, .key = ops, .time = day.addSecs(120), .emoji = 1, .body = QStringLiteral("👍")}, 1);
    write(4, {.from = 2, .key = ops, .time = day.addSecs(180), .body = QStringLiteral("купи спам")});
    write(5, {.from = 1, .key = ops, .time = day.addSecs(240), .outgoing = true, .body = QStringLiteral("спам моё")});

    ChatContext context(providers);
    ChatFeedModel feed(providers.liveSources(), ops);
    FeedFilterModel model(&context);
    model.setShowFiltered(true);
    model.setFeed(&feed);
    ASSERT_TRUE(waitFor([&] { return feed.rowCount() == 5; }));
    const auto marks = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex i = model.index(r, 0);
            out.append(QStringLiteral("%1%2%3")
                           .arg(model.messageAt(r).packetId)
                           .arg(i.data(FeedFilterModel::FilteredRole).toBool() ? "f" : "")
                           .arg(i.data(FeedFilterModel::CollapsedRole).toBool() ? "c" : ""));
        }
        return out;
    };
    const QStringList all{"5", "4f", "2c", "1"};
    EXPECT_TRUE(waitFor([&] { return marks() == all; }))
        << marks().join(' ').toStdString() << ": own messages are never filtered";
    EXPECT_TRUE(model.reactionChips(1).isEmpty()) << "an ignored node's reaction is not shown";

    model.setShowFiltered(false);
    EXPECT_EQ(marks(), (QStringList{"5", "2c", "1"}));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ignore(false);
    EXPECT_TRUE(waitFor([&] { return marks() == QStringList{"5", "2", "1"}; })) << marks().join(' ').toStdString();
    EXPECT_GE(changed.count(), 1) << "the row that stays is told it is no longer folded";
    EXPECT_EQ(reset.count(), 0);
    ignore(true);
    awaitResult(settings.saveMessagesShowIgnored(false));
    EXPECT_TRUE(waitFor([&] {
        return marks() == QStringList{"5", "1"};
    })) << marks().join(' ').toStdString()
        << ": ignored nodes' messages dropped when not asked for";
}

// The feed's rules with a count of the rows it filters.
class CountingFeedFilter : public FeedFilterModel {
public:
    using FeedFilterModel::FeedFilterModel;
    mutable int filtered = 0;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        ++filtered;
        return FeedFilterModel::filterAcceptsRow(sourceRow, sourceParent);
    }
};

// Node rows change all the time (every packet heard refreshes its sender's row): one that leaves
// the rules as they were (who is ignored, the word filter) renames the authors shown and filters
// no row again; one that changes who is ignored filters them again.
TEST_F(MessageListRows, ANodeChangeThatKeepsTheRulesFiltersNoRowAgain) {
    ProviderContainer::Options options;
    options.documentsFolder = path(QStringLiteral("Documents"));
    options.journalFolder = path(QStringLiteral("logs"));
    options.secretStore = std::make_shared<MemorySecretStore>();
    ProviderContainer providers(options);
    awaitResult(providers.prepareNodeDb());
    ASSERT_TRUE(waitFor([&] { return providers.liveSettings().ready(); }));
    awaitResult(providers.appSettings().saveMessagesFilterOn(true));
    awaitResult(providers.appSettings().saveMessagesFilterWords(QStringLiteral(R"(["спам"])")));
    AppDatabase& database = providers.liveSources().database();
    const auto node = [&](const QString& name, bool ignored) {
        NodesCompanion row;
        row.num = 2;
        row.onRadio = true;
        row.longName = name;
        row.isIgnored = ignored;
        awaitResult(database.nodes().upsert(row));
    };
    node(QStringLiteral("Маяк"), false);
    const QString ops = QStringLiteral("ops");
    for (int i = 0; i < 20; ++i)
        awaitResult(database.messages().insert(
            rowOf({.from = 2, .key = ops, .time = at(0).addSecs(60 * i), .body = QStringLiteral("сообщение %1").arg(i)},
                  i + 1)));

    ChatContext context(providers);
    ChatFeedModel feed(providers.liveSources(), ops);
    CountingFeedFilter model(&context);
    model.setFeed(&feed);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 20; }));
    ASSERT_TRUE(waitFor(
        [&] { return model.index(0, 0).data(FeedFilterModel::AuthorRole).toString() == QStringLiteral("Маяк"); }));
    FakeClock::settle();

    model.filtered = 0;
    QSignalSpy rules(&model, &FeedFilterModel::rulesChanged);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    node(QStringLiteral("Буй"), false);
    ASSERT_TRUE(waitFor([&] {
        return model.index(0, 0).data(FeedFilterModel::AuthorRole).toString() == QStringLiteral("Буй");
    })) << "the new name never reached the rows";
    FakeClock::settle();
    EXPECT_EQ(model.filtered, 0) << "the rows were filtered again under the same rules";
    EXPECT_EQ(rules.size(), 0);
    EXPECT_EQ(layout.size() + removed.size() + inserted.size() + reset.size(), 0);
    EXPECT_EQ(model.rowCount(), 20);

    // The node ignored: the rules changed, every row is looked at again and goes.
    node(QStringLiteral("Буй"), true);
    EXPECT_TRUE(waitFor([&] { return model.rowCount() == 0; }));
    EXPECT_GE(model.filtered, 20);
    EXPECT_GE(rules.size(), 1);
}

// A change tells the list exactly the rows it alters, with the roles their bubbles read: a
// delivery mark its own row, a reaction the row it answers, a new or removed message the
// neighbours whose group or day chip it changed, a highlight the rows it moves between.
// A row tells whether its body holds a web link: only those are drawn as rich text and looked at
// for pictures.
TEST_F(MessageListRows, RowsTellWhetherTheBodyHoldsAWebLink) {
    const QString ops = QStringLiteral("ops");
    const QDateTime day = at(0);
    struct Case {
        const char* body;
        bool links;
    };
    const Case cases[] = {
        {"привет", false},
        {"см. https://example.org/a", true},
        {"WWW.Example.org, вот", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"http:// без адреса", false},  // "http" but no host: plain text
        {"httpbin и wwwhat", false},
        {"", false},
    };
    qint64 packet = 0;
    for (const Case& c : cases) {
        ++packet;
        put(packet, {.from = 2, .key = ops, .time = day.addSecs(packet * 60), .body = QString::fromUtf8(c.body)});
    }

    ChatFeedModel feed(*sources, ops);
    FeedFilterModel model;
    model.setFeed(&feed);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == int(std::size(cases)); }));
    EXPECT_EQ(model.roleNames().value(FeedFilterModel::LinksRole), QByteArray("links"));
    for (int row = 0; row < model.rowCount(); ++row) {
        const Case& c = cases[model.messageAt(row).packetId - 1];
        SCOPED_TRACE(c.body);
        EXPECT_EQ(model.index(row, 0).data(FeedFilterModel::LinksRole).toBool(), c.links);
    }
}

TEST_F(MessageListRows, ChangesTellOnlyTheRowsTheyAlter) {
    const QString ops = QStringLiteral("ops");
    const QDateTime day = at(0);
    put(1, {.from = 2, .key = ops, .time = day, .body = QStringLiteral("первое")});
    put(2, {.from = 2, .key = ops, .time = day.addSecs(60), .body = QStringLiteral("второе")});
    put(3, {.from = 3, .key = ops, .time = day.addSecs(1000), .body = QStringLiteral("третье")});
    put(4, {.from = 1, .key = ops, .time = day.addSecs(2000), .outgoing = true, .body = QStringLiteral("моё")});

    ChatFeedModel feed(*sources, ops);
    FeedFilterModel model;
    model.setFeed(&feed);
    ASSERT_TRUE(waitFor([&] { return feed.rowCount() == 4; }));
    ASSERT_EQ(packets(model), (QList<qint64>{4, 3, 2, 1}));
    const auto factsAt = [&](int row) {
        return model.index(row, 0).data(FeedFilterModel::FactsRole).value<BubbleFacts>();
    };
    EXPECT_EQ(factsAt(1).spacingAbove, 4) << "message 3 stands alone";

    // "packet:role,role" for each row told since the last call, the roles by name.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto told = [&] {
        QStringList out;
        for (const QList<QVariant>& args : changed) {
            QStringList names;
            for (const int role : args.at(2).value<QList<int>>())
                names.append(QString::fromUtf8(model.roleNames().value(role)));
            names.sort();
            for (int r = args.at(0).toModelIndex().row(); r <= args.at(1).toModelIndex().row(); ++r)
                out.append(QString::number(model.messageAt(r).packetId) + QLatin1Char(':') +
                           names.join(QLatin1Char(',')));
        }
        changed.clear();
        out.sort();
        return out;
    };
    const auto update = [&](const QString& sql, qint64 packetId) {
        exec(*node, sql, {packetId});
        node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("messages")}); });
    };

    // A delivery mark: its own row, the mark and the facts drawn from it.
    update(QStringLiteral("UPDATE messages SET ack_state = 2 WHERE packet_id = ?"), 4);
    ASSERT_TRUE(waitFor([&] { return factsAt(0).ack == AckMark::doubleTick; }));
    EXPECT_EQ(told(), (QStringList{"4:ackState", "4:facts"}));

    // A reaction: no row of its own, the chips of the message it answers.
    put(5, {.from = 3, .key = ops, .time = day.addSecs(2100), .emoji = 1, .body = QStringLiteral("👍")}, 2);
    ASSERT_TRUE(waitFor([&] { return feed.rowCount() == 5; }));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(told(), (QStringList{"2:reactions"}));
    EXPECT_EQ(model.index(2, 0).data(FeedFilterModel::ReactionsRole).toList().size(), 1);

    // A message of the same sender 100 s after message 3: message 3 now opens a group.
    put(6, {.from = 3, .key = ops, .time = day.addSecs(1100), .body = QStringLiteral("четвёртое")});
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 5; }));
    ASSERT_EQ(packets(model), (QList<qint64>{4, 6, 3, 2, 1}));
    EXPECT_EQ(told(), (QStringList{"3:facts"})) << "the own message above keeps its group";
    EXPECT_EQ(factsAt(2).spacingBelow, 1);
    EXPECT_EQ(factsAt(2).radiusBottomLeft, 4);

    // An older message of the same day and another sender: the day chip moves down to it.
    put(7, {.from = 4, .key = ops, .time = day.addSecs(-600), .body = QStringLiteral("раньше")});
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 6; }));
    EXPECT_EQ(told(), (QStringList{"1:dayLabel,startsDay"}));
    EXPECT_FALSE(model.index(4, 0).data(FeedFilterModel::StartsDayRole).toBool());
    EXPECT_TRUE(model.index(5, 0).data(FeedFilterModel::StartsDayRole).toBool());

    // A highlight: the rows it leaves and reaches.
    model.setHighlightedPacket(3);
    EXPECT_EQ(told(), (QStringList{"3:facts"}));
    EXPECT_EQ(factsAt(2).colour, BubbleColour::tertiaryContainer);
    model.setHighlightedPacket(2);
    EXPECT_EQ(told(), (QStringList{"2:facts", "3:facts"}));
    EXPECT_EQ(factsAt(2).colour, BubbleColour::surfaceContainerHigh);
    model.setHighlightedPacket(0);
    EXPECT_EQ(told(), (QStringList{"2:facts"}));

    // Removed: message 3 stands alone again; the reaction leaves the chips of message 2.
    update(QStringLiteral("DELETE FROM messages WHERE packet_id = ?"), 6);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 5; }));
    EXPECT_EQ(told(), (QStringList{"3:facts"}));
    EXPECT_EQ(factsAt(1).spacingBelow, 4);
    update(QStringLiteral("DELETE FROM messages WHERE packet_id = ?"), 5);
    ASSERT_TRUE(waitFor([&] { return feed.rowCount() == 5; }));
    EXPECT_EQ(told(), (QStringList{"2:reactions"}));
    EXPECT_TRUE(model.index(2, 0).data(FeedFilterModel::ReactionsRole).toList().isEmpty());
}

// The list's delegates read each row as one value: it carries what the separate roles tell, and
// every change of a row, whatever its roles, reaches it as one change of that value.
TEST_F(MessageListRows, EachRowIsOneValueThatFollowsItsChanges) {
    const QString ops = QStringLiteral("ops");
    const QDateTime day = at(0);
    put(1, {.from = 2, .key = ops, .time = day, .body = QStringLiteral("первое")});
    put(2, {.from = 2, .key = ops, .time = day.addSecs(60), .body = QStringLiteral("см. https://example.org")}, 1);
    put(3, {.from = 1, .key = ops, .time = day.addSecs(120), .outgoing = true, .body = QStringLiteral("моё")});

    ChatFeedModel feed(*sources, ops);
    FeedFilterModel shown;
    shown.setFeed(&feed);
    MessageRowsModel rows;
    rows.setShown(&shown);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitFor([&] { return rows.rowCount() == 3; }));
    EXPECT_EQ(rows.roleNames(), (QHash<int, QByteArray>{{MessageRowsModel::MessageRole, "message"}}));
    const auto value = [&](int row) {
        return rows.index(row, 0).data(MessageRowsModel::MessageRole).value<BubbleRow>();
    };

    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex at = shown.index(row, 0);
        const BubbleRow v = value(row);
        SCOPED_TRACE(v.body.toStdString());
        EXPECT_EQ(v.packetId, shown.messageAt(row).packetId);
        EXPECT_EQ(v.fromNum, shown.messageAt(row).fromNum);
        EXPECT_EQ(v.outgoing, shown.messageAt(row).isOutgoing);
        EXPECT_EQ(v.facts, at.data(FeedFilterModel::FactsRole).value<BubbleFacts>());
        EXPECT_EQ(v.quote, at.data(FeedFilterModel::QuoteRole).value<BubbleQuote>());
        EXPECT_EQ(v.reactions, at.data(FeedFilterModel::ReactionsRole).toList());
        EXPECT_EQ(v.startsDay, at.data(FeedFilterModel::StartsDayRole).toBool());
        EXPECT_EQ(v.dayLabel, at.data(FeedFilterModel::DayLabelRole).toString());
        EXPECT_EQ(v.author, at.data(FeedFilterModel::AuthorRole).toString());
        EXPECT_EQ(v.links, at.data(FeedFilterModel::LinksRole).toBool());
        EXPECT_FALSE(v.filtered);
        EXPECT_FALSE(v.collapsed);
    }
    EXPECT_TRUE(value(1).links);
    EXPECT_TRUE(value(1).quote.loaded);
    EXPECT_TRUE(value(2).startsDay) << "the oldest row";
    EXPECT_FALSE(value(2).dayLabel.isEmpty());

    // A delivery mark, a reaction, a new neighbour: each reaches the rows it alters as the value.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    const auto toldRows = [&] {
        QList<int> told;
        for (const QList<QVariant>& args : changed) {
            if (!args.at(2).value<QList<int>>().contains(MessageRowsModel::MessageRole)) continue;
            for (int r = args.at(0).toModelIndex().row(); r <= args.at(1).toModelIndex().row(); ++r) told.append(r);
        }
        changed.clear();
        std::sort(told.begin(), told.end());
        return told;
    };
    exec(*node, QStringLiteral("UPDATE messages SET ack_state = 2 WHERE packet_id = ?"), {qlonglong(3)});
    node->database().run([](SqlConnection& c) { c.notifyTablesChanged({QStringLiteral("messages")}); });
    ASSERT_TRUE(waitFor([&] { return value(0).facts.ack == AckMark::doubleTick; }));
    EXPECT_EQ(toldRows(), QList<int>{0});

    put(4, {.from = 3, .key = ops, .time = day.addSecs(180), .emoji = 1, .body = QStringLiteral("👍")}, 2);
    ASSERT_TRUE(waitFor([&] { return value(1).reactions.size() == 1; }));
    EXPECT_EQ(toldRows(), QList<int>{1});

    put(5, {.from = 2, .key = ops, .time = day.addSecs(90), .body = QStringLiteral("следом")});
    ASSERT_TRUE(waitFor([&] { return rows.rowCount() == 4; }));
    EXPECT_EQ(value(1).body, QStringLiteral("следом"));
    EXPECT_EQ(value(1).facts.spacingAbove, 1) << "joins the group of messages 1 and 2";
    EXPECT_EQ(toldRows(), QList<int>{2}) << "message 2 closes the group no more";
    EXPECT_EQ(value(2).facts.spacingBelow, 1);
    EXPECT_FALSE(value(2).facts.showAvatar);
    EXPECT_TRUE(value(1).facts.showAvatar);
}

}  // namespace msgviews
