// The shell drawn: rail and bottom bar by the width rule, badges, the status dot, tab stacks that
// follow the router, toasts. Views are shown on their own (no provider container).
#include "app/provider_container.h"
#include "core/radio/radio_session.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "kit/kit.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "kit/toasts.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/link_badge_state.h"
#include "shell/shell_services.h"
#include "shell/shell_status.h"
#include "store/app_database.h"
#include "support/app_window.h"
#include "support/program_run.h"
#include "support/qml_render.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

using screens::findAll;
using screens::findItem;
using screens::waitFor;

class ShellView : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_FAIL() << "rendered checks need an X display: is Xvfb installed? (the GUI test main starts one)";
        QQuickStyle::setStyle("Material");
        router().go("/connection");
    }

    std::unique_ptr<QmlRender> show(QSize size) {
        auto render = std::make_unique<QmlRender>(size, [](QQmlEngine& engine) { registerAppQmlModules(engine); });
        EXPECT_TRUE(render->load(QUrl("qrc:/TarvoltMesh/MeshApp.qml"))) << render->errors().toStdString();
        render->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(render->window(), 60000));
        return render;
    }

    static AppRouter& router() { return ShellServices::current().router(); }
    static ShellStatus& status() { return ShellServices::current().status(); }

    // Clicks the middle of an item.
    static void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Far apart in the event clock, so that no two clicks make a double click.
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint(), 1000);
    }
};

}  // namespace

TEST_F(ShellView, RailFrom840BottomBarBelow) {
    for (int width : {840, 839, 1280, 420}) {
        auto render = show(QSize(width, 700));
        QQuickItem* rail = findItem(render->root(), "navRail");
        QQuickItem* bar = findItem(render->root(), "navBar");
        ASSERT_TRUE(rail && bar);
        const bool wide = width >= 840;
        EXPECT_EQ(rail->isVisible(), wide) << width;
        EXPECT_EQ(bar->isVisible(), !wide) << width;
        // The status dot exists only on the rail.
        EXPECT_EQ(findItem(render->root(), "statusDot")->isVisible(), wide) << width;
        // The tab content starts after the rail and its divider, or fills the width.
        QQuickItem* branches = findItem(render->root(), "branches");
        EXPECT_EQ(branches->x(), wide ? 81 : 0) << width;
        EXPECT_EQ(branches->height(), wide ? 700 : 700 - 80) << width;
    }
}

// The bar of the other width is made once the first frame is drawn: a window that starts wide and
// is then made narrow, or the other way round, finds that bar's tabs there and working.
TEST_F(ShellView, TheOtherWidthsBarWorksAfterAResize) {
    struct Case {
        QSize start;
        QSize next;
        const char* tab;
    };
    for (const Case& c :
         {Case{QSize(1280, 700), QSize(420, 860), "barTab1"}, Case{QSize(420, 860), QSize(1280, 700), "railTab1"}}) {
        router().go("/connection");
        auto render = show(c.start);
        QSignalSpy frames(render->window(), &QQuickWindow::frameSwapped);
        render->window()->update();
        ASSERT_TRUE(frames.wait(60000)) << c.tab;
        ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(render->root(), c.tab) != nullptr; }, 60000))
            << c.tab << " is not made after the first frame";
        render->window()->resize(c.next);
        render->root()->setSize(QSizeF(c.next));
        QQuickItem* tab = findItem(render->root(), c.tab);
        ASSERT_NE(tab, nullptr) << c.tab;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return render->window()->size() == c.next && tab->isVisible() && tab->width() > 0; }, 60000))
            << c.tab;
        frames.clear();
        render->window()->update();
        ASSERT_TRUE(frames.wait(60000)) << c.tab;
        click(tab);
        EXPECT_EQ(router().location(), "/nodes") << c.tab;
        EXPECT_EQ(router().currentTab(), 1) << c.tab;
    }
}

