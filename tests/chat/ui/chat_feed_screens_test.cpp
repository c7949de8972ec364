// The conversation's frame under X with the kit and nothing above it, against the fake radio: the
// chat list keeping its place while chats are chosen beside it, a short chat standing at the
// bottom of its list, the direct chat's lock, the key-mismatch bar and the word filter's menu, a
// filter word added while the chat is out of sight hiding its message, and the mirror's marks
// following the mirror's switch. Where a screen asks to go is read from the recorded navigation;
// the chat pages are then stacked as the router stacks them.
#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/read_marker.h"
#include "chat/ui/bubble_footer.h"
#include "chat/ui/chat_context.h"
#include "chat/ui/chat_ui.h"
#include "chat_screen_rig.h"
#include "core/radio/radio_session.h"
#include "fake/fake_mirror.h"
#include "fake_radio/fake_radio.h"
#include "kit/kit.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "kit/toasts.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/sql/sql_connection.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/setting_keys.h"
#include "support/chat_items.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace {

using namespace screens;

// The fake radio linked at start, its own node database open, and the rows the tests store.
struct FeedRig : ChatScreenRig {
    // A direct message from a node to the own one, `minutesAgo` before now.
    void directMessage(qint64 packet, qint64 from, const QString& body, int minutesAgo) {
        MessagesCompanion row = MessagesCompanion::insert(packet, from, radio.ownNodeNum(), body,
                                                          QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
        row.heardOnRadio = true;
        await(providers().databaseProvider().messages().insert(row));
    }
    // Changes node rows as a NodeInfo would.
    void updateNodes(const QString& sql, const QVariantList& values) {
        await(providers().databaseProvider().run([sql, values](SqlConnection& c) {
            c.exec(sql, values);
            c.notifyTablesChanged({QStringLiteral("nodes")});
        }));
    }
    void setting(const QString& key, const QString& value) {
        await(providers().appDatabaseProvider().setSetting(key, value));
    }
    // Stores a channel's read mark and waits until the application's settings hold it: a chat
    // entered earlier would take the mark it had before (the unread counts, read from the
    // database, may already follow the new one).
    void channelReadMark(const QString& channelKey, const QDateTime& mark) {
        const QString text = readMarkText(mark);
        setting(AppSettingKeys::channelRead(channelKey), text);
        if (!waitFor([&] { return providers().appSettings().channelReadMark(channelKey) == text; }))
            ADD_FAILURE() << "the settings do not hold the read mark " << text.toStdString();
    }
    // The radio's secondary channel «Маяк» (chat id "маяк"), set before start.
    void addBeacon() {
        radio.channels[1].set_role(durazodaze::Channel_Role_SECONDARY);
        radio.channels[1].mutable_settings()->set_name("Маяк");
        radio.channels[1].mutable_settings()->set_psk(std::string(16, '\1'));
    }
    // Stores the bodies as «Маяк»'s messages a minute apart from an hour ago, from two nodes in
    // turn, the last `unread` of them unread; true once the unread count says so.
    bool beaconMessages(const QStringList& bodies, int unread, qint64 firstPacket) {
        const QString key = QStringLiteral("маяк");
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        for (int i = 0; i < bodies.size(); ++i) {
            MessagesCompanion row =
                MessagesCompanion::insert(firstPacket + i, radio.nodes.at(1 + i % 2).num(), FakeRadio::broadcast,
                                          bodies.at(i), start.addSecs(60 * i));
            row.channel = qint64(1);
            row.channelKey = key;
            row.heardOnRadio = true;
            await(providers().databaseProvider().messages().insert(row));
        }
        channelReadMark(key, start.addSecs(60 * (bodies.size() - unread) - 30));
        return waitFor([&] { return providers().chatProviders().unreadCount(key) == unread; });
    }

    // Clicks the item and, when it asked for exactly one chat's screen (and nothing else), goes
    // there as the router would; false, with the failure reported, when it asked otherwise.
    bool openByClick(QQuickItem* item, const QString& chatId) {
        navigation().clear();
        QTest::mouseClick(&window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
        if (!waitFor([&] { return !navigation().requests().isEmpty(); }, 10)) {
            ADD_FAILURE() << "the click asked for nothing";
            return false;
        }
        const RecordingNavigation::Request asked{RecordingNavigation::Step::replace, ChatUi::location(chatId), 0};
        if (navigation().requests() != QList<RecordingNavigation::Request>{asked}) {
            ADD_FAILURE() << "asked for " << requestsText() << ", not the chat " << chatId.toStdString();
            return false;
        }
        if (chatAt(asked.address) != chatId) {
            ADD_FAILURE() << asked.address.toStdString() << " is no chat's address";
            return false;
        }
        return follow();
    }
};

}  // namespace

TEST(ChatFeedScreens, ChatListKeepsItsPlaceAndShortChatsStandAtTheBottom) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));

    // Thirty direct chats of three messages each: more than the list shows at once.
    for (int n = 0; n < 30; ++n)
        for (int i = 0; i < 3; ++i)
            rig.directMessage(600000 + n * 10 + i, 0x5000 + n, QStringLiteral("сообщение %1").arg(i), 100 - n - i);
    ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
        list = page ? shown(page, QStringLiteral("chatList")).value(0) : nullptr;
        return list && list->property("count").toInt() >= 30;
    }));
    ASSERT_GT(list->property("contentHeight").toDouble(), list->height() + 600);

    // Scrolled down, then a chat chosen: the list beside it stands where it was left.
    ASSERT_TRUE(scrollListTo(list, 500)) << "offset " << listOffset(list) << " contentY "
                                         << list->property("contentY").toDouble() << " originY "
                                         << list->property("originY").toDouble() << " contentHeight "
                                         << list->property("contentHeight").toDouble() << " height " << list->height();
    QQuickItem* row = visibleDirectRow(list, QString());
    ASSERT_NE(row, nullptr);
    QString chatId = row->property("chatId").toString();
    ASSERT_TRUE(rig.openByClick(row, chatId));
    ASSERT_NE(rig.feedOf(chatId), nullptr) << "the chat did not open";
    QQuickItem* page = rig.page();
    list = shown(page, QStringLiteral("chatList")).value(0);
    ASSERT_NE(list, nullptr) << "wide: the list beside the chat";
    // A list made anew knows the heights of rows above its view only once they are built: its
    // place may move by less than a row.
    EXPECT_TRUE(waitFor([&] { return std::abs(listOffset(list) - 500) < 72; }, 10))
        << "the first chat chosen: the list at " << listOffset(list);

    // Another chat chosen beside it: the page is handed the chat (the shell keeps the page: its
    // tests check that part), and its list shows it, still scrolled as it was.
    const QPointer<QQuickItem> sameList = list;
    ASSERT_TRUE(scrollListTo(list, 700)) << "the list at " << listOffset(list);
    row = visibleDirectRow(list, chatId);
    ASSERT_NE(row, nullptr);
    chatId = row->property("chatId").toString();
    ASSERT_TRUE(rig.openByClick(row, chatId));
    ASSERT_EQ(rig.page(), page);
    ASSERT_NE(rig.feedOf(chatId), nullptr) << "the second chat did not open";
    EXPECT_EQ(shown(rig.page(), QStringLiteral("chatList")).value(0), sameList.data()) << "the list was built anew";
    ASSERT_FALSE(sameList.isNull());
    EXPECT_NEAR(listOffset(sameList), 700, 1) << "the list lost its place";
    EXPECT_TRUE(waitFor([&] {
        for (QQuickItem* r : shown(sameList, QStringLiteral("directRow")))
            if (r->property("chatId").toString() == chatId) return r->property("selected").toBool();
        return false;
    })) << "the chosen row is not highlighted";

    // A chat of three messages draws them at the bottom of its list, wide and narrow alike, and
    // offers no "Вниз" while the list stands there.
    const auto standsAtTheBottom = [&](const QString& id, const char* width) {
        QQuickItem* feed = rig.feedOf(id);
        ASSERT_NE(feed, nullptr) << width;
        // The conversation may be entered before its messages are read: the list shows once they are.
        QQuickItem* messages = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (messages = shown(feed, QStringLiteral("messageList")).value(0)) != nullptr;
        })) << width;
        ASSERT_TRUE(waitFor([&] { return messages->property("reporting").toBool(); })) << width;
        ASSERT_EQ(messages->property("count").toInt(), 3) << width;
        ASSERT_TRUE(waitForFrames(rig.window())) << width;
        double lowest = 0;
        for (QQuickItem* bubble : shown(messages, QStringLiteral("bubble")))
            lowest = std::max(
                lowest, bubble->mapRectToItem(messages, QRectF(0, 0, bubble->width(), bubble->height())).bottom());
        EXPECT_GT(lowest, messages->height() - 24)
            << width << ": the newest message is " << messages->height() - lowest << " px above the bottom";
        EXPECT_LE(lowest, messages->height()) << width;
        EXPECT_TRUE(shown(messages, QStringLiteral("feedDown:") + id).isEmpty()) << width << ": \"Вниз\" at the bottom";
        EXPECT_LT(messages->property("newestOffset").toDouble(), 1) << width;
    };
    standsAtTheBottom(chatId, "wide");
    rig.window().resize(420, 860);
    ASSERT_TRUE(waitFor([&] { return rig.page()->width() == 420; }));
    standsAtTheBottom(chatId, "narrow");
    const QString other = QStringLiteral("dm:") + QString::number(0x5000 + 3);
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/dm%3A") + QString::number(0x5000 + 3)));
    standsAtTheBottom(other, "narrow, opened there");
}

