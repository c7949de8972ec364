// Reaction chips and the reactions sheet, the picture viewer's gestures and the picture cache
// against a picture server on 127.0.0.1, decided without drawing.
#include "chat/ui/chat_media.h"
#include "chat/ui/net_image_provider.h"
#include "chat/ui/reaction_sheet.h"
#include "chat/ui/reaction_sheet_model.h"
#include "chat/ui/viewer_gestures.h"
#include "fake_pictures/fake_picture_server.h"
#include "images/picture_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTime>

namespace msgmedia {

// One fixed day in local time, so that at(9, 5) can be expected to read 09:05 in a row's text
// whatever zone the test runs in.
QDateTime at(int hour, int minute) { return QDateTime(QDate(2026, 3, 1), QTime(hour, minute), Qt::LocalTime); }

// The minute is the packet id modulo 60, which keeps the time valid for any positive id and in the
// order of the ids below 60. The message counts as heard on the radio, which RowTexts relies on
// for its signal figures.
Message text(qint64 packetId, const QString& body, qint64 fromNum = 0x10) {
    Message m;
    m.packetId = packetId;
    m.fromNum = fromNum;
    m.body = body;
    m.rxTime = at(9, int(packetId % 60));
    m.heardOnRadio = true;
    return m;
}

// A reaction is a message whose body is the emoji and whose replyId names its target. With `flag`
// false only the body can tell it from a reply in words. The time is set again from `minute`, so
// tests choose the order in time apart from the packet ids; left at 0, all reactions share 10:00.
Message reaction(qint64 packetId, qint64 to, const QString& emoji, qint64 fromNum, bool flag = true, int minute = 0) {
    Message m = text(packetId, emoji, fromNum);
    m.replyId = to;
    m.emoji = flag ? 1 : 0;
    m.rxTime = at(10, minute);
    return m;
}

// Keeps the order of the list, so comparing the result checks the sequence as well as which
// messages are there.
QList<qint64> packetsOf(const QList<Message>& messages) {
    QList<qint64> ids;
    for (const Message& m : messages) ids.append(m.packetId);
    return ids;
}

// Which rows of the feed are bubbles and which are chips under which bubble.
TEST(ReactionSplit, RepliesOfEmojiAreChipsOfTheirMessage) {
    const QList<Message> feed = {
        text(1, QStringLiteral("Всем привет")),
        reaction(2, 1, QStringLiteral("👍"), 0x20, false),   // no flag, emoji only: a chip
        reaction(3, 1, QStringLiteral("ok"), 0x21, false),  // no flag, words: a reply bubble
        reaction(4, 1, QStringLiteral("🔥"), 0x22, true),
        text(5, QStringLiteral("🔥")),                           // no reply: an ordinary message
        reaction(6, 99, QStringLiteral("❤️"), 0x23, true),  // answers a message not loaded
        reaction(7, 1, QStringLiteral("   "), 0x24, true),      // blank: counted nowhere
    };
    const FeedSplit split = splitFeed(feed);
    // Packets 6 and 7 are missing here although neither gets a chip under packet 1: a flagged
    // reply leaves the bubbles even when its target is not in the feed or its body is blank.
    EXPECT_EQ(packetsOf(split.displayed), (QList<qint64>{1, 3, 5}));
    const QList<ReactionGroup> groups = split.groupsOf(1);
    // Packets 2 and 4 make the two groups. Packet 3 stayed a bubble and the blank packet 7 makes
    // no group of its own.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).emoji, QStringLiteral("👍"));
    EXPECT_EQ(groups.at(1).emoji, QStringLiteral("🔥"));
    // The reaction to the unloaded message shows under no bubble.
    for (const Message& shown : split.displayed)
        for (const ReactionGroup& group : split.groupsOf(shown.packetId))
            for (const Message& r : group.reactions) EXPECT_NE(r.packetId, 6);
    // Packet 5 is an emoji that replies to nothing, so it is neither a chip nor the target of one.
    EXPECT_TRUE(split.groupsOf(5).isEmpty());
}

// Goes through groupReactions and then reactionChips, the two steps from raw reactions to what a
// bubble shows. A lone reaction has no visible count, yet its accessible name still says 1.
TEST(ReactionChips, CountOnlyAboveOneAndASpokenLabel) {
    const QList<ReactionChip> one = reactionChips(groupReactions({reaction(2, 1, QStringLiteral("👍"), 0x20)}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().emoji, QStringLiteral("👍"));
    EXPECT_EQ(one.first().countText, QString());
    EXPECT_EQ(one.first().accessibleName, QStringLiteral("👍: 1. Показать, кто поставил"));

    // Two senders count two; a sender repeating the emoji counts once.
    const QList<ReactionChip> two = reactionChips(groupReactions({reaction(2, 1, QStringLiteral("👍"), 0x20, true, 1),
                                                                  reaction(3, 1, QStringLiteral("👍"), 0x21, true, 2),
                                                                  reaction(4, 1, QStringLiteral("👍"), 0x21, true, 3)}));
    // Packets 3 and 4 come from the same sender 0x21, so three reactions in one group give the
    // count 2, for senders 0x20 and 0x21.
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two.first().countText, QStringLiteral("2"));
    EXPECT_EQ(two.first().accessibleName, QStringLiteral("👍: 2. Показать, кто поставил"));
}

// The fire falls between the thumbs in time (minutes 1, 2, 3, 4), so the order by time differs
// from the order by group. A list that merely joined the groups would read 2, 4, 5, 3 instead of
// 2, 3, 4, 5.
QList<ReactionGroup> thumbsThreeFireOne() {
    return groupReactions(
        {reaction(2, 1, QStringLiteral("👍"), 0x20, true, 1), reaction(3, 1, QStringLiteral("🔥"), 0x21, true, 2),
         reaction(4, 1, QStringLiteral("👍"), 0x22, true, 3), reaction(5, 1, QStringLiteral("👍"), 0x23, true, 4)});
}

TEST(ReactionsSheet, TabsAndTheTabItOpensOn) {
    const QList<ReactionGroup> groups = thumbsThreeFireOne();
    QStringList titles;
    // With more than one group the tab of all reactions comes first, so group i stands at tab i +
    // 1: the thumbs at 1, the fire at 2.
    for (const ReactionTab& tab : ReactionSheetRules::tabs(groups)) titles.append(tab.title());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Все 4"), QStringLiteral("👍 3"), QStringLiteral("🔥 1")}));
    // "Все" lists every reaction oldest first.
    EXPECT_EQ(packetsOf(ReactionSheetRules::tabs(groups).first().reactions), (QList<qint64>{2, 3, 4, 5}));

    struct Case {
        const char* tapped;
        int tab;
    };
    // The last emoji is in no group, and the sheet then opens on tab 0, the one with every
    // reaction.
    for (const Case& c : {Case{"🔥", 2}, Case{"👍", 1}, Case{"🎉", 0}}) {
        SCOPED_TRACE(c.tapped);
        EXPECT_EQ(ReactionSheetRules::initialTab(groups, QString::fromUtf8(c.tapped)), c.tab);
    }

    // One group: its tab alone, as the title line; rows end with a chevron.
    const QList<ReactionGroup> single = groupReactions(
        {reaction(2, 1, QStringLiteral("👍"), 0x20, true, 1), reaction(3, 1, QStringLiteral("👍"), 0x21, true, 2)});
    // Without the tab of all reactions the only group is itself tab 0. The same tap on the thumbs
    // gives 1 when there are several groups, so initialTab depends on whether that extra tab
    // exists.
    const ReactionSheetContent sheet = ReactionSheetRules::sheet(single, QStringLiteral("👍"), 800, false, {});
    EXPECT_EQ(sheet.tabs.size(), 1);
    EXPECT_EQ(sheet.initialTab, 0);
    EXPECT_EQ(sheet.singleTitle, QStringLiteral("👍 2"));
    EXPECT_FALSE(sheet.showEmoji);
    // Several groups: no title line, the rows end with their emoji, the sheet opens on the tab tapped.
    const ReactionSheetContent several = ReactionSheetRules::sheet(groups, QStringLiteral("🔥"), 800, false, {});
    EXPECT_TRUE(several.showEmoji);
    EXPECT_EQ(several.singleTitle, QString());
    EXPECT_EQ(several.initialTab, 2);
    QStringList shownTitles;
    for (const ReactionSheetTab& tab : several.tabs) shownTitles.append(tab.title);
    EXPECT_EQ(shownTitles, (QStringList{QStringLiteral("Все 4"), QStringLiteral("👍 3"), QStringLiteral("🔥 1")}));
}

// The height is 72 for each row of the largest tab plus a fixed 16, but no more than 0.6 of the
// screen height. Ten rows want 10 * 72 + 16 = 736: a screen of 1000 allows 600, one of 2000 allows
// 1200 and so the full 736.
TEST(ReactionsSheet, TheListBoxIsAsTallAsTheLargestTabUpTo60PercentOfTheScreen) {
    QList<Message> ten;
    // Each reaction has a sender of its own, because a sender repeating an emoji counts once and
    // the ten would shrink to a single row.
    for (int i = 0; i < 10; ++i) ten.append(reaction(10 + i, 1, QStringLiteral("👍"), 0x100 + i, true, i));
    struct Case {
        QList<Message> reactions;
        double screen;
        double height;
    };
    const Case cases[] = {
        {thumbsThreeFireOne().first().reactions, 1000, 3 * 72 + 16},
        {ten, 1000, 600},  // 736 wanted: capped, the list scrolls
        {ten, 2000, 736},
        {{reaction(2, 1, QStringLiteral("👍"), 0x20)}, 1000, 88},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(
            ReactionSheetRules::listHeight(ReactionSheetRules::tabs(groupReactions(c.reactions)), c.screen), c.height);
    // With several groups the box fits the largest tab ("Все" holds them all), whichever tab the
    // sheet opens on.
    for (const QString& tapped : {QStringLiteral("🔥"), QStringLiteral("👍")}) {
        const ReactionSheetContent sheet = ReactionSheetRules::sheet(thumbsThreeFireOne(), tapped, 1000, false, {});
        ASSERT_EQ(sheet.tabs.size(), 3);
        // All four reactions are in the first tab, so the height is 304 even when the sheet opens
        // on the fire's single row, which alone would need 88. The cap of 600 is not reached.
        EXPECT_DOUBLE_EQ(sheet.listHeight, 4 * 72 + 16) << tapped.toStdString();
    }
}

TEST(ReactionsSheet, RowTexts) {
    // The sender is above 2^31, so its id reads !a1b2c3d4 only if the number is kept wide or
    // unsigned all the way to the text.
    Message heard = reaction(2, 1, QStringLiteral("👍"), 0xa1b2c3d4, true, 0);
    heard.rxTime = at(9, 5);
    heard.rxSnr = 6.5;
    heard.rxRssi = -90;
    // Equal hop values mean no hop was spent on the way; the expected subtitle shows the signal
    // figures and no hops.
    heard.hopStart = 3;
    heard.hopLimit = 3;
    Node named;
    named.num = 0xa1b2c3d4;
    named.longName = QStringLiteral("Водокачка");
    named.shortName = QStringLiteral("ВОД");

    const auto withName = ReactionSheetRules::rowText(heard, named);
    EXPECT_EQ(withName.title, QStringLiteral("Водокачка"));
    EXPECT_EQ(withName.subtitle, QStringLiteral("!a1b2c3d4 · 09:05 · RX · S 6.5 · R -90"));

    // No node row (or no long name): the id is the title and is not repeated below.
    const auto withoutRow = ReactionSheetRules::rowText(heard, std::nullopt);
    EXPECT_EQ(withoutRow.title, QStringLiteral("!a1b2c3d4"));
    EXPECT_EQ(withoutRow.subtitle, QStringLiteral("09:05 · RX · S 6.5 · R -90"));
    // The node still has its short name here, and the title falls back to the id all the same: the
    // short name is no substitute.
    named.longName.clear();
    EXPECT_EQ(ReactionSheetRules::rowText(heard, named).title, QStringLiteral("!a1b2c3d4"));

    // Source unknown: time alone after the id.
    Message quiet = heard;
    // The copy keeps its signal values, so their absence from the subtitle shows that heardOnRadio
    // decides whether they are printed, not whether they are set.
    quiet.heardOnRadio = false;
    EXPECT_EQ(ReactionSheetRules::rowText(quiet, std::nullopt).subtitle, QStringLiteral("09:05"));
}

TEST(ReactionsSheet, RelayChipOnlyForMirroredReactionsWhileTheMirrorIsActive) {
    // The two reactions differ in relayCount: both have a mirrorId, but only the first is given a
    // count of 3. The chip therefore needs a relay count as well as a mirrored reaction.
    Message mirrored = reaction(2, 1, QStringLiteral("👍"), 0x20);
    mirrored.mirrorId = 555;
    mirrored.relayCount = 3;
    Message unrelayed = reaction(3, 1, QStringLiteral("🔥"), 0x21);
    unrelayed.mirrorId = 556;
    const QList<ReactionGroup> groups = groupReactions({mirrored, unrelayed});
    // Reads tab 0, which holds the reactions of both groups, although the sheet opens on the
    // thumbs. Only the mirror switch changes between the two calls below.
    const auto rowsOf = [&](bool mirror) {
        return ReactionSheetRules::sheet(groups, QStringLiteral("👍"), 800, mirror, {}).tabs.at(0).rows;
    };
    const QList<ReactionSheetRow> on = rowsOf(true);
    ASSERT_EQ(on.size(), 2);
    EXPECT_TRUE(on.at(0).relayChip);
    EXPECT_EQ(on.at(0).relayCount, 3);
    EXPECT_EQ(on.at(0).mirrorId, 555);
    EXPECT_FALSE(on.at(1).relayChip);
    EXPECT_FALSE(rowsOf(false).at(0).relayChip);
    // The chip's tooltip, as the row reads it.
    const ReactionRowsModel rows(on);
    EXPECT_EQ(rows.data(rows.index(0), ReactionRowsModel::RelayHintRole).toString(),
              QStringLiteral("Шлюзы: 3. Показать на карте"));
    // Delegates reach a role by this name, so changing it here means changing the QML that reads
    // it.
    EXPECT_EQ(rows.roleNames().value(ReactionRowsModel::RelayHintRole), QByteArray("relayHint"));
}

// The sheet model has one row per tab, and each tab holds a rows model of its own. setContent
// swaps the whole set at once, so the test follows the signals, the values taken over and what
// becomes of the rows models replaced.
TEST(ReactionsSheet, TheSheetShowsTheTabsAndRowsOfTheMessageOpenedLast) {
    ReactionSheetModel sheet;
    QSignalSpy counted(&sheet, &ReactionSheetModel::countChanged);
    QSignalSpy changed(&sheet, &ReactionSheetModel::contentChanged);
    sheet.setContent(ReactionSheetRules::sheet(thumbsThreeFireOne(), QStringLiteral("🔥"), 1000, false, {}));
    // Three tabs arrive in one call and are told of once, not once per tab.
    EXPECT_EQ(counted.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.count(), 3);
    EXPECT_EQ(sheet.initialTab(), 2);
    EXPECT_TRUE(sheet.showEmoji());
    // Opened on the fire's one row, the box is as tall as "Все" needs, and stays so on another tab.
    EXPECT_EQ(sheet.currentTab(), 2);
    // 4 * 72 + 16 for the four rows of the first tab. The height belongs to the whole sheet, so
    // changing tabs does not make it jump.
    EXPECT_DOUBLE_EQ(sheet.listHeight(), 304);
    QSignalSpy tabs(&sheet, &ReactionSheetModel::currentTabChanged);
    sheet.setCurrentTab(0);
    EXPECT_EQ(tabs.size(), 1);
    EXPECT_DOUBLE_EQ(sheet.listHeight(), 304);
    // Tabs run from 0 to 2. An index past the end is dropped: the current tab stays and no change
    // is signalled, which the unchanged spy count below confirms.
    sheet.setCurrentTab(3);
    EXPECT_EQ(sheet.currentTab(), 0) << "a tab beyond the tabs";
    EXPECT_EQ(tabs.size(), 1);
    EXPECT_EQ(sheet.singleTitle(), QString());
    EXPECT_EQ(sheet.data(sheet.index(1), ReactionSheetModel::TitleRole).toString(), QStringLiteral("👍 3"));
    EXPECT_EQ(sheet.data(sheet.index(2), ReactionSheetModel::LabelRole).toString(), QStringLiteral("🔥"));

    // Each tab's rows as the delegates read them: "Все" every reaction oldest first.
    ReactionRowsModel* all = sheet.data(sheet.index(0), ReactionSheetModel::RowsRole).value<ReactionRowsModel*>();
    ASSERT_NE(all, nullptr);
    // The role hands out the very object the sheet keeps, not a copy, so both ways of reaching a
    // tab's rows see the same model.
    EXPECT_EQ(all, sheet.rowsOf(0));
    ASSERT_EQ(all->rowCount(), 4);
    // Second by time, hence row 1 here, though the fire's group comes last. Its sender 0x21 is
    // written as eight hex digits with leading zeros and also given as the number 33.
    const QModelIndex fire = all->index(1);
    EXPECT_EQ(all->data(fire, ReactionRowsModel::EmojiRole).toString(), QStringLiteral("🔥"));
    EXPECT_EQ(all->data(fire, ReactionRowsModel::TitleRole).toString(), QStringLiteral("!00000021"));
    EXPECT_DOUBLE_EQ(all->data(fire, ReactionRowsModel::NodeNumRole).toDouble(), 33);
    EXPECT_FALSE(all->data(fire, ReactionRowsModel::RelayChipRole).toBool());
    // Asking past the last tab answers with a null model or an invalid value, so callers have to
    // check before using the rows.
    EXPECT_EQ(sheet.rowsOf(3), nullptr);
    EXPECT_FALSE(sheet.data(sheet.index(3), ReactionSheetModel::TitleRole).isValid());

    // Opened on another message: its single tab replaces the three, and the old rows go.
    const QPointer<ReactionRowsModel> before = all;
    sheet.setContent(ReactionSheetRules::sheet(groupReactions({reaction(2, 1, QStringLiteral("👍"), 0x20, true, 1),
                                                               reaction(3, 1, QStringLiteral("👍"), 0x21, true, 2)}),
                                               QStringLiteral("👍"), 1000, false, {}));
    EXPECT_EQ(counted.size(), 2);
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(sheet.singleTitle(), QStringLiteral("👍 2"));
    EXPECT_FALSE(sheet.showEmoji());
    EXPECT_EQ(sheet.initialTab(), 0);
    EXPECT_EQ(sheet.currentTab(), 0);
    EXPECT_DOUBLE_EQ(sheet.listHeight(), 2 * 72 + 16);
    EXPECT_EQ(sheet.rowsOf(0)->rowCount(), 2);
    // Objects let go with deleteLater are destroyed only when this event is delivered, and no
    // event loop is running here to do it. Without the line the old rows model could still be
    // alive at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());

    // No feed: an empty sheet, nothing left of the last one.
    sheet.show(nullptr, 1, QStringLiteral("👍"), 1000);
    EXPECT_EQ(sheet.count(), 0);
    EXPECT_EQ(sheet.singleTitle(), QString());
    // Zero, not the fixed 16 that the formula would give for a tab without rows.
    EXPECT_DOUBLE_EQ(sheet.listHeight(), 0);
}

// Both limits are strict: 120 px stays and 121 closes, 800 px/s stays and 801 closes. Either one
// is enough by itself. The velocity keeps its sign, so a fast upward fling of -2000 does not count
// as a fast one downward.
TEST(ImageViewer, DragDownClosesFarEnoughOrFastEnough) {
    struct Case {
        double offset, velocity;
        bool closes;
    };
    const Case cases[] = {
        {100, 0, false},                                       // springs back
        {120, 0, false},  {121, 0, true},    {10, 801, true},  // a fling closes at any distance
        {10, 800, false}, {0, -2000, false},                   // an upward fling does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " px at " << c.velocity << " px/s");
        EXPECT_EQ(ViewerGestures::closes(c.offset, c.velocity), c.closes);
    }
    // The picture never goes above its place and stops somewhere far down.
    EXPECT_EQ(ViewerGestures::dragOffset(20, -50), 0);
    // The second argument is a movement added to the current offset, and the sum is held between 0
    // and 10000: 20 - 50 gives 0, and 9990 + 100 gives 10000.
    EXPECT_EQ(ViewerGestures::dragOffset(20, 30), 50);
    EXPECT_EQ(ViewerGestures::dragOffset(9990, 100), 10000);
    // The black behind it fades, down to 0.3.
    EXPECT_DOUBLE_EQ(ViewerGestures::backdropOpacity(0), 1.0);
    // The values fit a straight fade of 1 - offset / 400, which meets the floor of 0.3 at 280 px;
    // at 400 px it would already be down to 0.
    EXPECT_DOUBLE_EQ(ViewerGestures::backdropOpacity(200), 0.5);
    EXPECT_DOUBLE_EQ(ViewerGestures::backdropOpacity(400), 0.3);
    EXPECT_DOUBLE_EQ(ViewerGestures::backdropOpacity(5000), 0.3);
    // Zoomed past 1.01 on either axis.
    EXPECT_FALSE(ViewerGestures::zoomed(1.0, 1.0));
    // A scale of exactly 1.01 is not yet zoomed, which leaves room for small rounding of the
    // scale.
    EXPECT_FALSE(ViewerGestures::zoomed(1.01, 1.0));
    EXPECT_TRUE(ViewerGestures::zoomed(1.0, 1.02));
}

// The previews a bubble shows, from the hosts in use; without an image service no upload action.
TEST(MessageImages, PreviewsAreTheFirstThreeDistinctPictureLinksOverHttps) {
    // The two hosts follow different rules: a link to the first is a picture without any file
    // extension, while one to the second needs a picture extension at its end. The null argument
    // stands where the image service would be.
    ChatMedia media(nullptr, ImageLinks(QStringLiteral("img.test"), QStringLiteral("pics.test")));
    EXPECT_TRUE(media.showImages());
    // Traced through: a.png is taken; b.PNG loses the comma, becomes https and keeps its capitals;
    // c.png with a query is passed over; the second a.png is a repeat; d.jpg with a fragment is
    // passed over; the link to the first host is the third; e.gif would be the fourth and is cut.
    const QString text = QStringLiteral(
        "смотри https://pics.test/a.png и http://pics.test/b.PNG, https://pics.test/c.png?x=1 "
        "https://pics.test/a.png https://pics.test/d.jpg#top https://img.test/Ab3dE5f https://pics.test/e.gif");
    EXPECT_EQ(media.previews(text),
              (QStringList{QStringLiteral("https://pics.test/a.png"), QStringLiteral("https://pics.test/b.PNG"),
                           QStringLiteral("https://img.test/Ab3dE5f")}));
    EXPECT_TRUE(media.previews(QStringLiteral("https://other.test/a.png")).isEmpty());
    EXPECT_EQ(media.uploadAction(QStringLiteral("https://img.test/Ab3dE5f")), QString());
    EXPECT_TRUE(ChatMedia::thumbnailSource(QStringLiteral("https://pics.test/a.png"))
                    .startsWith(QStringLiteral("image://net/thumb/https%3A%2F%2Fpics.test")));
}

// What a fetch answered. `done` tells an answer with no picture from no answer yet. The callbacks
// fill it as {true, p, e}, so the order of the fields matters.
struct Fetched {
    bool done = false;
    QImage picture;
    QString error;
};

// Waits with the event loop running, which the downloads and queued answers need in order to
// arrive on this thread. The condition is tried before the deadline is looked at, so one that
// already holds returns at once. After 60 seconds it gives up with false.
bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(std::chrono::seconds{60});
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

// Turns the callback into a plain return value. The result is shared with the callback, so an
// answer arriving after the wait gave up still writes to live memory. On such a timeout the caller
// gets an empty picture and an empty error. A width of 0 asks for the whole picture.
Fetched fetch(PictureCache& cache, const QUrl& address, int width) {
    auto result = std::make_shared<Fetched>();
    cache.fetch(address, width, nullptr, [result](const QImage& picture, const QString& error) {
        result->done = true;
        result->picture = picture;
        result->error = error;
    });
    EXPECT_TRUE(waitUntil([&] { return result->done; }));
    return *result;
}

// Each test gets a server and a cache of its own, so request counts start at zero and no picture
// is left over from another test. The cache is declared last and so destroyed first, while its
// server still exists.
class PictureCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // The sizes matter: this one is wider than the 720 of a thumbnail, the small one is
        // narrower, and the huge one takes 1000 * 1000 * 4 bytes, about 4 MB, once decoded.
        server.put(QStringLiteral("/wide.png"), FakePictureServer::png(QSize(2000, 1000)));
        server.put(QStringLiteral("/small.png"), FakePictureServer::png(QSize(300, 200)));
        server.put(QStringLiteral("/huge.png"), FakePictureServer::png(QSize(1000, 1000)));
        server.put(QStringLiteral("/notes.txt"), "not a picture", "text/plain");
    }
    FakePictureServer server;
    PictureCache cache;
};