TEST_F(ShellView, ChatBadgeAndUpdateDot) {
    auto render = show(QSize(1000, 700));
    QQuickItem* chatTab = findItem(render->root(), "railTab0");
    QQuickItem* settingsTab = findItem(render->root(), "railTab4");
    ASSERT_TRUE(chatTab && settingsTab);
    QQuickItem* badge = findItem(chatTab, "badge");
    ASSERT_NE(badge, nullptr);
    const auto badgeText = [&] { return badge->childItems().value(0)->property("text").toString(); };

    status().setUnreadTotal(0);
    EXPECT_FALSE(badge->isVisible());
    status().setUnreadTotal(7);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badgeText(), "7");
    status().setUnreadTotal(100);
    EXPECT_EQ(badgeText(), "99+");
    status().setUnreadTotal(0);
    EXPECT_FALSE(badge->isVisible());

    QQuickItem* dot = findItem(settingsTab, "dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isVisible());
    status().setUpdateAvailable(true);
    EXPECT_TRUE(dot->isVisible());
    // No other tab carries the dot.
    EXPECT_FALSE(findItem(chatTab, "dot")->isVisible());
    status().setUpdateAvailable(false);
}

// The dot follows the program's own radio session through every state, from the automatic
// connection to a fake radio, through the link's loss, to the user's disconnect.
TEST(StatusDot, ColourAndTooltipFollowTheRadioThroughItsStates) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the shell is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    FakeRadio radio(3);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server.address(),
                                 QStringLiteral("Фейковое радио"));

    struct Seen {
        QString state;
        QString colour;
        QString tooltip;
    };
    QList<Seen> seen;
    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1000, 700)));
    QQuickItem* dot = screens::findItem(app.root(), "statusDot");
    ASSERT_NE(dot, nullptr);
    // The status of the started program (the one the singleton hands the views), and what the dot
    // shows at each of its changes.
    ShellStatus& shown = ShellServices::current().status();
    const auto record = [&] {
        seen.append(
            {shown.radioState(), dot->property("color").value<QColor>().name(), dot->property("tooltip").toString()});
    };
    record();
    QObject::connect(&shown, &ShellStatus::radioChanged, dot, record);
    ASSERT_TRUE(waitFor([&] { return shown.state() == RadioState::ready; }));
    server.stopListening();
    server.closeAll();
    ASSERT_TRUE(waitFor([&] { return shown.state() == RadioState::waitingReconnect; }));
    ShellServices::current().providers()->radioProvider().disconnectRadio();
    ASSERT_TRUE(waitFor([&] { return shown.state() == RadioState::idle; }));

    struct Case {
        RadioState state;
        const char* colour;
        const char* tooltip;
    };
    const Case cases[] = {
        {RadioState::idle, "#9aa0a6", "не подключено"},
        {RadioState::connecting, "#f29900", "подключение"},
        {RadioState::configuring, "#f29900", "получение конфигурации"},
        {RadioState::loadingNodes, "#f29900", "загрузка нод"},
        {RadioState::ready, "#34a853", "на связи"},
        {RadioState::waitingReconnect, "#d93025", "ожидание переподключения"},
    };
    // The state's colour, as dark (or light) as the rail needs to show it at 3:1.
    const QColor rail = ShellServices::current().theme().bar();
    for (const Case& c : cases) {
        const QString name = radioStateName(c.state);
        const QString drawn = kit::readableOn(QColor(c.colour), rail, kit::largeContrast).name();
        bool met = false;
        for (const Seen& s : seen) {
            if (s.state != name) continue;
            met = true;
            EXPECT_EQ(s.colour, drawn) << name.toStdString();
            EXPECT_GE(kit::contrastRatio(QColor(s.colour), rail), kit::largeContrast) << name.toStdString();
            EXPECT_EQ(s.tooltip, QString::fromUtf8(c.tooltip)) << name.toStdString();
        }
        EXPECT_TRUE(met) << "the dot never showed " << name.toStdString();
    }
    // The rendered dot has the state's colour.
    const QImage image = app.window.grabWindow();
    const QPointF centre = dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2));
    EXPECT_EQ(image.pixelColor(centre.toPoint()).name(),
              kit::readableOn(QColor("#9aa0a6"), rail, kit::largeContrast).name());
}