// A chat with nothing unread opens with its newest message wholly above the composer, narrow and
// wide, and keeps it there when the list is made shorter after it opened (the window, a composer
// that grows with its text), until the user moves the list.
TEST(ChatFeedScreens, AChatWithNothingUnreadOpensWithItsNewestMessageWhollyInView) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    rig.radio.channels[1].set_role(durazodaze::Channel_Role_SECONDARY);
    rig.radio.channels[1].mutable_settings()->set_name("Маяк");
    rig.radio.channels[1].mutable_settings()->set_psk(std::string(16, '\1'));
    ASSERT_TRUE(rig.start(QSize(420, 860)));
    const QString key = QStringLiteral("маяк");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3 * 3600);
    for (int i = 0; i < 40; ++i) {
        MessagesCompanion row = MessagesCompanion::insert(7000 + i, rig.radio.nodes.at(1).num(), FakeRadio::broadcast,
                                                          QStringLiteral("сообщение %1\nвторая строка\nтретья").arg(i),
                                                          start.addSecs(60 * i));
        row.channel = qint64(1);
        row.channelKey = key;
        row.heardOnRadio = true;
        await(rig.providers().databaseProvider().messages().insert(row));
    }
    rig.channelReadMark(key, start.addSecs(60 * 40));

    // The newest bubble's bottom and the composer's top, in the window.
    const auto newestWhole = [&](const std::string& when) {
        QQuickItem* list = shown(rig.page(), QStringLiteral("messageList")).value(0);
        QQuickItem* composer = shown(rig.page(), QStringLiteral("composerField")).value(0);
        ASSERT_NE(list, nullptr) << when;
        ASSERT_NE(composer, nullptr) << when;
        double lowest = -1;
        for (QQuickItem* bubble : shown(list, QStringLiteral("bubble")))
            lowest = std::max(lowest, bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height())).bottom());
        const double listBottom = list->mapToScene(QPointF(0, list->height())).y();
        const double composerTop = composer->mapToScene(QPointF(0, 0)).y();
        EXPECT_LE(lowest, listBottom + 0.5)
            << when << ": the newest message is cut by " << lowest - listBottom << " px";
        EXPECT_LE(lowest, composerTop) << when << ": the composer covers the newest message";
        EXPECT_GT(lowest, listBottom - 24)
            << when << ": the newest message stands " << listBottom - lowest << " px above the bottom";
    };
    const auto settle = [&] { ASSERT_TRUE(waitForFrames(rig.window())); };
    for (const QSize size : {QSize(420, 860), QSize(1280, 720)}) {
        const std::string name = size.width() < 840 ? "narrow" : "wide";
        ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
        rig.window().resize(size);
        ASSERT_TRUE(waitFor([&] { return rig.page()->width() == size.width(); })) << name;
        ASSERT_TRUE(rig.go(QStringLiteral("/chat/%D0%BC%D0%B0%D1%8F%D0%BA")));
        QQuickItem* list = nullptr;
        ASSERT_TRUE(waitFor([&] {
            list = rig.page() ? shown(rig.page(), QStringLiteral("messageList")).value(0) : nullptr;
            return list && list->property("reporting").toBool() && list->property("count").toInt() == 40;
        })) << name;
        settle();
        newestWhole(name + ", opened");
        // Shorter after the first layout: the window, then the composer with three lines.
        rig.window().resize(size.width(), size.height() - 60);
        ASSERT_TRUE(waitFor([&] { return rig.page()->height() <= size.height() - 60; })) << name;
        settle();
        newestWhole(name + ", the window made shorter");
        QQuickItem* composer = shown(rig.page(), QStringLiteral("composerField")).value(0);
        ASSERT_NE(composer, nullptr);
        const double listHeight = list->height();
        composer->setProperty("text", QStringLiteral("первая\nвторая\nтретья"));
        ASSERT_TRUE(waitFor([&] { return list->height() < listHeight - 20; })) << name << ": the composer did not grow";
        settle();
        newestWhole(name + ", the composer grown");
        composer->setProperty("text", QString());
        rig.window().resize(size);
        settle();
    }
}

