// The shell's part of the chat screens, in the running program linked to the fake radio: the
// mention colour setting reaching the theme that draws the bubbles, the chat tab keeping its page
// and its list while another chat is chosen beside it, and the way from the message filter's
// settings page back to the chat tab with the chat left open there. The chat screens themselves
// are the chat feature's tests.
#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "core/radio/radio_session.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "kit/theme.h"
#include "settings/appearance.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/tables/messages_table.h"
#include "support/app_window.h"
#include "support/chat_items.h"
#include "support/program_run.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>

namespace chatroutes {

using namespace screens;

// The program linked at start to the fake radio, its own node database open.
struct ChatRig {
    FakeRadio radio{6};
    FakeRadioServer server{radio};
    AppWindow app;

    bool start(QSize size) {
        if (!server.listen()) return false;
        programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server.address(),
                                     QStringLiteral("Фейковое радио"));
        if (!app.show(size)) return false;
        ProviderContainer& providers = *ShellServices::current().providers();
        return waitFor([&] { return providers.radioProvider().state() == RadioState::ready; }) &&
               waitFor([&] { return providers.activeNodeDbProvider() == radio.ownNodeNum(); });
    }
    ProviderContainer& providers() { return *ShellServices::current().providers(); }
    AppRouter& router() { return ShellServices::current().router(); }
    QQuickItem* root() { return app.root(); }
    QQuickWindow& window() { return app.window; }

    void setting(const QString& key, const QString& value) {
        await(providers().appDatabaseProvider().setSetting(key, value));
    }

    // The conversation shown on the current page for that chat, once entering has finished.
    QQuickItem* feedOf(const QString& chatId) {
        QQuickItem* found = nullptr;
        waitFor([&] {
            QQuickItem* page = currentPage(root());
            for (QQuickItem* feed : page ? shown(page, QStringLiteral("chatFeed")) : QList<QQuickItem*>())
                if (feed->property("chatId").toString() == chatId && feed->property("entered").toBool()) found = feed;
            return found != nullptr;
        });
        return found;
    }
};

}  // namespace chatroutes

// A text naming the own short name is drawn in the theme's mention colour: the shell hands the
// mention colour setting to the theme, and the open conversation follows it.
TEST(ChatRoutes, TheMentionColourSettingReachesTheThemeOfTheOpenChat) {
    using namespace chatroutes;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the shell is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    ChatRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    const quint32 peer = rig.radio.nodes.at(1).num();
    ASSERT_TRUE(rig.router().go(QStringLiteral("/chat/longfast")));
    QQuickItem* feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);

    Theme& theme = ShellServices::current().theme();
    rig.radio.pushText(peer, QStringLiteral("обычный текст"), FakeRadio::broadcast, 0);
    rig.radio.pushText(peer, QStringLiteral("fake, глянь"), FakeRadio::broadcast, 0);
    QQuickItem* mention = nullptr;
    ASSERT_TRUE(waitFor([&] { return (mention = bubbleWithText(feed, QStringLiteral("fake, глянь"))) != nullptr; }));
    QQuickItem* box = bubbleOf(mention);
    ASSERT_NE(box, nullptr);
    const auto colourIs = [&](const QColor& colour) {
        return waitFor([&] { return box->property("color").value<QColor>() == colour; });
    };
    EXPECT_TRUE(colourIs(theme.mentionBubble())) << box->property("color").value<QColor>().name().toStdString();
    QQuickItem* plain = nullptr;
    ASSERT_TRUE(waitFor([&] { return (plain = bubbleOf(bubbleWithText(feed, QStringLiteral("обычный текст")))); }));
    EXPECT_EQ(plain->property("color").value<QColor>(), theme.surfaceContainerHigh());

    rig.setting(QStringLiteral("app.mentionColor"), QStringLiteral("off"));
    EXPECT_TRUE(colourIs(theme.surfaceContainerHigh())) << "mentions not highlighted";
    rig.setting(QStringLiteral("app.mentionColor"), QStringLiteral("pink"));
    const QColor pink = QColor::fromRgba(parseMentionColor(QStringLiteral("pink"))->color);
    ASSERT_TRUE(waitFor([&] { return theme.mentionSeed() == pink; })) << "the theme did not take the setting";
    EXPECT_TRUE(colourIs(theme.mentionBubble())) << box->property("color").value<QColor>().name().toStdString();
}