// What the program cannot keep (frames waiting for a database, a database that cannot be read) is
// shown until it is mended, wide and narrow: a red warning on the link badge whose tooltip gives
// the reason, and the reason itself above the pages, which move down for it.
TEST_F(ShellView, StoreProblemOnTheBadgeAndAboveThePages) {
    LinkBadgeState& badge = ShellServices::current().linkBadge();
    const QString text =
        "Принятое с радио не сохраняется: на диске нет места. Оно ждёт в памяти и будет записано, когда запись снова "
        "удастся.";
    for (const QSize size : {QSize(1000, 700), QSize(420, 800)}) {
        SCOPED_TRACE(size.width());
        auto render = show(size);
        QQuickItem* banner = findItem(render->root(), "storeProblem");
        QQuickItem* branches = findItem(render->root(), "branches");
        ASSERT_TRUE(banner && branches);
        EXPECT_FALSE(banner->isVisible());
        const qreal pagesTop = branches->mapToScene(QPointF(0, 0)).y();

        badge.setStoreProblem(text);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(findItem(banner, "storeProblemText")->property("text").toString(), text);
        EXPECT_GT(banner->height(), 20);
        EXPECT_GE(branches->mapToScene(QPointF(0, 0)).y(), pagesTop + banner->height() - 0.5);
        QQuickItem* warning = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QQuickItem* item : findAll(render->root(), "storeBadge"))
                    if (item->isVisible()) warning = item;
                return warning != nullptr;
            },
            10000));
        EXPECT_EQ(warning->property("hint").toString(), text);
        const QImage picture = render->grab();
        QDir().mkpath("screens");
        picture.save(QStringLiteral("screens/store_problem_%1.png").arg(size.width()));

        badge.setStoreProblem(QString());
        EXPECT_FALSE(banner->isVisible());
        EXPECT_FALSE(warning->isVisible());
        EXPECT_EQ(branches->mapToScene(QPointF(0, 0)).y(), pagesTop);
    }
}

// The area picker slides in from the right edge, whole, over the application settings page,
// which stays in place; dragged from the left edge it follows the pointer and, let go past a
// third of the width, goes back; a short drag puts it back in place.
TEST_F(ShellView, TheAreaPickerSlidesInAndIsDraggedBackFromTheLeftEdge) {
    auto render = show(QSize(1000, 700));
    QQuickWindow* window = render->window();
    QQuickItem* stack = findItem(render->root(), "tabStack4");
    ASSERT_NE(stack, nullptr);
    const auto current = [&] { return stack->property("currentItem").value<QQuickItem*>(); };
    const auto depth = [&] { return stack->property("depth").toInt(); };
    const auto idle = [&] { return !stack->property("busy").toBool(); };
    router().go("/settings/app");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && depth() == 2; }, 60000));
    QQuickItem* below = current();
    ASSERT_NE(below, nullptr);

    router().go("/settings/app/area");
    QQuickItem* page = current();
    ASSERT_NE(page, below);
    // A page's background fill: drawn while the page moves over the one below; left out while it
    // lies still over the window alone, which is cleared to the same colour.
    const auto fillOf = [](QQuickItem* item) { return item->property("background").value<QQuickItem*>(); };
    ASSERT_NE(fillOf(page), nullptr);
    // Frame by frame until it has arrived.
    double lowestOpacity = 1;
    double farthest = 0;
    bool belowStayed = true;
    bool filledWhileMoving = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            lowestOpacity = std::min(lowestOpacity, page->opacity());
            farthest = std::max(farthest, page->x());
            if (idle()) return true;
            belowStayed = belowStayed && below->isVisible() && below->x() == 0 && below->opacity() == 1;
            filledWhileMoving = filledWhileMoving && fillOf(page)->isVisible();
            return false;
        },
        60000));
    EXPECT_EQ(lowestOpacity, 1) << "the page faded in";
    EXPECT_GE(farthest, stack->width() * 0.9) << "the page did not come from the right edge";
    EXPECT_TRUE(belowStayed) << "the page below moved or faded";
    EXPECT_TRUE(filledWhileMoving) << "the sliding page showed the page below through it";
    EXPECT_EQ(page->x(), 0);
    EXPECT_EQ(window->color().rgb(), KitServices::current().theme().background().rgb());
    EXPECT_FALSE(fillOf(page)->isVisible()) << "a still page paints the window's colour over it again";

    const QPoint edge = stack->mapToScene(QPointF(6, stack->height() / 2)).toPoint();
    const auto drag = [&](int distance) {
        QTest::mousePress(window, Qt::LeftButton, {}, edge, 1000);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, edge + QPoint(distance * step / 10, 0), 16);
        EXPECT_NEAR(page->x(), distance, 1) << "the page does not follow the pointer";
        EXPECT_TRUE(below->isVisible()) << "the page below is not shown under the dragged page";
        EXPECT_TRUE(fillOf(page)->isVisible()) << "the dragged page shows the page below through it";
        QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(distance, 0), 16);
    };
    // A short drag: the page returns.
    drag(int(stack->width() * 0.2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->x() == 0; }, 60000));
    EXPECT_EQ(router().location(), "/settings/app/area");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fillOf(page)->isVisible(); }, 5000));
    // Past a third: back to the settings page.
    drag(int(stack->width() * 0.6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return router().location() == "/settings/app"; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && depth() == 2 && current() == below; }, 60000));
    EXPECT_TRUE(below->isVisible());
    EXPECT_FALSE(fillOf(below)->isVisible());
    // Beside the page's column the window shows the page's colour all the same.
    const QImage image = render->grab();
    const QPointF empty = stack->mapToScene(QPointF(8, stack->height() / 2));
    EXPECT_EQ(image.pixelColor((empty * image.devicePixelRatio()).toPoint()).rgb(),
              KitServices::current().theme().background().rgb());
}