// A chat opened at its first unread message whose rows or bars settle only after it was placed
// (a slow machine draws its first frames late): once all of it fits, it stands at its newest end
// with its margin, and what is on screen then counts as read.
TEST(ChatFeedScreens, AChatThatComesToFitWholeAfterItsPlacingStandsAtItsNewestEndAndIsRead) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    rig.addBeacon();
    // Wide but low: the chat is placed while it does not fit.
    ASSERT_TRUE(rig.start(QSize(1280, 360)));
    const QString key = QStringLiteral("маяк");
    constexpr int messages = 5;
    constexpr int unread = 3;
    QStringList bodies;
    for (int i = 0; i < messages; ++i) bodies << QStringLiteral("сообщение %1").arg(i);
    ASSERT_TRUE(rig.beaconMessages(bodies, unread, 7100));
    ChatProviders& chats = rig.providers().chatProviders();

    ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/%D0%BC%D0%B0%D1%8F%D0%BA")));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = rig.page() ? shown(rig.page(), QStringLiteral("messageList")).value(0) : nullptr;
        return list && list->property("reporting").toBool() && list->property("count").toInt() == messages;
    }));
    ASSERT_TRUE(waitFor([&] { return list->property("dividerRow").toInt() == unread - 1; }))
        << "divider at " << list->property("dividerRow").toInt();
    ASSERT_LT(list->property("topY").toDouble(), list->property("bottomY").toDouble() - 1) << "the chat fits already";

    // The list takes its full height only now: all of it fits.
    rig.window().resize(1280, 720);
    ASSERT_TRUE(waitFor([&] { return rig.page()->height() > 600; }));
    ASSERT_TRUE(
        waitFor([&] { return list->property("topY").toDouble() >= list->property("bottomY").toDouble() - 0.5; }, 10))
        << "the chat does not fit whole at 1280x720: topY " << list->property("topY").toDouble() << ", bottomY "
        << list->property("bottomY").toDouble();
    EXPECT_TRUE(waitFor(
        [&] { return std::abs(list->property("contentY").toDouble() - list->property("bottomY").toDouble()) < 0.5; },
        10))
        << "the newest message is not at the list's newest end: contentY " << list->property("contentY").toDouble()
        << ", bottomY " << list->property("bottomY").toDouble();
    EXPECT_TRUE(waitFor([&] { return chats.unreadCount(key) == 0; }, 10))
        << "every message is on screen, and " << chats.unreadCount(key) << " stay unread";

    // Then the list made a little shorter (the composer takes a second line): the newest end is held.
    QQuickItem* composer = shown(rig.page(), QStringLiteral("composerField")).value(0);
    ASSERT_NE(composer, nullptr);
    const double listHeight = list->height();
    composer->setProperty("text", QStringLiteral("первая\nвторая"));
    ASSERT_TRUE(waitFor([&] { return list->height() < listHeight - 10; }, 10)) << "the composer did not grow";
    EXPECT_TRUE(waitFor(
        [&] { return std::abs(list->property("contentY").toDouble() - list->property("bottomY").toDouble()) < 0.5; },
        10))
        << "the composer grown, the newest message left the list's newest end: contentY "
        << list->property("contentY").toDouble() << ", bottomY " << list->property("bottomY").toDouble();
}

// Rows that take other heights after the chat was placed (here: the window made wider, so long
// messages wrap into fewer lines) leave a chat opened at its first unread message whole on
// screen: it then stands at its newest end with its margin, and every message counts as read.
TEST(ChatFeedScreens, AChatWhoseRowsGrowShorterAfterItsPlacingStandsAtItsNewestEndAndIsRead) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    rig.addBeacon();
    // Narrow: the long messages wrap into many lines, and the unread ones do not fit.
    ASSERT_TRUE(rig.start(QSize(320, 720)));
    const QString key = QStringLiteral("маяк");
    const QString longText = QStringLiteral("длинное сообщение о погоде на перевале и о заряде батарей ").repeated(5);
    const QStringList bodies{QStringLiteral("привет"), longText, longText};
    const int unread = 2;
    ASSERT_TRUE(rig.beaconMessages(bodies, unread, 7200));
    ChatProviders& chats = rig.providers().chatProviders();

    ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/%D0%BC%D0%B0%D1%8F%D0%BA")));
    // The chat's list as it stands now (the page lays itself out anew for its width).
    const auto feedList = [&]() -> QQuickItem* {
        return rig.page() ? shown(rig.page(), QStringLiteral("messageList")).value(0) : nullptr;
    };
    const auto number = [&](const char* name) { return feedList() ? feedList()->property(name).toDouble() : qQNaN(); };
    const auto place = [&] {
        return QStringLiteral("contentY %1, topY %2, bottomY %3")
            .arg(number("contentY"))
            .arg(number("topY"))
            .arg(number("bottomY"))
            .toStdString();
    };
    ASSERT_TRUE(waitFor([&] {
        return number("reporting") == 1 && number("count") == bodies.size() && number("dividerRow") == unread - 1;
    })) << "divider at "
        << number("dividerRow") << ", rows " << number("count") << ", reporting " << number("reporting") << ", unread "
        << chats.unreadCount(key);
    // Placed at the first unread message, above the newest end: the unread ones do not fit.
    ASSERT_TRUE(waitFor([&] { return number("contentY") < number("bottomY") - 1; }))
        << "the unread messages fit already: " << place();
    const QPointer<QQuickItem> placed = feedList();

    // Wider, still one pane: the rows take fewer lines and the whole chat comes to fit.
    rig.window().resize(800, 720);
    ASSERT_TRUE(waitFor([&] { return number("topY") >= number("bottomY") - 0.5; }, 10))
        << "the chat does not fit whole at 800x720: " << place();
    ASSERT_TRUE(placed && feedList() == placed) << "the chat's list was made anew";
    EXPECT_TRUE(waitFor([&] { return std::abs(number("contentY") - number("bottomY")) < 0.5; }, 10))
        << "the newest message is not at the list's newest end: " << place();
    EXPECT_TRUE(waitFor([&] { return chats.unreadCount(key) == 0; }, 10))
        << "every message is on screen, and " << chats.unreadCount(key) << " stay unread";

    // The newest end is then held: the composer taking a second line keeps the newest message in view.
    QQuickItem* composer = shown(rig.page(), QStringLiteral("composerField")).value(0);
    ASSERT_NE(composer, nullptr);
    const double listHeight = placed->height();
    composer->setProperty("text", QStringLiteral("первая\nвторая"));
    ASSERT_TRUE(waitFor([&] { return placed->height() < listHeight - 10; }, 10)) << "the composer did not grow";
    EXPECT_TRUE(waitFor([&] { return std::abs(number("contentY") - number("bottomY")) < 0.5; }, 10))
        << "the composer grown, the newest message left the list's newest end: " << place();
}