TEST_F(PictureCacheTest, DecodesWholeOrAt720PixelsWideFromOneDownload) {
    const QUrl wide = server.address(QStringLiteral("/wide.png"));
    // Both decodings asked for at once share one download.
    auto whole = std::make_shared<Fetched>();
    auto thumb = std::make_shared<Fetched>();
    cache.fetch(wide, 0, nullptr, [whole](const QImage& p, const QString& e) { *whole = {true, p, e}; });
    // Asked before the event loop runs again, so the first request is still under way. The single
    // request counted below shows that this one joined it.
    cache.fetch(wide, PictureCache::thumbnailWidth, nullptr, [thumb](const QImage& p, const QString& e) {
        *thumb = {true, p, e};
    });
    ASSERT_TRUE(waitUntil([&] { return whole->done && thumb->done; }));
    EXPECT_EQ(whole->picture.size(), QSize(2000, 1000)) << whole->error.toStdString();
    // The height follows the width: 1000 * 720 / 2000 = 360.
    EXPECT_EQ(thumb->picture.size(), QSize(720, 360)) << thumb->error.toStdString();
    EXPECT_EQ(server.requests(QStringLiteral("/wide.png")), 1);

    // Kept: asked again, nothing is downloaded.
    EXPECT_EQ(fetch(cache, wide, 720).picture.size(), QSize(720, 360));
    EXPECT_EQ(server.requests(QStringLiteral("/wide.png")), 1);

    // A picture narrower than 720 is not blown up.
    EXPECT_EQ(fetch(cache, server.address(QStringLiteral("/small.png")), 720).picture.size(), QSize(300, 200));
}