TEST_F(ShellView, ReselectingATabPopsItToItsRootWhileAnotherKeepsItsStack) {
    auto render = show(QSize(1000, 700));
    QQuickItem* settingsStack = findItem(render->root(), "tabStack4");
    QQuickItem* connectionStack = findItem(render->root(), "tabStack3");
    ASSERT_TRUE(settingsStack && connectionStack);
    const auto depth = [](QQuickItem* stack) { return stack->property("depth").toInt(); };

    router().go("/settings/lora");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settingsStack->property("busy").toBool(); }, 60000));
    EXPECT_EQ(depth(settingsStack), 2);
    router().go("/connection/journal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connectionStack->property("busy").toBool(); }, 60000));
    EXPECT_EQ(depth(connectionStack), 2);
    EXPECT_EQ(depth(settingsStack), 2);

    // Tapping the settings tab shows its stack as it was; tapping it again returns to its root.
    click(findItem(render->root(), "railTab4"));
    EXPECT_EQ(router().location(), "/settings/lora");
    EXPECT_EQ(depth(settingsStack), 2);
    click(findItem(render->root(), "railTab4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return depth(settingsStack) == 1; }, 60000));
    EXPECT_EQ(router().location(), "/settings");
    EXPECT_EQ(depth(connectionStack), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settingsStack->property("busy").toBool(); }, 60000));
    click(findItem(render->root(), "railTab3"));
    EXPECT_EQ(router().location(), "/connection/journal");

    // The back arrow of the app bar goes up one page.
    QQuickItem* page = connectionStack->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    QQuickItem* back = findItem(page, "backButton");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isVisible());
    click(back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return depth(connectionStack) == 1; }, 60000));
    EXPECT_EQ(router().location(), "/connection");
}

// On a wide window the selection of a split screen comes and goes without a transition: the
// node's page beside the list appears at once, and so does the tab's root when the selection is
// left (by the tab's own button, or going back to the list) — also for a page opened while the
// window was narrow. On a narrow window the page moves in and out as any other.
TEST_F(ShellView, ASplitSelectionComesAndGoesAtOnceOnAWideWindow) {
    auto render = show(QSize(1000, 700));
    QQuickItem* nodesStack = findItem(render->root(), "tabStack1");
    ASSERT_NE(nodesStack, nullptr);
    const auto depth = [&] { return nodesStack->property("depth").toInt(); };
    const auto busy = [&] { return nodesStack->property("busy").toBool(); };
    router().go("/nodes");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy() && depth() == 1; }, 60000));

    router().go("/nodes/42");
    EXPECT_EQ(depth(), 2);
    EXPECT_FALSE(busy()) << "the selection moved in";
    click(findItem(render->root(), "railTab1"));
    EXPECT_EQ(router().location(), "/nodes");
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(busy()) << "the tab's root came back with a transition";

    router().go("/nodes/42");
    ASSERT_EQ(depth(), 2);
    router().back();
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(busy()) << "going back to the list moved the selection out";

    // Opened narrow, left wide.
    render->window()->resize(600, 700);
    render->root()->setSize(QSizeF(600, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router().wide(); }, 60000));
    router().go("/nodes/42");
    EXPECT_TRUE(busy()) << "a narrow window's page came in without its transition";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy() && depth() == 2; }, 60000));
    render->window()->resize(1000, 700);
    render->root()->setSize(QSizeF(1000, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().wide(); }, 60000));
    router().go("/nodes");
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(busy()) << "the selection left with a transition on a wide window";
}

