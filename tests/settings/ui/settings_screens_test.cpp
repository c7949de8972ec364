// The settings screens in the running program under X, used as a user would: the search finds
// the LoRa page first and opens a field's page, "ещё" finds what "еще" finds, the mirror is
// checked and turned on against the fake mirror, a filter word is added, and the map cache is
// cleared.
#include "app/provider_container.h"
#include "fake/fake_mirror.h"
#include "map/tile_service.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "support/app_window.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

using namespace screens;

// Clicks into a field and types the text key by key (any script).
void typeInto(QQuickWindow& window, QQuickItem* field, const QString& text) {
    bringIntoView(field);
    QTest::qWait(50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(field));
    // A page still sliding in moves the field under the click: focus it as Tab would.
    if (!waitWithin([&] { return field->hasActiveFocus(); }, std::chrono::milliseconds(2000)))
        field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }, 10));
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &release);
    }
}

void clearField(QQuickWindow& window, QQuickItem* field) {
    QMetaObject::invokeMethod(field, "selectAll");
    QTest::keyClick(&window, Qt::Key_Backspace);
}

void click(QQuickWindow& window, QQuickItem* item) {
    bringIntoView(item);
    QTest::qWait(50);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item));
}

// The page shown at the address, once its controller (of that object name) is there.
QQuickItem* pageAt(QQuickItem* root, AppRouter& router, const QString& address, const QString& model) {
    QQuickItem* page = nullptr;
    EXPECT_TRUE(waitFor([&] {
        page = router.location() == address ? currentPage(root) : nullptr;
        return page && page->findChild<QObject*>(model);
    })) << address.toStdString()
        << " at " << router.location().toStdString();
    return page;
}

}  // namespace

