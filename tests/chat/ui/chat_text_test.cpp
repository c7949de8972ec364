/*
 * Checks the ChatUi helpers that turn message bodies and chat data into HTML, addresses and
 * captions, and the SwipeTracker that turns pointer positions into a swipe to reply. The text
 * tests are plain calls compared with expected strings. The swipe tests feed a tracker press, move
 * and release in that order, then spring it back or reset it, and read the offset, the icon and
 * the rest state between the steps. The press point is (200, 100) throughout, so an x below 200 is
 * a move to the left.
 */
#include "chat/ui/chat_ui.h"

#include <gtest/gtest.h>

#include <QUrl>

TEST(ChatText, LinksAreEscapedPiecesThatOpenTheirOwnAddress) {
    const QString body = QStringLiteral("сайт www.x.ru.");
    const QString html = ChatUi::linkHtml(body, QColor("#123456"));
    // The full stop ends the sentence, not the address, so it comes after the closing tag.
    EXPECT_TRUE(html.contains(QStringLiteral(">www.x.ru</a>."))) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);
    // Pieces are numbered from 0: "сайт " is piece 0 and the link piece 1. An address written
    // without a scheme opens with https.
    EXPECT_EQ(ChatUi::linkAddress(body, 1), QStringLiteral("https://www.x.ru"));
    EXPECT_EQ(ChatUi::linkAddress(body, 0), QString()) << "a plain piece opens nothing";
    // An index past the last piece gives an empty address too.
    EXPECT_EQ(ChatUi::linkAddress(body, 7), QString());
}