TEST_F(PictureCacheTest, RefusesWhatCannotBeShown) {
    cache.setAllocationLimitMb(1);
    struct Case {
        const char* path;
        const char* why;
    };
    for (const Case& c : {Case{"/huge.png", "needs 4 MB, 1 MB allowed"}, Case{"/missing.png", "404"},
                          Case{"/notes.txt", "not a picture"}}) {
        SCOPED_TRACE(c.why);
        // Three different failures, in decoding, in the download and in the content, all end the
        // same way: an answer with an error text and no picture, and nothing kept in the cache.
        const Fetched result = fetch(cache, server.address(QString::fromLatin1(c.path)), 0);
        EXPECT_TRUE(result.picture.isNull());
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(cache.contains(server.address(QString::fromLatin1(c.path)), 0));
    }
    // A body larger than the download limit is cut off and refused.
    cache.setAllocationLimitMb(PictureCache::defaultAllocationLimitMb);
    // The wide picture needs 2000 * 1000 * 4 = 8,000,000 bytes and would fail the 1 MB limit
    // anyway. With the default allowance back, the refusal has to come from the download limit.
    cache.setDownloadLimit(50);
    const Fetched big = fetch(cache, server.address(QStringLiteral("/wide.png")), 0);
    EXPECT_TRUE(big.picture.isNull());
    EXPECT_FALSE(big.error.isEmpty());
    // An address that is no web address is refused without being read: a picture behind it
    // is not shown.
    QTemporaryDir folder;
    const QString local = folder.filePath(QStringLiteral("local.png"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The file must really be there and hold a picture; otherwise a failed read would look the
    // same as a refusal.
    ASSERT_TRUE(picture.save(local));
    const Fetched refused = fetch(cache, QUrl::fromLocalFile(local), 0);
    EXPECT_TRUE(refused.picture.isNull());
    EXPECT_EQ(refused.error, QStringLiteral("Неверный адрес картинки"));
}

TEST_F(PictureCacheTest, EvictingAnAddressDropsBothItsDecodingsAndNoOther) {
    const QUrl wide = server.address(QStringLiteral("/wide.png"));
    const QUrl small = server.address(QStringLiteral("/small.png"));
    fetch(cache, wide, 0);
    fetch(cache, wide, 720);
    fetch(cache, small, 720);
    ASSERT_TRUE(cache.contains(wide, 0) && cache.contains(wide, 720) && cache.contains(small, 720));

    // Pictures are kept by address and width, but eviction takes the address alone, so both
    // entries of the wide picture go in one call.
    cache.evict(wide);
    EXPECT_FALSE(cache.contains(wide, 0));
    EXPECT_FALSE(cache.contains(wide, 720));
    EXPECT_TRUE(cache.contains(small, 720));
    // Read rather than assumed to be 1, so the test does not depend on how often the two decodings
    // above were downloaded. What counts is exactly one request more.
    const int before = server.requests(QStringLiteral("/wide.png"));
    EXPECT_FALSE(fetch(cache, wide, 720).picture.isNull());
    EXPECT_EQ(server.requests(QStringLiteral("/wide.png")), before + 1);

    // Evicted while its download runs: the result still answers but is not kept.
    cache.evict(wide);
    auto pending = std::make_shared<Fetched>();
    cache.fetch(wide, 0, nullptr, [pending](const QImage& p, const QString& e) { *pending = {true, p, e}; });
    // Called before the event loop has run, so no answer can have come yet. The eviction has to be
    // remembered until the download ends; removing only what is already kept would let this
    // picture in afterwards.
    cache.evict(wide);
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_FALSE(pending->picture.isNull());
    EXPECT_FALSE(cache.contains(wide, 0));
}

TEST_F(PictureCacheTest, ResolverSendsAddressesElsewhereAndGoneCallersHearNothing) {
    // The resolver changes only where the download goes. The cache still files the picture under
    // the address that was asked for, as the contains call below with the original address shows.
    cache.setResolver([this](const QUrl& address) { return server.address(address.path()); });
    EXPECT_EQ(fetch(cache, QUrl(QStringLiteral("https://pics.example/small.png")), 0).picture.size(), QSize(300, 200));

    bool heard = false;
    {
        // The context dies at the end of this block, before any answer can be delivered. The
        // download goes on without its caller and its picture is kept, which is how the test knows
        // that it has finished.
        QObject context;
        cache.fetch(QUrl(QStringLiteral("https://pics.example/wide.png")), 0, &context,
                    [&heard](const QImage&, const QString&) { heard = true; });
    }
    ASSERT_TRUE(waitUntil([&] { return cache.contains(QUrl(QStringLiteral("https://pics.example/wide.png")), 0); }));
    // A call queued now runs after any answer queued before it.
    bool later = false;
    QMetaObject::invokeMethod(
        &cache, [&later] { later = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return later; }));
    EXPECT_FALSE(heard);
}

// Pictures as a hostile image host would serve them: the format told by the content, pixel
// counts capped (lower for thumbnails), and the decoding kept off the cache's thread.
TEST_F(PictureCacheTest, OnlyTheLinkFormatsAreDecoded) {
    QImage plain(40, 30, QImage::Format_RGB32);
    plain.fill(Qt::green);
    // Encodes the same 40 × 30 pixels in the format named, so the files differ only in their
    // format. The size is far too small for a pixel or memory limit to be the cause of a refusal.
    const auto encoded = [&plain](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(plain.save(&buffer, format));
        return bytes;
    };
    server.put(QStringLiteral("/photo.jpg"), encoded("JPEG"), "image/jpeg");
    // Qt reads GIF but does not write it: a 1 × 1 GIF as bytes.
    server.put(QStringLiteral("/anim.gif"),
               QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"), "image/gif");
    // Decodable, but no picture format of a link: refused whatever the name or type claims.
    server.put(QStringLiteral("/disguised.png"), encoded("BMP"), "image/png");
    server.put(QStringLiteral("/drawing.png"),
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
               "<rect width=\"4000\" height=\"4000\" fill=\"red\"/></svg>",
               "image/png");
    EXPECT_EQ(fetch(cache, server.address(QStringLiteral("/photo.jpg")), 0).picture.size(), QSize(40, 30));
    // Qt reads GIF through an image plugin that an installation may lack, so this check runs only
    // where the plugin is found.
    if (QImageReader::supportedImageFormats().contains("gif")) {
        EXPECT_EQ(fetch(cache, server.address(QStringLiteral("/anim.gif")), 0).picture.size(), QSize(1, 1));
    }
    for (const char* path : {"/disguised.png", "/drawing.png"}) {
        SCOPED_TRACE(path);
        const Fetched refused = fetch(cache, server.address(QString::fromLatin1(path)), 0);
        EXPECT_TRUE(refused.picture.isNull());
        // The exact text matters: it shows that the format was refused, not that the decoding
        // failed or the size was too large.
        EXPECT_EQ(refused.error, QStringLiteral("Это не картинка PNG, JPEG, GIF или WebP"));
    }
}

TEST_F(PictureCacheTest, PixelCountsAreCappedLowerForThumbnails) {
    // The small PNG that decodes to 8192 × 4096, scaled: 2000 × 1000 against 1 megapixel.
    cache.setPixelLimits(1000 * 1000, 500 * 500);
    // The first limit is for whole pictures, the second for thumbnails. 2000 × 1000 = 2,000,000
    // pixels is over the 1,000,000 allowed.
    const Fetched whole = fetch(cache, server.address(QStringLiteral("/wide.png")), 0);
    EXPECT_TRUE(whole.picture.isNull());
    EXPECT_EQ(whole.error, QStringLiteral("Картинка слишком большая"));
    EXPECT_TRUE(fetch(cache, server.address(QStringLiteral("/wide.png")), 720).picture.isNull());
    // 300 × 200 = 60 000 pixels fits both; 1000 × 1000 only the whole picture's limit.
    cache.setPixelLimits(1000 * 1000, 100 * 1000);
    EXPECT_FALSE(fetch(cache, server.address(QStringLiteral("/small.png")), 720).picture.isNull());
    // 1000 × 1000 is exactly the limit of 1,000,000, so a picture that just reaches the limit is
    // still accepted.
    EXPECT_FALSE(fetch(cache, server.address(QStringLiteral("/huge.png")), 0).picture.isNull());
    EXPECT_TRUE(fetch(cache, server.address(QStringLiteral("/huge.png")), 720).picture.isNull());
    EXPECT_LT(PictureCache::defaultMaxThumbnailPixels, PictureCache::defaultMaxPixels);
}

// A GIF whose header tells a small screen but whose first image is 65 280 pixels wide: the
// picture is measured after decoding too, and refused.
TEST(PictureDecode, AFrameLargerThanItsHeaderSaysIsRefused) {
    const QByteArray gif = QByteArray::fromHex("4749463839610bff31000000002c000000ff0000019900000200002c0201");
    PictureCache::Limits limits;
    limits.allocationLimitMb = 16;
    limits.maxPixels = 1024 * 1024;
    limits.maxThumbnailPixels = 512 * 512;
    // Width 0 is measured against maxPixels and width 64 against maxThumbnailPixels, so both
    // limits are tried on the same bytes.
    for (const int width : {0, 64}) {
        QString error;
        const QImage picture = PictureCache::decode(gif, width, limits, &error);
        // Either result is accepted as long as it keeps the rule: a refusal says why, and a
        // picture that does come back has at most 1,048,576 pixels whole or 262,144 as a
        // thumbnail.
        if (picture.isNull()) {
            EXPECT_FALSE(error.isEmpty());
        } else {
            // Widened before multiplying: 65,280 × 65,280 is above 4 billion and would overflow an
            // int.
            EXPECT_LE(qint64(picture.width()) * picture.height(),
                      width > 0 ? limits.maxThumbnailPixels : limits.maxPixels);
        }
    }
}

// Occupies every thread of the global pool, so a decoding handed to a worker cannot start until
// the test lets go. If the cache still answers other requests meanwhile, its own thread is not the
// one decoding.
TEST_F(PictureCacheTest, DecodingRunsOnAWorkerAndTheCacheThreadStaysFree) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    QSemaphore left;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
            // The last thing a blocker does with the semaphores. Waiting for it later makes sure
            // that no worker still uses these locals when the test returns.
            left.release();
        });
    }
    // Waits until each thread is really held; a thread still free could pick up the decoding and
    // spoil the test.
    started.acquire(threads);
    auto result = std::make_shared<Fetched>();
    cache.fetch(server.address(QStringLiteral("/wide.png")), 0, nullptr, [result](const QImage& p, const QString& e) {
        *result = {true, p, e};
    });
    ASSERT_TRUE(waitUntil([&] { return server.requests(QStringLiteral("/wide.png")) == 1; }));
    // A request through the cache after it is answered: the picture's own answer came first.
    auto after = std::make_shared<Fetched>();
    // The count above only says that the server was asked, not that the cache has the bytes. A
    // missing picture needs no decoding, so this request can be answered while all the workers are
    // held.
    cache.fetch(server.address(QStringLiteral("/missing.png")), 0, nullptr, [after](const QImage& p, const QString& e) {
        *after = {true, p, e};
    });
    ASSERT_TRUE(waitUntil([&] { return after->done; }));
    // Downloaded, and waiting for a worker: nothing was decoded here.
    EXPECT_FALSE(result->done);
    // An eviction meanwhile keeps the picture out of the cache, and a second caller joins.
    cache.evict(server.address(QStringLiteral("/wide.png")));
    auto joined = std::make_shared<Fetched>();
    // Asks for the other width while the first decoding still waits. It is served from the bytes
    // already downloaded, so the request count stays at 1 in spite of the eviction.
    cache.fetch(server.address(QStringLiteral("/wide.png")), PictureCache::thumbnailWidth, nullptr,
                [joined](const QImage& p, const QString& e) {
                    *joined = {true, p, e};
                });
    // Frees all the blockers at once; only now can the waiting decodings get a thread.
    release.release(threads);
    left.acquire(threads);
    ASSERT_TRUE(waitUntil([&] { return result->done && joined->done; }));
    EXPECT_EQ(result->picture.size(), QSize(2000, 1000));
    EXPECT_EQ(joined->picture.size(), QSize(720, 360));
    EXPECT_EQ(server.requests(QStringLiteral("/wide.png")), 1);
    EXPECT_FALSE(cache.contains(server.address(QStringLiteral("/wide.png")), 0));
}