TEST(ChatFeedScreens, LockKeyMismatchBarAndFilterMenu) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    // The peer's key comes with its node from the radio: a key written into the node rows here
    // could be overwritten by the radio's node list, which is still being stored.
    rig.radio.nodes[1].mutable_user()->set_public_key(std::string(32, '\x5'));
    // A name longer than the bar has room for at any width.
    const QString peerName = QStringLiteral(
        "Северная водонапорная башня у старого депо на краю посёлка, крыша, мачта номер три, антенна на восемь дБи");
    rig.radio.nodes[1].mutable_user()->set_long_name(peerName.toStdString());
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    const qint64 peer = rig.radio.nodes.at(1).num();
    const QString chatId = QStringLiteral("dm:") + QString::number(peer);
    rig.directMessage(700001, peer, QStringLiteral("купи спам"), 5);
    rig.directMessage(700002, peer, QStringLiteral("спам снова"), 4);
    rig.directMessage(700003, peer, QStringLiteral("обычное сообщение"), 3);
    rig.setting(QStringLiteral("messages.filter.words"), QStringLiteral("[\"спам\"]"));
    rig.setting(QStringLiteral("messages.filter.on"), QStringLiteral("true"));
    ChatSettings* settings = rig.providers().chatProviders().settings();
    ASSERT_TRUE(waitFor([&] { return settings->messageFilterOn() && !settings->messageFilterWords().isEmpty(); }));

    ASSERT_TRUE(rig.go(QStringLiteral("/chat/dm%3A") + QString::number(peer)));
    QQuickItem* feed = rig.feedOf(chatId);
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(waitFor([&] { return bubbleWithText(feed, QStringLiteral("обычное сообщение")) != nullptr; }));

    // The lock stands before the title: closed, "Зашифровано", while writing is possible.
    QQuickItem* lock = nullptr;
    ASSERT_TRUE(waitFor([&] { return (lock = shown(feed, QStringLiteral("lockMark")).value(0)) != nullptr; }));
    QQuickItem* title = shown(feed, QStringLiteral("appBarTitle")).value(0);
    ASSERT_NE(title, nullptr);
    EXPECT_LT(lock->mapToScene(QPointF(lock->width(), 0)).x(), title->mapToScene(QPointF(0, 0)).x())
        << "the lock is not before the title";
    // The node's key reaches the conversation a moment after the lock shows.
    EXPECT_TRUE(waitFor([&] { return lock->property("hint").toString() == QStringLiteral("Зашифровано"); }))
        << lock->property("hint").toString().toStdString();
    EXPECT_TRUE(shown(feed, QStringLiteral("keyMismatchBar")).isEmpty());

    // A direct chat names the author over the first bubble of an incoming group too.
    EXPECT_TRUE(waitFor([&] {
        const QList<QQuickItem*> authors = shown(feed, QStringLiteral("bubbleAuthor"));
        return !authors.isEmpty() && authors.first()->property("text").toString() == peerName;
    })) << "no author over the peer's message";

    // The title is the peer's name on one line at the large size, cut with an ellipsis, wide
    // and narrow alike.
    const auto oneLine = [&](const char* width) {
        QQuickItem* title = nullptr;
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* shownFeed = rig.feedOf(chatId);
            title = shownFeed ? shown(shownFeed, QStringLiteral("appBarTitle")).value(0) : nullptr;
            return title && title->property("text").toString() == peerName && title->width() > 0;
        })) << width;
        EXPECT_EQ(title->property("lineCount").toInt(), 1) << width;
        EXPECT_TRUE(title->property("truncated").toBool()) << width;
        EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 22) << width << ": the large title size";
    };
    oneLine("wide");

    // The filter's button: the count of hidden messages on it, its menu's entries.
    QQuickItem* filter = shown(feed, QStringLiteral("filterButton")).value(0);
    ASSERT_NE(filter, nullptr) << "the filter is on: its button shows";
    QObject* menu = feed->findChild<QObject*>(QStringLiteral("filterMenu"));
    ASSERT_NE(menu, nullptr);
    const auto badge = [&] {
        QQuickItem* item = shown(filter, QStringLiteral("filterBadge")).value(0);
        return item ? findItem(item, QStringLiteral("filterBadgeText"))->property("text").toString() : QString();
    };
    const auto entries = [&] {
        QStringList texts;
        for (const char* name : {"filterShowEntry", "filterHereEntry"})
            for (QQuickItem* item :
                 findAll(menu->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name)))
                if (item->isVisible()) texts.append(item->property("text").toString());
        return texts;
    };
    const auto choose = [&](const char* name) {
        clickAt(rig.window(), filter);
        ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitFor([&] {
            entry = findItem(menu->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name));
            return entry && entry->isVisible() && entry->height() > 0;
        }));
        clickAt(rig.window(), entry);
        ASSERT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    };
    EXPECT_TRUE(waitFor([&] { return badge() == QStringLiteral("2"); })) << badge().toStdString();
    QObject* filterModel = filter->property("model").value<QObject*>();
    ASSERT_NE(filterModel, nullptr);
    EXPECT_FALSE(filterModel->property("crossedOut").toBool());
    EXPECT_EQ(bubbleWithText(feed, QStringLiteral("купи спам")), nullptr);
    clickAt(rig.window(), filter);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(entries(), (QStringList{"Показать 2 отфильтрованных", "Отключить фильтрацию"}));
    QTest::keyClick(&rig.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));

    // Shown: marked in the chat, no badge, the entry hides them again.
    choose("filterShowEntry");
    EXPECT_TRUE(waitFor([&] { return bubbleWithText(feed, QStringLiteral("купи спам")) != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return badge().isEmpty(); }));
    clickAt(rig.window(), filter);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(entries(), (QStringList{"Скрыть 2 отфильтрованных", "Отключить фильтрацию"}));
    QTest::keyClick(&rig.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));

    // Off here: the crossed-out filter and one entry that turns it on again.
    choose("filterHereEntry");
    ASSERT_TRUE(waitFor([&] { return settings->messageFilterOffChatList().contains(chatId); }));
    EXPECT_TRUE(waitFor([&] { return filterModel->property("crossedOut").toBool(); }));
    EXPECT_TRUE(badge().isEmpty());
    clickAt(rig.window(), filter);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(entries(), QStringList{"Включить фильтрацию"});
    QTest::keyClick(&rig.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));

    // The filter switched off: no button.
    rig.setting(QStringLiteral("messages.filter.on"), QStringLiteral("false"));
    EXPECT_TRUE(waitFor([&] { return !filter->isVisible(); }));

    // The peer announces another key: the bar under the messages leads to the node.
    rig.updateNodes(QStringLiteral("UPDATE nodes SET new_public_key = ? WHERE num = ?"), {QByteArray(32, '\x6'), peer});
    QQuickItem* bar = nullptr;
    ASSERT_TRUE(waitFor([&] { return (bar = shown(feed, QStringLiteral("keyMismatchBar")).value(0)) != nullptr; }));
    EXPECT_EQ(findItem(bar, QStringLiteral("keyMismatchText"))->property("text").toString(),
              QStringLiteral("Возникла проблема с открытым ключом этого контакта."));
    QQuickItem* details = findItem(bar, QStringLiteral("keyMismatchDetails"));
    EXPECT_EQ(details->property("text").toString(), QStringLiteral("Подробности..."));
    EXPECT_TRUE(waitFor([&] { return !shown(feed, QStringLiteral("composerField")).isEmpty(); })) << "writing goes on";

    // The key gone: the lock opens, "Не зашифровано", and the notice replaces the composer.
    rig.updateNodes(QStringLiteral("UPDATE nodes SET public_key = NULL, new_public_key = NULL WHERE num = ?"), {peer});
    EXPECT_TRUE(waitFor([&] { return lock->property("hint").toString() == QStringLiteral("Не зашифровано"); }));
    EXPECT_TRUE(waitFor([&] { return !shown(feed, QStringLiteral("chatNotice")).isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return shown(feed, QStringLiteral("keyMismatchBar")).isEmpty(); }));

    rig.updateNodes(QStringLiteral("UPDATE nodes SET public_key = ?, new_public_key = ? WHERE num = ?"),
                    {QByteArray(32, '\x5'), QByteArray(32, '\x6'), peer});
    ASSERT_TRUE(waitFor([&] { return (bar = shown(feed, QStringLiteral("keyMismatchBar")).value(0)) != nullptr; }));
    rig.navigation().clear();
    clickAt(rig.window(), findItem(bar, QStringLiteral("keyMismatchDetails")));
    EXPECT_TRUE(waitFor([&] { return !rig.navigation().requests().isEmpty(); })) << "the details open nothing";
    const QList<RecordingNavigation::Request> peerOpened{{RecordingNavigation::Step::openNode, {}, double(peer)}};
    EXPECT_EQ(rig.navigation().requests(), peerOpened)
        << "the details did not open the peer's node: " << rig.requestsText();

    // Narrow, the conversation alone: its title still on one line.
    rig.window().resize(420, 860);
    ASSERT_TRUE(waitFor([&] { return rig.page()->width() == 420; }));
    oneLine("narrow");
}