// On a wide window the chat list and the open chat share a page: another chat chosen in the list
// is shown by the same page, whose list stays where it was scrolled.
TEST(ChatRoutes, AnotherChatChosenBesideTheListKeepsTheChatPage) {
    using namespace chatroutes;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the shell is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    ChatRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));

    // Thirty direct chats: more than the list shows at once.
    for (int n = 0; n < 30; ++n) {
        MessagesCompanion row =
            MessagesCompanion::insert(600000 + n, 0x5000 + n, rig.radio.ownNodeNum(), QStringLiteral("сообщение"),
                                      QDateTime::currentDateTime().addSecs(-60 * (100 - n)));
        row.heardOnRadio = true;
        await(rig.providers().databaseProvider().messages().insert(row));
    }
    const QString first = QStringLiteral("dm:") + QString::number(0x5000 + 29);
    ASSERT_TRUE(rig.router().go(QStringLiteral("/chat/dm%3A") + QString::number(0x5000 + 29)));
    ASSERT_NE(rig.feedOf(first), nullptr) << "the first chat did not open";
    QQuickItem* page = currentPage(rig.root());
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = shown(page, QStringLiteral("chatList")).value(0);
        return list && list->property("count").toInt() >= 30;
    })) << "wide: the list beside the chat";
    const QPointer<QQuickItem> samePage = page;
    const QPointer<QQuickItem> sameList = list;
    ASSERT_TRUE(scrollListTo(list, 700)) << "the list at " << listOffset(list);

    QQuickItem* row = visibleDirectRow(list, first);
    ASSERT_NE(row, nullptr);
    const QString chatId = row->property("chatId").toString();
    clickAt(rig.window(), row);
    ASSERT_NE(rig.feedOf(chatId), nullptr) << "the second chat did not open";
    EXPECT_EQ(rig.router().location(), QStringLiteral("/chat/dm%3A") + chatId.mid(3));
    EXPECT_EQ(currentPage(rig.root()), samePage.data()) << "the chat page was built anew";
    EXPECT_EQ(shown(currentPage(rig.root()), QStringLiteral("chatList")).value(0), sameList.data());
    ASSERT_FALSE(sameList.isNull());
    EXPECT_NEAR(listOffset(sameList), 700, 1) << "the list lost its place";
}

// A word added on the message filter page hides the messages holding it in the chat left open:
// the chat tab, chosen again, shows the same conversation at its address.
TEST(ChatRoutes, FromTheFilterSettingsBackToTheChatLeftOpen) {
    using namespace chatroutes;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the shell is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    ChatRig rig;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    const quint32 sender = rig.radio.nodes.at(2).num();
    ASSERT_TRUE(rig.router().go(QStringLiteral("/chat/longfast")));
    QQuickItem* feed = rig.feedOf(QStringLiteral("longfast"));
    ASSERT_NE(feed, nullptr);
    rig.radio.pushText(sender, QStringLiteral("Продаю спам недорого"), FakeRadio::broadcast, 0);
    rig.radio.pushText(sender, QStringLiteral("Доброе утро"), FakeRadio::broadcast, 0);
    ASSERT_TRUE(waitFor([&] {
        return bubbleWithText(feed, QStringLiteral("Продаю спам недорого")) &&
               bubbleWithText(feed, QStringLiteral("Доброе утро"));
    }));

    ASSERT_TRUE(rig.router().go(QStringLiteral("/settings/message-filter")));
    QQuickItem* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page =
            rig.router().location() == QStringLiteral("/settings/message-filter") ? currentPage(rig.root()) : nullptr;
        return page && page->findChild<QObject*>(QStringLiteral("filterModel"));
    }));
    ASSERT_TRUE(waitFor([&] {  // the push transition has ended
        QVariant settled;
        QMetaObject::invokeMethod(rig.root(), "pageSettled", Q_RETURN_ARG(QVariant, settled));
        return settled.toBool();
    }));
    QObject* filter = page->findChild<QObject*>(QStringLiteral("filterModel"));
    QQuickItem* toggle = findItem(findItem(page, QStringLiteral("filterSwitch")), QStringLiteral("switch"));
    ASSERT_NE(toggle, nullptr);
    bringIntoView(toggle);
    clickAt(rig.window(), toggle);
    ASSERT_TRUE(waitFor([&] { return filter->property("enabled").toBool(); }, 20));
    QQuickItem* field = findItem(page, QStringLiteral("wordField"));
    ASSERT_NE(field, nullptr);
    bringIntoView(field);
    clickAt(rig.window(), field);
    if (!waitWithin([&] { return field->hasActiveFocus(); }, std::chrono::milliseconds(2000)))
        field->forceActiveFocus(Qt::TabFocusReason);
    for (const QChar c : QStringLiteral("спам"))
        QTest::sendKeyEvent(QTest::Click, &rig.window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(&rig.window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return filter->property("words").toStringList() == QStringList{"спам"}; }, 20));

    // The chat tab again: the same conversation, the message gone, the others still there.
    const QPointer<QQuickItem> sameFeed = feed;
    rig.router().selectTab(0);
    ASSERT_TRUE(waitFor([&] { return rig.router().location() == QStringLiteral("/chat/longfast"); }));
    ASSERT_FALSE(sameFeed.isNull()) << "the open chat was closed";
    EXPECT_TRUE(waitFor([&] { return bubbleWithText(feed, QStringLiteral("Продаю спам недорого")) == nullptr; }))
        << "the filtered message still shows";
    EXPECT_NE(bubbleWithText(feed, QStringLiteral("Доброе утро")), nullptr);
}
