// The shell's part of opening a node, in the running program linked to the fake radio: a node
// opened from elsewhere on a wide window goes to the nodes tab with the node's page beside the
// list, its row selected and scrolled into the list's view, and the tab's own list comes back
// with the tab's address; a tile of the list opens its node beside the list. The node screens
// themselves are the nodes feature's tests.
#include "app/provider_container.h"
#include "core/radio/radio_session.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "fake_radio/fixture_mesh.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/sql_connection.h"
#include "store/stored_nodes.h"
#include "store/tables/nodes_table.h"
#include "support/app_window.h"
#include "support/held_clock.h"
#include "support/program_run.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace noderoutes {

// The fixture's nodes were last heard up to 40 minutes before this.
constexpr quint32 recorded = 1773489600u;

void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted, QList<QQuickItem*>& found) {
    if (wanted(item)) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, wanted, found);
}

// Shown items that satisfy the condition.
QList<QQuickItem*> shownWhere(QQuickItem* root, const std::function<bool(QQuickItem*)>& wanted) {
    QList<QQuickItem*> found;
    collect(
        root,
        [&](QQuickItem* item) { return item->isVisible() && item->width() > 0 && item->height() > 0 && wanted(item); },
        found);
    return found;
}

QQuickItem* shownNamed(QQuickItem* root, const QString& name) {
    return shownWhere(root, [&](QQuickItem* item) { return item->objectName() == name; }).value(0);
}

// The page transitions are over (pages take no input while they run).
bool pageSettled(QQuickItem* root) {
    QVariant settled;
    QMetaObject::invokeMethod(root, "pageSettled", Q_RETURN_ARG(QVariant, settled));
    return settled.toBool();
}

}  // namespace noderoutes

TEST(NodeRoutes, ANodeOpenedFromElsewhereOnAWideWindowShowsBesideTheListInItsView) {
    using namespace noderoutes;
    using namespace screens;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the shell is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();
    AppStartOptions start;
    start.clock = std::make_shared<HeldClock>(QDateTime::fromSecsSinceEpoch(recorded + 300));
    FakeRadio radio(fixture_mesh::nodeCount);
    fixture_mesh::shape(radio);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server.address(),
                                 QStringLiteral("Фейковое радио"));

    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 960), {QStringLiteral("/nodes")}, start));
    QQuickWindow& window = app.window;
    QQuickItem* root = app.root();
    AppRouter& router = ShellServices::current().router();
    ProviderContainer& providers = *ShellServices::current().providers();
    ASSERT_TRUE(waitFor([&] { return providers.radioProvider().state() == RadioState::ready; }));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitFor([&] { return (list = shownNamed(root, QStringLiteral("nodeList"))) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() == fixture_mesh::nodeCount; }));

    const qint64 last = providers.nodeProviders().nodes()->nodeAt(providers.nodeProviders().nodes()->count() - 1).num;
    // Whether the node's row lies wholly inside the viewport of the node list shown (a node
    // opened on a wide window brings a nodes page of its own over the tab's first).
    const auto rowInView = [&](qint64 num) {
        QQuickItem* shownList = shownNamed(root, QStringLiteral("nodeList"));
        if (!shownList) return false;
        // A pixel of slack for the rounding of the rows' places.
        const QRectF view =
            QRectF(shownList->mapToScene(QPointF(0, 0)), QSizeF(shownList->width(), shownList->height()))
                .adjusted(-1, -1, 1, 1);
        for (QQuickItem* row : shownWhere(shownList, [&](QQuickItem* item) {
                 return item->property("nodeNum").toDouble() == double(num) && item->property("tapAction").isValid();
             })) {
            const QRectF rect(row->mapToScene(QPointF(0, 0)), QSizeF(row->width(), row->height()));
            if (view.contains(rect)) return true;
        }
        return false;
    };
    ASSERT_FALSE(rowInView(last)) << "the list is too short for the test: its last row shows at the top";
    router.go(QStringLiteral("/map"));
    router.openNode(double(last));
    EXPECT_EQ(router.location(), QStringLiteral("/nodes/") + QString::number(last));
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* page = shownNamed(root, QStringLiteral("nodeDetailPage"));
        return pageSettled(root) && page && page->property("num").toDouble() == double(last);
    })) << "the opened node's page is not beside the list";
    EXPECT_TRUE(waitFor([&] { return rowInView(last); })) << "the opened node's row is not in the list's view";
    EXPECT_TRUE(shownWhere(shownNamed(root, QStringLiteral("nodeList")),
                           [&](QQuickItem* item) {
                               return item->property("nodeNum").toDouble() == double(last) &&
                                      item->property("selected").toBool();
                           })
                    .size() == 1)
        << "the opened node's row is not the selected one";
    router.go(QStringLiteral("/nodes"));
    ASSERT_TRUE(waitFor([&] { return pageSettled(root) && shownNamed(root, QStringLiteral("nodeList")) == list; }));

    // A tile of the list opens its node beside the list, at the node's address in the tab.
    const quint32 target = radio.nodes.at(5).num();  // "Сокол-2"
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tile = shownWhere(list, [&](QQuickItem* item) {
                   return item->property("nodeNum").toDouble() == target && item->property("tapAction").isValid();
               }).value(0);
        return tile != nullptr;
    }));
    ASSERT_TRUE(clickAtRest(window, tile)) << "the tile never came to rest";
    QQuickItem* nodePage = nullptr;
    ASSERT_TRUE(waitFor([&] {
        nodePage = shownNamed(root, QStringLiteral("nodeDetailPage"));
        return pageSettled(root) && nodePage && nodePage->property("title").toString() == "Сокол-2";
    })) << "the node's page did not open";
    EXPECT_EQ(router.location(), QStringLiteral("/nodes/") + QString::number(target));
}