// A word added to the message filter while the chat is out of sight (the settings' tab shown in
// its place) hides the messages holding it once the chat shows again; the same conversation, the
// others still there. (The way to the settings page and back is the shell's test.)
TEST(ChatFeedScreens, FilterWordAddedWhileTheChatIsHiddenHidesItsMessage) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    const quint32 sender = rig.radio.nodes.at(2).num();
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    QQuickItem* feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);
    rig.radio.pushText(sender, QStringLiteral("Продаю спам недорого"), FakeRadio::broadcast, 0);
    rig.radio.pushText(sender, QStringLiteral("Доброе утро"), FakeRadio::broadcast, 0);
    ASSERT_TRUE(waitFor([&] {
        return bubbleWithText(feed, QStringLiteral("Продаю спам недорого")) &&
               bubbleWithText(feed, QStringLiteral("Доброе утро"));
    }));

    // Out of sight, as a tab that is not shown; the filter page stores the switch and the word.
    QQuickItem* page = rig.page();
    page->setVisible(false);
    rig.setting(QStringLiteral("messages.filter.on"), QStringLiteral("true"));
    rig.setting(QStringLiteral("messages.filter.words"), QStringLiteral("[\"спам\"]"));
    ChatSettings* settings = rig.providers().chatProviders().settings();
    ASSERT_TRUE(waitFor([&] { return settings->messageFilterOn() && !settings->messageFilterWords().isEmpty(); }));

    const QPointer<QQuickItem> sameFeed = feed;
    page->setVisible(true);
    ASSERT_FALSE(sameFeed.isNull()) << "the open chat was closed";
    EXPECT_TRUE(waitFor([&] { return bubbleWithText(feed, QStringLiteral("Продаю спам недорого")) == nullptr; }))
        << "the filtered message still shows";
    EXPECT_NE(bubbleWithText(feed, QStringLiteral("Доброе утро")), nullptr);
}

namespace {

// The hover marks lit under an item (the pointer's: at most one may be).
int litHovers(QQuickItem* root) {
    int lit = 0;
    for (QQuickItem* layer : findAll(root, QStringLiteral("hoverLayer")))
        if (layer->isVisible() && layer->opacity() > 0) ++lit;
    return lit;
}

// Every shown item under the root whose name starts so.
void collectNamedLike(QQuickItem* item, const QString& prefix, QList<QQuickItem*>& found) {
    if (item->objectName().startsWith(prefix) && item->isVisible() && item->height() > 0) found.append(item);
    for (QQuickItem* child : item->childItems()) collectNamedLike(child, prefix, found);
}

QObject* openPopupNamed(QQuickItem* root, const QString& name) {
    for (QObject* popup : root->findChildren<QObject*>(name))
        if (popup->property("opened").toBool()) return popup;
    return nullptr;
}

}  // namespace

// The pointer going from one entry to the next leaves one entry marked: in the message menu, in
// the emoji grid, and on the skin tones offered over the grid.
TEST(ChatFeedScreens, MenuAndPickerMarkOnlyTheEntryUnderThePointer) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    QQuickWindow& window = rig.window();
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    QQuickItem* feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);
    rig.radio.pushText(rig.radio.nodes.at(1).num(), QStringLiteral("наведи сюда"), FakeRadio::broadcast, 0);
    QQuickItem* text = nullptr;
    ASSERT_TRUE(waitFor([&] { return (text = bubbleWithText(feed, QStringLiteral("наведи сюда"))) != nullptr; }));

    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, centreOf(text));
    QObject* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = openPopupNamed(rig.page(), QStringLiteral("messageMenu"))) != nullptr; }));
    QQuickItem* sheet = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));  // the sheet has slid in
    QList<QQuickItem*> rows;
    collectNamedLike(sheet, QStringLiteral("menuEntry_"), rows);
    ASSERT_GE(rows.size(), 2);
    for (QQuickItem* row : rows) {
        QTest::mouseMove(&window, centreOf(row));
        EXPECT_TRUE(waitFor([&] { return litHovers(row) == 1; }, 10)) << row->objectName().toStdString();
        EXPECT_EQ(litHovers(sheet), 1) << "more than one entry marked at " << row->objectName().toStdString();
    }
    QQuickItem* more = shown(sheet, QStringLiteral("moreEmoji")).value(0);
    ASSERT_NE(more, nullptr);
    clickAt(window, more);
    QObject* picker = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (picker = openPopupNamed(rig.page(), QStringLiteral("emojiPicker"))) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return picker->property("opened").toBool(); }));  // the sheet has slid in
    QQuickItem* pickerSheet = picker->property("contentItem").value<QQuickItem*>();
    QMetaObject::invokeMethod(picker, "openSearch");
    QQuickItem* search = shown(pickerSheet, QStringLiteral("emojiSearchField")).value(0);
    ASSERT_NE(search, nullptr);
    search->setProperty("text", QStringLiteral("большой палец вверх"));
    auto* grid = picker->findChild<QQuickItem*>(QStringLiteral("emojiGrid"));
    QQuickItem* cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, 0));
        return cell && cell->property("emoji").toString() == QStringLiteral("👍");
    }));
    QTest::mouseMove(&window, centreOf(cell));
    EXPECT_TRUE(waitFor([&] { return litHovers(cell) == 1; }, 10)) << "the cell under the pointer is not marked";
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, centreOf(cell));
    QObject* tones = picker->findChild<QObject*>(QStringLiteral("emojiTones"));
    ASSERT_TRUE(waitFor([&] { return tones->property("opened").toBool(); }));
    // Clear of the emoji it belongs to and of the bar above the grid.
    auto* card = tones->property("background").value<QQuickItem*>();
    const QRectF tonesBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRectF cellBox = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
    const QRectF gridBox = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
    EXPECT_FALSE(tonesBox.intersects(cellBox)) << "the tones cover their emoji";
    EXPECT_GE(tonesBox.top(), gridBox.top()) << "the tones reach over the bar above the grid";
    QQuickItem* tone =
        findAll(tones->property("contentItem").value<QQuickItem*>(), QStringLiteral("emojiTone")).value(2);
    ASSERT_NE(tone, nullptr);
    QTest::mouseMove(&window, centreOf(tone));
    EXPECT_TRUE(waitFor([&] { return litHovers(tone) == 1; }, 10)) << "the tone under the pointer is not marked";
    EXPECT_EQ(litHovers(cell), 0) << "the emoji below the tones is still marked";
}