// A tab's icon looks different selected and unselected, in the rail and in the bottom bar: another
// glyph, or the glyph's outline where the icon font has no outlined one. "Связь" alone keeps the
// same link, drawn alike selected and not.
TEST_F(ShellView, TabIconsSelectedAndUnselected) {
    const bool sameLook[5] = {false, false, false, true, false};
    for (const auto& [size, bar] : {std::pair{QSize(1000, 700), "railTab"}, std::pair{QSize(420, 860), "barTab"}}) {
        const char* prefix = bar;
        auto render = show(size);
        QStringList selectedLook(5);
        QStringList unselectedLook(5);
        const auto lookOf = [](QQuickItem* tab) {
            QQuickItem* icon = findItem(tab, "tabIcon");
            if (!icon) return QStringLiteral("none");
            return icon->property("text").toString() + QLatin1Char('/') +
                   QString::number(icon->property("style").toInt());
        };
        for (int selected = 0; selected < 5; ++selected) {
            const auto tabName = [&](int tab) { return QString::fromLatin1(prefix) + QString::number(tab); };
            click(findItem(render->root(), tabName(selected)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return router().currentTab() == selected; }, 60000));
            for (int tab = 0; tab < 5; ++tab) {
                QQuickItem* item = findItem(render->root(), tabName(tab));
                ASSERT_NE(item, nullptr);
                (tab == selected ? selectedLook : unselectedLook)[tab] = lookOf(item);
            }
        }
        for (int tab = 0; tab < 5; ++tab)
            EXPECT_EQ(selectedLook[tab] == unselectedLook[tab], sameLook[tab])
                << prefix << tab << ": " << selectedLook[tab].toStdString() << " / "
                << unselectedLook[tab].toStdString();
    }
}

TEST_F(ShellView, NarrowBarSwitchesTabs) {
    auto render = show(QSize(420, 860));
    click(findItem(render->root(), "barTab1"));
    EXPECT_EQ(router().location(), "/nodes");
    EXPECT_EQ(router().currentTab(), 1);
    QQuickItem* nodesStack = findItem(render->root(), "tabStack1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return nodesStack->property("depth").toInt() == 1; }, 60000));
    QQuickItem* page = nodesStack->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("title").toString(), "Ноды");
    EXPECT_TRUE(page->isVisible());
}