TEST(ChatText, MarkupInABodyStaysText) {
    // The body needs its real link: without one linkHtml() returns an empty string and there would
    // be no HTML to check.
    const QString body =
        QStringLiteral("<b>x</b><img src=https://evil.example/a.png> https://ok.example/\"onclick=1\nдальше");
    const QString html = ChatUi::linkHtml(body, QColor("#123456"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;&lt;img")));
    // The quote comes right after the address, where left raw it could end an attribute of the
    // link tag and turn the rest into a new one.
    EXPECT_FALSE(html.contains(QStringLiteral("\"onclick")));
    EXPECT_TRUE(html.contains(QStringLiteral("<br>дальше")));
    // Without a link the body is shown as plain text.
    EXPECT_EQ(ChatUi::linkHtml(QStringLiteral("<b>x</b>"), QColor("#123456")), QString());
}

TEST(ChatText, ParenthesisedAddresses) {
    // Of the two closing brackets at the end, the first pairs with the one opened inside the
    // address and belongs to it; the second closes the one before "см." and stays outside.
    const QString body = QStringLiteral("(см. https://ru.wikipedia.org/wiki/Мост_(значения))");
    EXPECT_EQ(ChatUi::linkAddress(body, 1),
              QUrl(QStringLiteral("https://ru.wikipedia.org/wiki/Мост_(значения)")).toString(QUrl::FullyEncoded));
}

TEST(ChatText, ListTexts) {
    // Zero and below give no badge text, and counts from 100 on are cut to "99+" while 99 is still
    // written out.
    EXPECT_EQ(ChatUi::unreadBadge(0), QString());
    EXPECT_EQ(ChatUi::unreadBadge(-1), QString());
    EXPECT_EQ(ChatUi::unreadBadge(99), QStringLiteral("99"));
    EXPECT_EQ(ChatUi::unreadBadge(100), QStringLiteral("99+"));
    EXPECT_EQ(ChatUi::channelSubtitle(-1, false), QStringLiteral("только из зеркала"));
    EXPECT_EQ(ChatUi::channelSubtitle(0, true), QStringLiteral("основной"));
    EXPECT_EQ(ChatUi::channelSubtitle(2, false), QStringLiteral("канал 2"));
    EXPECT_EQ(ChatUi::directSubtitle(QStringLiteral("привет"), true), QStringLiteral("Вы: привет"));
    EXPECT_EQ(ChatUi::directSubtitle(QStringLiteral("привет"), false), QStringLiteral("привет"));
    EXPECT_EQ(ChatUi::location(QStringLiteral("dm:1234")), QStringLiteral("/chat/dm%3A1234"));
    // Left raw, the hash would start a fragment and the slash would split the path. mid(6) skips
    // the six characters of "/chat/", and decoding the rest must give the same id back.
    const QString odd = QStringLiteral("к#а/н а л");
    EXPECT_EQ(QUrl::fromPercentEncoding(ChatUi::location(odd).mid(6).toLatin1()), odd);
}

#include "chat/ui/swipe_tracker.h"

#include <QSignalSpy>

#include <functional>

namespace {

// Presses at (200, 100), moves left through the offsets, lets go: whether it replied.
bool swipeTo(SwipeTracker& swipe, std::initializer_list<qreal> lefts) {
    // The offsets are distances from the press point, not steps: 20, 70, 50 puts the pointer at x
    // = 180, 130 and 150.
    swipe.press(200, 100);
    for (qreal left : lefts) swipe.move(200 - left, 100);
    return swipe.release();
}

}  // namespace

// The offset at the moment of release decides: 64 is enough, while 70 reached earlier does not
// help a release at 50.
TEST(SwipeToReply, ReleaseFarEnoughReplies) {
    struct Case {
        std::initializer_list<qreal> path;
        bool replies;
        qreal offsetAtRelease;
    };
    const Case cases[] = {
        {{20, 70, 50}, false, 50},  // armed on the way, back under 64
        {{20, 64}, true, 64},
        {{20, 140}, true, 96},  // the bubble stops at 96
        {{4, 8}, false, 0},     // within the slop: nothing moves
    };
    for (const Case& c : cases) {
        SwipeTracker swipe;
        EXPECT_EQ(swipeTo(swipe, c.path), c.replies);
        EXPECT_DOUBLE_EQ(swipe.offset(), c.offsetAtRelease);
        // Spring-back takes the progress from 0 to 1 and scales the offset held at release: 96
        // becomes 48 halfway and 0 at the end.
        swipe.springBack(0.5);
        EXPECT_DOUBLE_EQ(swipe.offset(), c.offsetAtRelease / 2);
        swipe.springBack(1);
        EXPECT_DOUBLE_EQ(swipe.offset(), 0);
    }
}

TEST(SwipeToReply, DragsThatGoElsewhereAreGivenUp) {
    // 15 to the right, 5 left with 30 down, and 30 straight up: none of them is mainly a move to
    // the left.
    for (QPointF to : {QPointF(215, 100), QPointF(195, 130), QPointF(200, 70)}) {
        SwipeTracker swipe;
        swipe.press(200, 100);
        EXPECT_FALSE(swipe.move(to.x(), to.y()));
        // 100 to the left would be a drag on its own, but the first decision holds until the next
        // press.
        EXPECT_FALSE(swipe.move(100, 100)) << "given up for the rest of the drag";
        EXPECT_DOUBLE_EQ(swipe.offset(), 0);
        EXPECT_FALSE(swipe.release());
    }
    // decide() takes the distance from the press point, negative to the left: 9 is still
    // undecided, 10 is a drag.
    EXPECT_EQ(SwipeTracker::decide(QPointF(-9, 0)), SwipeTracker::Decision::undecided);
    EXPECT_EQ(SwipeTracker::decide(QPointF(-10, 3)), SwipeTracker::Decision::drag);
}

TEST(SwipeToReply, ReplyIconGrowsIn) {
    SwipeTracker swipe;
    swipe.press(200, 100);
    // 200 - 168 = 32 is half of the 64 that arm the reply, hence the half opacity. Further out
    // both values stop at 1.
    swipe.move(168, 100);
    EXPECT_DOUBLE_EQ(swipe.iconOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(swipe.iconScale(), 0.8);
    swipe.move(100, 100);
    EXPECT_DOUBLE_EQ(swipe.iconOpacity(), 1);
    EXPECT_DOUBLE_EQ(swipe.iconScale(), 1);
}

// A bubble given to another message mid-drag or mid-spring starts at rest, and a later
// spring-back frame does not bring the old offset back.
TEST(SwipeToReply, ResetLeavesNothingOfTheDrag) {
    SwipeTracker dragged;
    dragged.press(200, 100);
    // 80 to the left is past 64, so without the reset the release below would reply.
    dragged.move(120, 100);
    ASSERT_TRUE(dragged.dragging());
    dragged.reset();
    EXPECT_FALSE(dragged.dragging());
    EXPECT_DOUBLE_EQ(dragged.offset(), 0);
    // Either outcome of move() is accepted here as long as the bubble does not shift.
    EXPECT_FALSE(dragged.move(60, 100) && dragged.offset() > 0) << "no drag without a new press";
    EXPECT_FALSE(dragged.release()) << "a reset drag does not reply";

    SwipeTracker springing;
    EXPECT_TRUE(swipeTo(springing, {20, 80}));
    // The spring starts from 80. Had the reset kept that start, the frame at 0.5 would put the
    // bubble at 40.
    springing.springBack(0.25);
    springing.reset();
    springing.springBack(0.5);
    EXPECT_DOUBLE_EQ(springing.offset(), 0);
}

// A row kept for reuse skips the reset only while the tracker is at rest: anything a reset would
// undo (a pointer held or given up, a drag, an offset still to spring back) keeps it from being so,
// and a change of that state is told.
TEST(SwipeToReply, AtRestOnlyWhenAResetWouldChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(SwipeTracker&)> act;
        bool atRest;
    };
    const Case cases[] = {
        {"new", [](SwipeTracker&) {}, true},
        {"pressed", [](SwipeTracker& s) { s.press(200, 100); }, false},
        {"given up, still held",
         [](SwipeTracker& s) {
             s.press(200, 100);
             s.move(200, 70);
         },
         false},
        {"dragging",
         [](SwipeTracker& s) {
             s.press(200, 100);
             s.move(150, 100);
         },
         false},
        {"let go, springing back",
         [](SwipeTracker& s) {
             swipeTo(s, {20, 80});
         },
         false},
        {"sprung back to 0, its start kept",
         [](SwipeTracker& s) {
             swipeTo(s, {20, 80});
             // The offset is 0 by now, but the start of the spring is still remembered, so a reset
             // would change something and the tracker is not at rest.
             s.springBack(1);
         },
         false},
        {"tapped", [](SwipeTracker& s) { swipeTo(s, {}); }, true},
        {"reset mid-drag",
         [](SwipeTracker& s) {
             s.press(200, 100);
             s.move(150, 100);
             s.reset();
         },
         true},
    };
    for (const Case& c : cases) {
        SwipeTracker swipe;
        // The spy is set before the case acts, so it sees the changes from the first press on.
        QSignalSpy told(&swipe, &SwipeTracker::restChanged);
        c.act(swipe);
        EXPECT_EQ(swipe.atRest(), c.atRest) << c.name;
        // A new tracker is at rest and each signal flips that, so an odd count means it ended away
        // from rest. A tap may flip it twice, at press and release, and ends even.
        EXPECT_EQ(told.count() % 2 == 1, !c.atRest) << c.name << ": the change of rest is told";
        swipe.reset();
        EXPECT_TRUE(swipe.atRest()) << c.name << ": at rest after a reset";
    }
}