namespace {

// The item a popup draws in: its content's parent.
QQuickItem* popupItemOf(QObject* popup) {
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    return content ? content->parentItem() : nullptr;
}

// Keys reach the window that has the display's focus: it takes it again before keys are sent.
void holdActive(QQuickWindow& window) {
    if (window.isActive()) return;
    window.requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
}

bool holdsFocus(QQuickWindow& window, QObject* popup) {
    QQuickItem* focused = window.activeFocusItem();
    QQuickItem* frame = popupItemOf(popup);
    return focused && frame && (focused == frame || frame->isAncestorOf(focused));
}

// Tab goes round the popup's controls and never leaves it; the focused controls, in order.
QStringList tabRound(QQuickWindow& window, QObject* popup, int presses) {
    QStringList visited;
    holdActive(window);
    for (int press = 0; press < presses; ++press) {
        QTest::keyClick(&window, Qt::Key_Tab);
        if (!holdsFocus(window, popup)) {
            ADD_FAILURE() << "Tab left " << popup->objectName().toStdString() << " for "
                          << (window.activeFocusItem() ? window.activeFocusItem()->metaObject()->className()
                                                       : "nothing");
            break;
        }
        QQuickItem* focused = window.activeFocusItem();
        visited.append(focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                       : focused->objectName());
    }
    return visited;
}

// Tabs until the control of that name has the focus.
bool tabTo(QQuickWindow& window, const QString& name) {
    holdActive(window);
    for (int press = 0; press < 30; ++press) {
        QTest::keyClick(&window, Qt::Key_Tab);
        if (window.activeFocusItem() && window.activeFocusItem()->objectName() == name) return true;
    }
    return false;
}

// Pulls a sheet's drag handle down by that many pixels.
void pullHandle(QQuickWindow& window, QObject* sheet, int distance) {
    QQuickItem* handle = findItem(sheet->property("background").value<QQuickItem*>(), QStringLiteral("sheetHandle"));
    ASSERT_NE(handle, nullptr) << sheet->objectName().toStdString() << " has no drag handle";
    const QPoint from = centreOf(handle);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(&window, from + QPoint(0, distance * step / 10), 16);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, distance), 16);
}

bool fullyOpen(QObject* popup) {
    return popup->property("opened").toBool() && popup->property("position").toDouble() == 1.0;
}

}  // namespace

// The conversation's sheets and dialogs by keyboard and by their handle: Tab stays inside them, Enter
// runs the focused entry, Esc closes them, and so does a pull down on a sheet's handle.
TEST(ChatFeedScreens, SheetsAndDialogsByKeyboardAndHandle) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    // A Services channel: the question before a ping offers three answers.
    rig.radio.channels[3].set_role(durazodaze::Channel_Role_SECONDARY);
    rig.radio.channels[3].mutable_settings()->set_name("Services");
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    QQuickWindow& window = rig.window();
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    QQuickItem* feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);
    const durazodaze::MeshPacket message =
        rig.radio.pushText(rig.radio.nodes.at(1).num(), QStringLiteral("отметь меня"), FakeRadio::broadcast, 0);
    {
        // A reaction from another node, as a radio hands it over.
        durazodaze::FromRadio frame;
        durazodaze::MeshPacket* packet = frame.mutable_packet();
        packet->set_from(rig.radio.nodes.at(2).num());
        packet->set_to(FakeRadio::broadcast);
        packet->set_channel(0);
        packet->set_id(rig.radio.nextPacketId());
        packet->set_rx_time(message.rx_time() + 60);
        packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
        packet->mutable_decoded()->set_payload("👍");
        packet->mutable_decoded()->set_reply_id(message.id());
        packet->mutable_decoded()->set_emoji(1);
        rig.radio.sendFrame(frame);
    }
    QQuickItem* text = nullptr;
    ASSERT_TRUE(waitFor([&] { return (text = bubbleWithText(feed, QStringLiteral("отметь меня"))) != nullptr; }));
    QQuickItem* chip = nullptr;
    ASSERT_TRUE(waitFor([&] { return (chip = shown(feed, QStringLiteral("reactionChip")).value(0)) != nullptr; }));

    // The message menu: Tab goes round its entries and its handle, Esc closes it.
    QObject* menu = nullptr;
    const auto openMenu = [&] {
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, centreOf(text));
        return waitFor(
            [&] { return (menu = openPopupNamed(rig.page(), QStringLiteral("messageMenu"))) && fullyOpen(menu); });
    };
    ASSERT_TRUE(openMenu());
    const QStringList round = tabRound(window, menu, 24);
    EXPECT_TRUE(round.contains(QStringLiteral("sheetHandle"))) << round.join(' ').toStdString();
    EXPECT_TRUE(round.contains(QStringLiteral("menuEntry_reply"))) << round.join(' ').toStdString();
    holdActive(window);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));

    // Enter runs the focused entry: "Ответить" starts a reply.
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(tabTo(window, QStringLiteral("menuEntry_reply")));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    EXPECT_TRUE(waitFor([&] { return !shown(feed, QStringLiteral("replyBar")).isEmpty(); }))
        << "Enter on \"Ответить\" started no reply";

    // A short pull on the handle springs back; a long one closes the menu, and the emoji picker too.
    ASSERT_TRUE(openMenu());
    pullHandle(window, menu, 20);
    EXPECT_TRUE(waitFor([&] { return menu->property("dragOffset").toDouble() == 0; }));
    EXPECT_TRUE(menu->property("opened").toBool());
    pullHandle(window, menu, 140);
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    ASSERT_TRUE(openMenu());
    QQuickItem* more = shown(menu->property("contentItem").value<QQuickItem*>(), QStringLiteral("moreEmoji")).value(0);
    ASSERT_NE(more, nullptr);
    clickAt(window, more);
    QObject* picker = nullptr;
    ASSERT_TRUE(waitFor(
        [&] { return (picker = openPopupNamed(rig.page(), QStringLiteral("emojiPicker"))) && fullyOpen(picker); }));
    tabRound(window, picker, 12);
    pullHandle(window, picker, 140);
    EXPECT_TRUE(waitFor([&] { return !picker->property("visible").toBool(); }));

    // Who reacted: Esc closes the sheet, so does its handle; Enter on a row opens its node.
    QObject* reactions = feed->findChild<QObject*>(QStringLiteral("reactionsSheet"));
    ASSERT_NE(reactions, nullptr);
    const auto openReactions = [&] {
        clickAt(window, chip);
        return waitFor([&] { return fullyOpen(reactions); });
    };
    ASSERT_TRUE(openReactions());
    holdActive(window);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !reactions->property("visible").toBool(); }));
    ASSERT_TRUE(openReactions());
    pullHandle(window, reactions, 140);
    EXPECT_TRUE(waitFor([&] { return !reactions->property("visible").toBool(); }));
    ASSERT_TRUE(openReactions());
    ASSERT_TRUE(tabTo(window, QStringLiteral("reactionRow")));
    EXPECT_TRUE(holdsFocus(window, reactions));
    rig.navigation().clear();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !reactions->property("visible").toBool(); }));
    EXPECT_TRUE(waitFor([&] { return !rig.navigation().requests().isEmpty(); })) << "Enter on the row opened nothing";
    const QList<RecordingNavigation::Request> authorOpened{
        {RecordingNavigation::Step::openNode, {}, double(rig.radio.nodes.at(2).num())}};
    EXPECT_EQ(rig.navigation().requests(), authorOpened)
        << "Enter on the row did not open its node: " << rig.requestsText();

    // The report question over a picture: the reason field has the focus, Esc dismisses the
    // question, Enter in the field answers it.
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);

    // The question before a ping in the primary channel: its three buttons stand inside it,
    // Tab stays among them, Esc dismisses it and leaves the text unsent.
    QQuickItem* composer = shown(feed, QStringLiteral("composerField")).value(0);
    ASSERT_NE(composer, nullptr);
    composer->setProperty("text", QStringLiteral("ping"));
    composer->forceActiveFocus();
    holdActive(window);
    QTest::keyClick(&window, Qt::Key_Return);
    QPointer<QObject> ping;
    ASSERT_TRUE(waitFor([&] {
        ping = feed->findChild<QObject*>(QStringLiteral("pingDialog"));
        return ping && ping->property("opened").toBool() && ping->property("opacity").toDouble() == 1.0;
    }));
    QQuickItem* pingFrame = popupItemOf(ping);
    const QRectF frameBox = pingFrame->mapRectToScene(QRectF(0, 0, pingFrame->width(), pingFrame->height()));
    const QList<QQuickItem*> answers = shown(pingFrame, QStringLiteral("dialogButton"));
    EXPECT_EQ(answers.size(), 3);
    for (QQuickItem* answer : answers)
        EXPECT_TRUE(frameBox.contains(answer->mapRectToScene(QRectF(0, 0, answer->width(), answer->height()))))
            << answer->property("text").toString().toStdString() << " stands outside the question";
    const QStringList pingRound = tabRound(window, ping, 5);
    EXPECT_EQ(pingRound.count(QStringLiteral("dialogButton")), pingRound.size()) << pingRound.join(' ').toStdString();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return ping.isNull(); }));
    EXPECT_EQ(composer->property("text").toString(), QStringLiteral("ping"));
    composer->setProperty("text", QString());

    QObject* viewer = feed->findChild<QObject*>(QStringLiteral("imageViewer"));
    ASSERT_NE(viewer, nullptr);
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QMetaObject::invokeMethod(viewer, "askReport");
        QPointer<QObject> question;
        ASSERT_TRUE(waitFor([&] {
            question = viewer->findChild<QObject*>(QStringLiteral("reportDialog"));
            return question && question->property("opened").toBool();
        }));
        QQuickItem* reason = findItem(popupItemOf(question), QStringLiteral("reportReason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(waitFor([&] { return reason->hasActiveFocus(); })) << "the reason field has no focus";
        const QStringList dialogRound = tabRound(window, question, 4);
        EXPECT_TRUE(dialogRound.contains(QStringLiteral("reportConfirm"))) << dialogRound.join(' ').toStdString();
        reason->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key(key));
        EXPECT_TRUE(waitFor([&] { return question.isNull(); })) << "the question stayed after key " << key;
    }
}