TEST_F(ShellView, FourthToastDismissesTheOldestAndAClickRunsTheAction) {
    auto render = show(QSize(1000, 700));
    Toasts& toasts = ShellServices::current().toasts();
    QQuickItem* list = findItem(render->window()->contentItem(), "toastList");
    ASSERT_NE(list, nullptr);
    bool tapped = false;
    toasts.show("Первый", ToastKind::info, [&] { tapped = true; });
    toasts.success("Сохранено");
    toasts.error("Нода не подтвердила");
    EXPECT_EQ(list->property("count").toInt(), 3);
    toasts.show("Скопировано", ToastKind::info);
    EXPECT_EQ(list->property("count").toInt(), 3);
    EXPECT_EQ(toasts.data(toasts.index(0), Toasts::TextRole).toString(), "Скопировано");
    EXPECT_EQ(toasts.data(toasts.index(2), Toasts::TextRole).toString(), "Сохранено");

    // A toast with an action: a click closes it, then runs the action.
    toasts.show("Открыть чат", ToastKind::info, [&] { tapped = true; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = findAll(list, "toast");
            return !shown.isEmpty() && !list->property("flicking").toBool();
        },
        60000));
    // The newest is at the top; wait for its arrival animation before clicking it.
    QQuickItem* newest = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            newest = nullptr;
            for (QQuickItem* toast : findAll(list, "toast"))
                if (toast->property("text").toString() == "Открыть чат" && toast->opacity() == 1.0) newest = toast;
            return newest != nullptr;
        },
        60000));
    EXPECT_LE(newest->width(), 420);
    click(newest);
    EXPECT_TRUE(tapped);
    EXPECT_EQ(toasts.rowCount(), 2);

    // The close button closes without running anything.
    tapped = false;
    QQuickItem* first = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QQuickItem* toast : findAll(list, "toast"))
                if (toast->property("text").toString() == "Скопировано" && toast->opacity() == 1.0) first = toast;
            return first != nullptr;
        },
        60000));
    // A screen reader reads the toast as an alert with its text, and names its close button.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::AlertMessage);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Скопировано");
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(findItem(first, "toastClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->role(), QAccessible::Button);
    EXPECT_EQ(close->text(QAccessible::Name), "Закрыть");
    click(findItem(first, "toastClose"));
    EXPECT_EQ(toasts.rowCount(), 1);
    EXPECT_FALSE(tapped);
}

// Toasts stand above everything, a dialog or a sheet over the page included: one raised while a
// dialog is open shows in its own colour over the dimmed window, and a click on it runs its action
// while the dialog stays open.
TEST_F(ShellView, AToastShowsAndIsClickedAboveAnOpenDialog) {
    auto render = show(QSize(1000, 700));
    QQmlComponent component(qmlEngine(render->root()));
    component.setData(
        "import QtQuick\nimport TarvoltMesh.Kit\n"
        "Item { property alias dialog: question; KitDialog { id: question; title: \"Вопрос\" } }",
        QUrl("qrc:/tests/ToastOverDialog.qml"));
    QObject* holder = component.beginCreate(qmlContext(render->root()));
    ASSERT_NE(holder, nullptr) << component.errorString().toStdString();
    holder->setParent(render->root());
    qobject_cast<QQuickItem*>(holder)->setParentItem(render->root());
    component.completeCreate();
    QObject* dialog = holder->property("dialog").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 60000));

    Toasts& toasts = ShellServices::current().toasts();
    bool tapped = false;
    toasts.show("Скопировано", ToastKind::info, [&] { tapped = true; });
    QQuickItem* toast = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QQuickItem* item : findAll(render->root()->window()->contentItem(), "toast"))
                if (item->property("text").toString() == "Скопировано" && item->opacity() == 1.0 && item->x() == 0)
                    toast = item;
            return toast != nullptr;
        },
        60000));
    const QImage image = render->grab();
    EXPECT_TRUE(image.save(QDir(QmlRender::screenshotDir()).filePath("toast_over_dialog.png")));
    const QPointF top = toast->mapToScene(QPointF(toast->width() / 2, 3));
    EXPECT_EQ(image.pixelColor((top * image.devicePixelRatio()).toPoint()).name().toStdString(),
              toast->property("color").value<QColor>().name().toStdString())
        << "the toast is under the dialog's dimming";
    click(toast);
    EXPECT_TRUE(tapped) << "the click did not reach the toast";
    EXPECT_TRUE(dialog->property("opened").toBool()) << "the click on the toast closed the dialog";
    QMetaObject::invokeMethod(dialog, "close");
    delete holder;
}

namespace {

QStringList kitWarnings;
void collectKitWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) kitWarnings.append(message);
}

const char* const kKitPage = R"(
import QtQuick
import QtQuick.Controls
import TarvoltMesh.Kit