TEST(SettingsScreens, SearchMirrorFilterAndMapCacheAsAUserWouldUseThem) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the screens draw on an X display: run the tests under xvfb-run";
    useTemporaryHome();

    FakeMirror mirror;
    ASSERT_TRUE(mirror.listen());
    mirror.setJson("/api/nodes", R"({"nodes": [{"node_id": "!00000001"}, {"node_id": "!00000002"},
                                                {"node_id": "!00000003"}]})");
    mirror.setJson("/api/jammer-zones", R"({"zones": []})");

    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 1000)));
    QQuickWindow& window = app.window;
    QQuickItem* root = app.root();
    AppRouter& router = ShellServices::current().router();
    ASSERT_NE(appProviders(), nullptr);

    // --- The search: "lora" shows the LoRa page first; a field's result opens its page. ---
    ASSERT_TRUE(router.go("/settings"));
    QQuickItem* page = pageAt(root, router, "/settings", "settingsModel");
    ASSERT_NE(page, nullptr);
    QQuickItem* search = findItem(page, "settingsSearch");
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(shown(page, "settingsTree").isEmpty());
    typeInto(window, search, "lora");
    ASSERT_TRUE(waitFor([&] { return !shown(page, "result_1").isEmpty(); }));
    EXPECT_TRUE(shown(page, "settingsTree").isEmpty()) << "results replace the tree";
    QQuickItem* first = shown(page, "result_0").value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->property("title").toString(), "LoRa");
    QQuickItem* field = shown(page, "result_1").value(0);
    click(window, field);
    ASSERT_TRUE(waitFor([&] { return router.location() != "/settings"; }));
    EXPECT_TRUE(router.location().startsWith("/settings/")) << router.location().toStdString();

    // "ещё" and "еще" give the same rows.
    ASSERT_TRUE(router.go("/settings"));
    page = pageAt(root, router, "/settings", "settingsModel");
    search = findItem(page, "settingsSearch");
    clearField(window, search);
    QObject* model = page->findChild<QObject*>("settingsModel");
    ASSERT_NE(model, nullptr);
    auto* results = model->property("search").value<QAbstractItemModel*>();
    ASSERT_NE(results, nullptr);
    typeInto(window, search, "ещё");
    ASSERT_TRUE(waitFor([&] { return model->property("search").value<QObject*>()->property("query") == "ещё"; }));
    QStringList withYo;
    for (int i = 0; i < results->rowCount(); ++i) withYo.append(results->index(i, 0).data().toString());
    clearField(window, search);
    EXPECT_TRUE(waitFor([&] { return !shown(page, "settingsTree").isEmpty(); })) << "an empty field brings the tree";
    typeInto(window, search, "еще");
    QStringList withYe;
    for (int i = 0; i < results->rowCount(); ++i) withYe.append(results->index(i, 0).data().toString());
    EXPECT_EQ(withYo, withYe);
    clearField(window, search);

    // --- The mirror: checked and turned on; the tree's row shows its host. ---
    ASSERT_TRUE(waitFor([&] { return !shown(page, "treeRow_/settings/mirror").isEmpty(); }, 20));
    ASSERT_TRUE(router.go("/settings/mirror"));
    page = pageAt(root, router, "/settings/mirror", "mirrorModel");
    ASSERT_NE(page, nullptr);
    QTest::qWait(500);  // the push transition
    typeInto(window, findItem(page, "mirrorAddress"), mirror.address());
    QQuickItem* check = findItem(page, "checkButton");
    ASSERT_TRUE(waitFor([&] { return check->isEnabled(); }));
    EXPECT_EQ(check->property("text").toString(), "Проверить и включить");
    click(window, check);
    QQuickItem* message = findItem(page, "resultMessage");
    ASSERT_TRUE(waitFor([&] { return message->property("text").toString() == "Зеркало отвечает, нод: 3"; }))
        << message->property("text").toString().toStdString();
    ASSERT_TRUE(router.go("/settings"));
    page = pageAt(root, router, "/settings", "settingsModel");
    QQuickItem* mirrorRow = findItem(page, "treeRow_/settings/mirror");
    ASSERT_NE(mirrorRow, nullptr);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* trailing = findItem(mirrorRow, "trailingText");
        return trailing && trailing->property("text").toString() == "127.0.0.1";
    }));

    // --- A filter word: typed, added with Enter, shown as a chip; the switch turns filtering on. ---
    ASSERT_TRUE(router.go("/settings/message-filter"));
    page = pageAt(root, router, "/settings/message-filter", "filterModel");
    QTest::qWait(500);  // the push transition
    QObject* filter = page->findChild<QObject*>("filterModel");
    click(window, findItem(findItem(page, "filterSwitch"), "switch"));
    ASSERT_TRUE(waitFor([&] { return filter->property("enabled").toBool(); }, 20));
    typeInto(window, findItem(page, "wordField"), "спам");
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return filter->property("words").toStringList() == QStringList{"спам"}; }, 20));
    EXPECT_EQ(findItem(page, "wordField")->property("text").toString(), "");
    EXPECT_TRUE(shown(page, "noWords").isEmpty());

    // --- The map cache: cleared, it shows 0 КБ. ---
    const QString cache = TileService::shared().cacheRoot();
    ASSERT_TRUE(QDir().mkpath(cache + "/common/3"));
    QFile tile(cache + "/common/3/1.png");
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write(QByteArray(5000, 'x'));
    tile.close();
    ASSERT_TRUE(router.go("/settings/app"));
    page = pageAt(root, router, "/settings/app", "appSettings");
    QTest::qWait(500);  // the push transition
    QQuickItem* cacheRow = findItem(page, "tileCache");
    ASSERT_NE(cacheRow, nullptr);
    ASSERT_TRUE(waitFor([&] { return cacheRow->property("subtitle").toString().contains("Занято 5 КБ"); }))
        << cacheRow->property("subtitle").toString().toStdString();
    QQuickItem* clear = findItem(cacheRow, "clearCache");
    ASSERT_TRUE(waitFor([&] { return clear->isEnabled(); }));
    click(window, clear);
    ASSERT_TRUE(waitFor([&] {
        return cacheRow->property("subtitle").toString() ==
               "Просмотренные тайлы, работают без сети. Занято 0 КБ из 300,0 МБ.";
    }));
    EXPECT_FALSE(clear->isEnabled());
}
