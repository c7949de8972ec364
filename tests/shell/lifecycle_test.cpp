// The program's window leaving and coming back: the mirror's feed reconnects once on a restore,
// and a chat counts as seen only while its window is the one the user is working in.
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "fake/fake_mirror.h"
#include "shell/app_lifecycle.h"
#include "shell/app_main.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/tables/setting_keys.h"
#include "support/app_window.h"
#include "support/test_home.h"
#include "support/x11_windows.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTcpSocket>
#include <QTest>

namespace {

bool lifecycleHasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

// Shows the window and makes it the active one, as a window manager does for a restored window.
bool showAndActivate(QWindow& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 60000)) return false;
    window.requestActivate();
    return QTest::qWaitForWindowActive(&window, 60000);
}

}  // namespace

TEST(AppLifecycleTest, ABackgroundWindowIsOnScreenButNotInTheForeground) {
    ASSERT_TRUE(lifecycleHasDisplay())
        << "window states need an X display: is Xvfb installed? (the GUI test main starts one)";
    QWindow window;
    window.resize(300, 200);
    AppLifecycle lifecycle(window);
    int resumed = 0;
    int paused = 0;
    QObject::connect(&lifecycle, &AppLifecycle::resumed, [&] { ++resumed; });
    QObject::connect(&lifecycle, &AppLifecycle::paused, [&] { ++paused; });
    ASSERT_TRUE(showAndActivate(window));
    EXPECT_TRUE(lifecycle.active());
    EXPECT_TRUE(lifecycle.foreground());

    // Another program's window takes the focus: still on screen, no longer in the foreground,
    // and nothing to announce.
    QWindow other;
    other.resize(300, 200);
    ASSERT_TRUE(showAndActivate(other));
    EXPECT_TRUE(lifecycle.active());
    EXPECT_FALSE(lifecycle.foreground());
    EXPECT_EQ(resumed + paused, 0);

    window.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paused == 1; }, 60000));
    EXPECT_FALSE(lifecycle.foreground());
    ASSERT_TRUE(showAndActivate(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resumed == 1; }, 60000));
    EXPECT_TRUE(lifecycle.foreground());
}

TEST(MeshApp, RestoringTheWindowReconnectsTheMirrorFeedOnce) {
    ASSERT_TRUE(lifecycleHasDisplay())
        << "window states need an X display: is Xvfb installed? (the GUI test main starts one)";
    // The application ends with the test.
    const AppShutDownAtEnd shutDown;
    useTemporaryHome();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(900, 600);
    ASSERT_TRUE(appMain(engine, window, {"/settings"}));
    ProviderContainer* providers = ShellServices::current().providers();
    ASSERT_NE(providers, nullptr);

    FakeMirror mirror;
    ASSERT_TRUE(mirror.listen());
    const auto set = [&](const QString& key, const QString& value) {
        auto done = providers->appDatabaseProvider().setSetting(key, value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 60000));
    };
    set(SettingKeys::mirrorAddress, mirror.address());
    set(SettingKeys::mirrorEnabled, QStringLiteral("true"));
    ASSERT_TRUE(showAndActivate(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.openFeeds() == 1; }, 60000));

    Journal& journal = providers->journalProvider();
    const auto count = [&](const QString& text) {
        int n = 0;
        for (const JournalLine& line : journal.lines()) n += line.text() == text;
        return n;
    };
    const int shownBefore = count(QStringLiteral("Приложение на экране"));
    const qsizetype asked = mirror.upgrades().size();
    const qsizetype closed = mirror.closeCodes().size();
    // Minimised: another program gets the focus.
    window.hide();
    ASSERT_TRUE(x11::focusElsewhere());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isActive(); }, 60000));
    ASSERT_TRUE(showAndActivate(window));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return count(QStringLiteral("Приложение на экране")) == shownBefore + 1; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.openFeeds() == 1 && mirror.upgrades().size() > asked; }, 60000));
    // Nothing else reconnects it: a second path used to ask for another feed right after.
    // Waits for the retired feed's close to reach the mirror, then for a round trip to the mirror
    // made after it: a feed asked for on that close would have come first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror.closeCodes().size() > closed; }, 60000));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, mirror.port());
    probe.write("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.bytesAvailable() > 0; }, 60000));
    EXPECT_EQ(mirror.upgrades().size(), asked + 1);

    set(SettingKeys::mirrorEnabled, QStringLiteral("false"));
}