Page {
    Column {
        width: 400
        SectionCard {
            objectName: "card"
            width: 400
            title: "Оформление"
            footer: "Тема меняется сразу"
            MeshTile { objectName: "tapTile"; title: "Тема"; subtitle: "Система"; tapAction: function() {} }
            MeshTile { objectName: "plainTile"; title: "Версия"; subtitle: "0.1.10" }
            MeshTile {
                objectName: "trailingTile"; title: "Кэш карты"; tapAction: function() {}
                trailing: Component { Label { text: "12 МБ" } }
                leading: Component { NodeAvatar { nodeNum: 0x00FFFFFF; shortName: "  "; size: 36 } }
            }
        }
        NodeAvatar { objectName: "blackAvatar"; nodeNum: 0; shortName: " AB "; size: 64 }
        InfoGrid {
            objectName: "grid"
            width: 301
            cells: [["SNR", "7.25 дБ"], ["RSSI", "-97 дБм", "#ff0000"], ["Хопы", "2"]]
        }
        WarningNote { width: 300; text: "Регион не задан: радио не передаёт" }
        EmptyState { width: 300; height: 120; message: "Нет нод" }
    }
    SplitView {
        objectName: "split"
        y: 400
        width: parent.width
        height: 100
        list: Component { Rectangle { objectName: "list"; color: "red" } }
        placeholder: Component { EmptyState { objectName: "placeholderPane"; message: "Выберите чат" } }
    }
}
)";

}  // namespace

TEST_F(ShellView, KitComponentsLayOutAsSpecified) {
    kitWarnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectKitWarnings);
    for (int width : {1000, 2000, 839}) {
        QmlRender render(QSize(width, 600), [](QQmlEngine& engine) { registerAppQmlModules(engine); });
        ASSERT_TRUE(render.loadText(kKitPage)) << render.errors().toStdString();
        render.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(render.window(), 60000));
        QQuickItem* root = render.root();

        // A tappable tile without a trailing element shows the chevron; others do not.
        EXPECT_TRUE(findItem(findItem(root, "tapTile"), "chevron")->isVisible());
        EXPECT_FALSE(findItem(findItem(root, "plainTile"), "chevron")->isVisible());
        EXPECT_FALSE(findItem(findItem(root, "trailingTile"), "chevron")->isVisible());

        // Avatars: white fill with black "?" for blank names, black with white text.
        const QList<QQuickItem*> texts = findAll(root, "avatarText");
        ASSERT_EQ(texts.size(), 2);
        for (QQuickItem* text : texts) {
            const QColor fill = text->parentItem()->property("color").value<QColor>();
            const QColor ink = text->property("color").value<QColor>();
            if (fill.name() == "#ffffff") {
                EXPECT_EQ(text->property("text").toString(), "?");
                EXPECT_EQ(ink.name(), "#000000");
            } else {
                EXPECT_EQ(fill.name(), "#000000");
                EXPECT_EQ(text->property("text").toString(), "AB");
                EXPECT_EQ(ink.name(), "#ffffff");
            }
        }
        // An avatar given another node (as a list row reused for another message) takes its fill,
        // letters and ink at once.
        QQuickItem* black = findItem(root, "blackAvatar");
        black->setProperty("nodeNum", 0x00FFFF00);
        black->setProperty("shortName", QStringLiteral("Z"));
        QQuickItem* letters = findItem(black, "avatarText");
        EXPECT_EQ(black->property("color").value<QColor>().name(), "#ffff00");
        EXPECT_EQ(letters->property("text").toString(), "Z");
        EXPECT_EQ(letters->property("color").value<QColor>().name(), "#000000");

        // Three cells: two in the first row, half the width each (the fraction dropped).
        QQuickItem* grid = findItem(root, "grid");
        QList<QQuickItem*> cells;
        for (QQuickItem* child : grid->childItems())
            if (child->width() > 0) cells.append(child);
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[0]->width(), 150);
        EXPECT_EQ(cells[1]->x(), 150);
        EXPECT_EQ(cells[2]->x(), 0);
        EXPECT_EQ(cells[2]->y(), cells[0]->height() + 8);

        QQuickItem* list = findItem(findItem(root, "split"), "listPane");
        const int expected = width == 1000 ? 300 : width == 2000 ? 380 : width;
        EXPECT_EQ(list->width(), expected) << width;
        EXPECT_EQ(findItem(root, "placeholderPane") != nullptr, width >= 840) << width;
        EXPECT_FALSE(
            render.saveTo(QDir(QmlRender::screenshotDir()).filePath(QString("kit_%1.png").arg(width))).isEmpty());
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(kitWarnings.isEmpty()) << kitWarnings.join('\n').toStdString();
}