// The stored nodes wait for the first frame unless the first page shows nodes. Started at
// /settings, nothing is read while the window has not drawn, and once it has, the nodes are read
// (after that frame). Started at /nodes in a window not shown yet (no frame drawn), the list asks
// for them and shows every stored node.
TEST(NodeRoutes, StoredNodesAreReadAfterTheFirstFrameOrForTheFirstPageThatShowsThem) {
    using namespace screens;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the shell is drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    constexpr int stored = 40;
    struct Case {
        const char* start;
        bool shown;  // the window is shown (its first frame drawn) before the nodes are looked for
    };
    for (const Case& c : {Case{"/settings", true}, Case{"/nodes", false}}) {
        SCOPED_TRACE(c.start);
        useTemporaryHome();
        programrun::storeAppSettings(AppDatabase::documentsFolder(),
                                     {{QStringLiteral("db.nodes"), QStringLiteral("[0]")}});
        {
            auto nodeDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::nodeDbName(0)));
            nodeDb->runSync([&](SqlConnection& connection) {
                for (int i = 0; i < stored; ++i) {
                    NodesCompanion row;
                    row.num = 0x20000000 + i;
                    row.longName = QStringLiteral("Узел %1").arg(i);
                    row.onRadio = true;
                    row.lastHeard = QDateTime::currentDateTime().addSecs(-i);
                    NodesTable::insertOn(connection, row);
                }
            });
            await(nodeDb->close());
        }
        AppWindow app;
        app.window.resize(1280, 800);
        ASSERT_TRUE(appMain(app.engine, app.window, {QString::fromLatin1(c.start)}));
        ProviderContainer& providers = *ShellServices::current().providers();
        StoredNodes& nodes = providers.liveSources().storedNodes();
        if (c.shown) {
            // No event has run since the start: no frame is drawn, no screen asked.
            EXPECT_TRUE(nodes.held());
            bool drawn = false;
            bool readBeforeFrame = false;
            QObject::connect(&app.window, &QQuickWindow::frameSwapped, &app.window, [&] { drawn = true; });
            QObject::connect(&nodes, &StoredNodes::rowsChanged, &app.window,
                             [&] { readBeforeFrame = readBeforeFrame || !drawn; });
            app.window.show();
            ASSERT_TRUE(waitFor([&] { return nodes.rows().has_value(); }));
            EXPECT_EQ(nodes.rows()->size(), stored);
            EXPECT_FALSE(readBeforeFrame);
        } else {
            EXPECT_FALSE(nodes.held()) << "the node list did not ask for the stored nodes";
            NodeListModel& list = *providers.nodeProviders().nodes();
            ASSERT_TRUE(waitFor([&] { return list.count() == stored; }));
            EXPECT_EQ(list.nodeAt(0).longName, QStringLiteral("Узел 0"));
        }
    }
}