TEST(NetImageProvider, ThumbnailsCoverFourToThreeWithRoundCorners) {
    QImage wide(720, 360, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QImage thumb = NetImageProvider::thumbnail(wide);
    // Scaled to cover, not to fit: 720 × 360 has to grow by 1.5 to reach the height of 540, and
    // the 1080 pixels of width are then cut back to 720.
    EXPECT_EQ(thumb.size(), QSize(720, 540));
    // Opposite corners are transparent although the source has no alpha, so the result must be in
    // a format that carries it.
    EXPECT_EQ(qAlpha(thumb.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(thumb.pixel(719, 539)), 0);
    EXPECT_EQ(thumb.pixel(360, 270), QColor(Qt::red).rgba());
    EXPECT_EQ(thumb.pixel(0, 270), QColor(Qt::red).rgba());  // covered to the edge
    EXPECT_TRUE(NetImageProvider::thumbnail(QImage()).isNull());
}

TEST(NetImageProvider, AnswersFromTheSharedCacheOrWithAnError) {
    FakePictureServer server;
    server.put(QStringLiteral("/p.png"), FakePictureServer::png(QSize(1600, 1200)));
    // Cuts off the scheme and provider name first, because the QML engine passes an image provider
    // only what follows them.
    const auto request = [&](const QString& source) {
        auto result = std::make_shared<Fetched>();
        NetImageProvider::fetch(source.mid(QStringLiteral("image://net/").size()),
                                [result](const QImage& p, const QString& e) {
                                    *result = {true, p, e};
                                });
        EXPECT_TRUE(waitUntil([&] { return result->done; }));
        return std::make_pair(result->picture, result->error);
    };
    const QUrl address = server.address(QStringLiteral("/p.png"));
    // 1600 × 1200 is already four to three, so the thumbnail is only scaled down and nothing is
    // cut off.
    EXPECT_EQ(request(NetImageProvider::thumbnailSource(address)).first.size(), QSize(720, 540));
    EXPECT_EQ(request(NetImageProvider::fullSource(address)).first.size(), QSize(1600, 1200));
    EXPECT_FALSE(request(NetImageProvider::fullSource(server.address(QStringLiteral("/gone.png")))).second.isEmpty());
    EXPECT_FALSE(request(QStringLiteral("image://net/other/x")).second.isEmpty());
    // The provider uses the cache shared by the whole process, not one of the test's own, so the
    // pictures are taken out again rather than left for the tests that follow.
    PictureCache::shared().evict(address);
}

}  // namespace msgmedia