// A direct chat with a node the program has not heard of yet: its row in the chat list shows the
// open lock. When the node is learnt later, with its key, the row turns to the closed lock and
// its name, without the list being built anew.
TEST(ChatFeedScreens, TheChatListsLockClosesWhenThePeersKeyArrives) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    const qint64 peer = 0x7001;
    rig.directMessage(710001, peer, QStringLiteral("привет от незнакомца"), 2);
    ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
    const QString chatId = QStringLiteral("dm:") + QString::number(peer);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
        for (QQuickItem* r : page ? shown(page, QStringLiteral("directRow")) : QList<QQuickItem*>())
            if (r->property("chatId").toString() == chatId) row = r;
        return row != nullptr;
    }));
    const QPointer<QQuickItem> sameRow = row;
    EXPECT_FALSE(row->property("directOpen").toBool());
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("!00007001"));
    // The lock's colour is the same opaque amber, and then green, in every theme.
    const auto lockColour = [&] {
        QQuickItem* lock = sameRow ? shown(sameRow.data(), QStringLiteral("directLock")).value(0) : nullptr;
        return lock ? lock->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(lockColour(), QColor(0xF2, 0x99, 0x00));
    // What a screen reader hears of the row.
    const auto description = [&] {
        QAccessibleInterface* spoken = sameRow ? QAccessible::queryAccessibleInterface(sameRow.data()) : nullptr;
        return spoken ? spoken->text(QAccessible::Description) : QString();
    };
    EXPECT_TRUE(description().contains(QStringLiteral("Нет ключа — не зашифровано"))) << description().toStdString();

    // The node arrives with its key.
    NodesCompanion node;
    node.num = peer;
    node.longName = QStringLiteral("Поздний");
    node.shortName = QStringLiteral("ПЗ");
    node.publicKey = QByteArray(32, '\x7');
    await(rig.providers().databaseProvider().nodes().insert(node));
    EXPECT_TRUE(waitFor([&] { return !sameRow.isNull() && sameRow->property("directOpen").toBool(); }))
        << "the row still shows the open lock";
    ASSERT_FALSE(sameRow.isNull());
    EXPECT_EQ(sameRow->property("title").toString(), QStringLiteral("Поздний"));
    EXPECT_TRUE(waitFor([&] { return lockColour() == QColor(0x34, 0xA8, 0x53); })) << lockColour().name().toStdString();
    EXPECT_TRUE(waitFor([&] {
        return description().contains(QStringLiteral("Зашифровано")) &&
               !description().contains(QStringLiteral("Нет ключа"));
    })) << description().toStdString();
}

// An own message the mirror heard (sent out through a gateway): its footer says TX and carries
// the gateway chip while the mirror is in use, and neither once the mirror is switched off again;
// an open conversation follows the switch.
TEST(ChatFeedScreens, MirrorMarksFollowTheMirrorsSwitch) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FakeMirror mirror;
    ASSERT_TRUE(mirror.listen());
    mirror.setJson(QStringLiteral("/api/nodes"), QByteArray(R"({"nodes": []})"));
    mirror.setJson(QStringLiteral("/api/jammer-zones"), QByteArray(R"({"zones": []})"));
    FeedRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    QQuickItem* feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);

    const QString body = QStringLiteral("Через шлюз");
    MessagesCompanion row = MessagesCompanion::insert(4242, rig.radio.ownNodeNum(), FakeRadio::broadcast, body,
                                                      QDateTime::currentDateTime().addSecs(-60));
    row.channelKey = QStringLiteral("longfast");
    row.isOutgoing = true;
    row.heardOnRadio = false;
    row.heardOnMirror = true;
    row.mirrorId = 77;
    row.relayCount = 2;
    await(rig.providers().databaseProvider().messages().insert(row));

    // The footer drawn in the message's bubble.
    const auto footer = [&]() -> BubbleFooter* {
        QQuickItem* text = bubbleWithText(feed, body);
        if (!text || !text->parentItem()) return nullptr;
        for (QQuickItem* sibling : text->parentItem()->childItems())
            if (auto* drawn = qobject_cast<BubbleFooter*>(sibling)) return drawn;
        return nullptr;
    };
    const auto drawnTexts = [&] {
        QStringList texts;
        if (BubbleFooter* drawn = footer())
            for (const BubbleFooter::Piece& piece : drawn->pieces()) texts.append(piece.text);
        return texts;
    };
    const auto chipShown = [&] {
        BubbleFooter* drawn = footer();
        if (!drawn) return false;
        for (const BubbleFooter::Piece& piece : drawn->pieces())
            if (piece.kind == BubbleFooter::Piece::Kind::chip) return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return footer() != nullptr; })) << "the message is not drawn";
    EXPECT_FALSE(drawnTexts().contains(QStringLiteral("TX"))) << drawnTexts().join(u' ').toStdString();
    EXPECT_FALSE(chipShown());

    rig.setting(SettingKeys::mirrorAddress, mirror.address());
    rig.setting(SettingKeys::mirrorEnabled, QStringLiteral("true"));
    EXPECT_TRUE(waitFor([&] { return drawnTexts().contains(QStringLiteral("TX")); }))
        << "no TX mark with the mirror on: " << drawnTexts().join(u' ').toStdString();
    EXPECT_TRUE(chipShown()) << "no gateway chip with the mirror on";

    // The marks (icon and text) and the chip's icon and count are drawn in the outline colour, or
    // where it does not read as text on the bubble (or on the chip over it) in its hue made
    // readable: on the own bubble (TX and the chip) and on another's (RX, hops, signal), in each
    // theme.
    const QString heard = QStringLiteral("Слышно напрямую");
    {
        MessagesCompanion incoming = MessagesCompanion::insert(4243, rig.radio.nodes.at(1).num(), FakeRadio::broadcast,
                                                               heard, QDateTime::currentDateTime().addSecs(-30));
        incoming.channelKey = QStringLiteral("longfast");
        incoming.heardOnRadio = true;
        incoming.hopStart = 3;
        incoming.hopLimit = 1;
        incoming.rxSnr = 5.5;
        incoming.rxRssi = -97;
        await(rig.providers().databaseProvider().messages().insert(incoming));
    }
    Theme& theme = rig.screen().kit().theme();
    // What is amiss with the marks of the footer under that text; empty when nothing is.
    const auto marksAmiss = [&](const QString& under) -> std::string {
        QQuickItem* text = bubbleWithText(feed, under);
        QQuickItem* bubble = bubbleOf(text);
        BubbleFooter* drawn = nullptr;
        for (QQuickItem* sibling : text ? text->parentItem()->childItems() : QList<QQuickItem*>())
            if (auto* f = qobject_cast<BubbleFooter*>(sibling)) drawn = f;
        if (!drawn || !bubble) return "not drawn";
        const QColor fill = bubble->property("color").value<QColor>();
        std::optional<QColor> chip;
        int marks = 0;
        std::string amiss;
        for (const BubbleFooter::Piece& piece : drawn->pieces()) {
            const QColor colour = drawn->colourOf(piece);
            if (piece.kind == BubbleFooter::Piece::Kind::chip) {
                const float a = float(colour.alphaF());
                chip = QColor::fromRgbF(float(colour.redF()) * a + float(fill.redF()) * (1 - a),
                                        float(colour.greenF()) * a + float(fill.greenF()) * (1 - a),
                                        float(colour.blueF()) * a + float(fill.blueF()) * (1 - a));
                continue;
            }
            // The time and what follows it (the delivery mark) have colours of their own.
            if (QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(piece.text).hasMatch()) break;
            ++marks;
            const QColor back = chip.value_or(fill);
            const QColor expected = kit::contrastRatio(theme.outline(), back) >= kit::textContrast
                                        ? theme.outline()
                                        : kit::readableOn(theme.outline(), back, kit::textContrast);
            if (colour != expected)
                amiss += " " + piece.text.toStdString() + " in " + colour.name().toStdString() + ", not " +
                         expected.name().toStdString() + " on " + back.name().toStdString() + ";";
        }
        return marks == 0 ? "no marks" : amiss;
    };
    for (const AppTheme choice : {AppTheme::light, AppTheme::dark, AppTheme::black}) {
        theme.setChoice(choice);
        for (const QString& under : {body, heard}) {
            std::string amiss;
            EXPECT_TRUE(waitFor([&] {
                QQuickItem* bubble = bubbleOf(bubbleWithText(feed, under));
                const QColor fill = bubble ? bubble->property("color").value<QColor>() : QColor();
                // Once the bubble has turned to its fill in this theme.
                const bool settled = fill == theme.primaryContainer() || fill == theme.surfaceContainerHigh();
                return settled && (amiss = marksAmiss(under)).empty();
            })) << appThemeName(choice).toStdString()
                << ", " << under.toStdString() << ":" << amiss;
        }
    }
    theme.setChoice(AppTheme::light);

    rig.setting(SettingKeys::mirrorEnabled, QStringLiteral("false"));
    EXPECT_TRUE(waitFor([&] { return footer() && !drawnTexts().contains(QStringLiteral("TX")); }))
        << drawnTexts().join(u' ').toStdString();
    EXPECT_FALSE(chipShown());
}

// Deleting a direct conversation or hiding a mirror-only channel that the database refuses is
// said on the chat list, in the toast queue, with what the failure says; the conversation stays.
TEST(ChatFeedScreens, AFailedDeleteOrHideIsShownWhereTheUserAsked) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FeedRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    const qint64 peer = 0x7002;
    rig.directMessage(720001, peer, QStringLiteral("удалите меня"), 2);
    const auto refuse = [](AppDatabase& db, const QString& sql) {
        await(db.run([sql](SqlConnection& c) { c.exec(sql); }));
    };
    refuse(rig.providers().databaseProvider(),
           QStringLiteral(
               "CREATE TRIGGER refuse_delete BEFORE DELETE ON messages BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Toasts& toasts = KitServices::current().toasts();
    // An error toast that starts with `what` and tells the database's refusal in the user's words.
    const auto errorToast = [&](const QString& what) {
        for (const Toasts::Toast& toast : toasts.shown())
            if (toast.kind == ToastKind::error && toast.text == what + QStringLiteral("Ошибка базы данных."))
                return true;
        return false;
    };
    const auto toastTexts = [&] {
        QStringList texts;
        for (const Toasts::Toast& toast : toasts.shown()) texts.append(toast.text);
        return texts.join(" | ").toStdString();
    };

    ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
    const QString chatId = QStringLiteral("dm:") + QString::number(peer);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
        for (QQuickItem* r : page ? shown(page, QStringLiteral("directRow")) : QList<QQuickItem*>())
            if (r->property("chatId").toString() == chatId) row = r;
        return row != nullptr;
    }));
    // The row's menu key asks as a long press does; "Удалить" answers.
    row->forceActiveFocus();
    QTest::keyClick(&rig.window(), Qt::Key_Menu);
    QObject* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        dialog = rig.page()->findChild<QObject*>(QStringLiteral("deleteDirectDialog"));
        return dialog && dialog->property("opened").toBool() && dialog->property("opacity").toDouble() == 1.0;
    })) << "no question";
    QQuickItem* remove = nullptr;
    for (QQuickItem* button : shown(dialog->property("footer").value<QQuickItem*>(), QStringLiteral("dialogButton")))
        if (button->property("text").toString() == QStringLiteral("Удалить")) remove = button;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(&rig.window(), Qt::LeftButton, Qt::NoModifier, centreOf(remove));
    EXPECT_TRUE(waitFor([&] { return errorToast(QStringLiteral("Переписка не удалена: ")); }, 60))
        << "the refused delete was not shown: " << toastTexts();
    EXPECT_EQ(
        await(rig.providers().databaseProvider().run([](SqlConnection& c) {
            return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM messages WHERE packet_id = 720001")).toLongLong();
        })),
        1);

    // Hiding a channel writes the hidden list in the application's settings: refused there too.
    refuse(
        rig.providers().appDatabaseProvider(),
        QStringLiteral("CREATE TRIGGER refuse_hide BEFORE INSERT ON app_settings WHEN NEW.key = 'chat.hiddenChannels' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    refuse(rig.providers().appDatabaseProvider(),
           QStringLiteral("CREATE TRIGGER refuse_hide_again BEFORE UPDATE ON app_settings WHEN NEW.key = "
                          "'chat.hiddenChannels' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ChatContext context(rig.providers());
    ChatUi chats(&context);
    chats.hideChannel(QStringLiteral("зеркальный"));
    EXPECT_TRUE(waitFor([&] { return errorToast(QStringLiteral("Канал не скрыт: ")); }, 60))
        << "the refused hide was not shown: " << toastTexts();
}
