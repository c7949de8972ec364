// The node screens under X with the kit and nothing above it, linked to the fake radio: the node
// list filling while the node download arrives, the search narrowing it, a node's page, a
// traceroute answered by the radio and shown on the route page, the favourite switch that follows
// the radio's acknowledgement, the write action of a node without a key once a direct chat with
// it exists, and the one mirror fetch of a node the mirror knows only in part; a node opened from
// elsewhere brought into the list's view; the telemetry chart's tooltip kept inside its chart and
// readable in every theme; a key changed since it was first stored crossed out on the node's row
// and page; a command's outcome told after its page was left.
// Where a screen asks to go is read from the recorded navigation; the page that the router shows
// there is then opened as it would open it.
// The node rules' clock is held at the fixture's recording time, so "heard within 24 hours" holds
// whatever the date of the run.
#include "app/provider_container.h"
#include "core/radio/radio_session.h"
#include "fake/fake_mirror.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "fake_radio/fixture_mesh.h"
#include "fake_tiles/local_tiles.h"
#include "kit/kit.h"
#include "kit/theme.h"
#include "kit/toasts.h"
#include "map/ui/mesh_map_view.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/ui/node_layout_controller.h"
#include "nodes/ui/node_page_controller.h"
#include "nodes/ui/nodes_context.h"
#include "nodes/ui/traceroute_controller.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/setting_keys.h"
#include "support/feature_window.h"
#include "support/held_clock.h"
#include "support/memory_secret_store.h"
#include "support/program_run.h"
#include "support/quick_items.h"
#include "support/test_home.h"
#include "support/toast_log.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>

void qml_register_types_TarvoltMesh_Nodes();
void qml_register_types_TarvoltMesh_Map();

namespace {

const QString nodesModule = QStringLiteral("TarvoltMesh.Nodes");

// The fixture's nodes were last heard up to 40 minutes before this.
constexpr quint32 kRecorded = 1773489600u;

using namespace screens;

// Runs the event loop until nothing is left to do right now.
void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted, QList<QQuickItem*>& found) {
    if (wanted(item)) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, wanted, found);
}

bool reallyVisible(QQuickItem* item) { return item->isVisible() && item->width() > 0 && item->height() > 0; }

// Shown items that satisfy the condition.
QList<QQuickItem*> shown(QQuickItem* root, const std::function<bool(QQuickItem*)>& wanted) {
    QList<QQuickItem*> found;
    collect(
        root, [&](QQuickItem* item) { return reallyVisible(item) && wanted(item); }, found);
    return found;
}

QQuickItem* shownNamed(QQuickItem* root, const QString& name) {
    return shown(root, [&](QQuickItem* item) { return item->objectName() == name; }).value(0);
}

// Whether the page's body scrolls as every page's does: stopping at its ends, with a vertical
// scroll bar. The body is the page's shown vertical Flickable (a chart's sideways one aside).
::testing::AssertionResult scrollsLikeEveryPage(QQuickItem* page) {
    const QList<QQuickItem*> bodies = shown(page, [](QQuickItem* item) {
        return item->inherits("QQuickFlickable") && item->property("flickableDirection").toInt() != 1;
    });
    if (bodies.size() != 1) return ::testing::AssertionFailure() << bodies.size() << " scrolling bodies";
    QQuickItem* body = bodies.first();
    if (body->property("boundsBehavior").toInt() != 0)
        return ::testing::AssertionFailure() << "the body scrolls past its ends";
    for (QQuickItem* child : body->childItems())
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the body has no scroll bar";
}

// Scrolls the item's view until the item's middle is inside the window.
void scrollTo(QQuickWindow& window, QQuickItem* item) {
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) continue;
        const double middle = item->mapToScene(QPointF(0, item->height() / 2)).y();
        const double top = view->mapToScene(QPointF(0, 0)).y();
        const double bottom = std::min(top + view->height(), double(window.height()));
        if (middle > top + 8 && middle < bottom - 8) return;
        view->setProperty("contentY", view->property("contentY").toDouble() + middle - (top + bottom) / 2);
        settle();
    }
}

// A left click in the middle of the item.
void click(QQuickWindow& window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    scrollTo(window, item);
    ASSERT_TRUE(clickAtRest(window, item)) << item->objectName().toStdString() << " never came to rest";
}

void typeText(QWindow& window, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

durazodaze::FromRadio nodeFrame(const durazodaze::NodeInfo& node) {
    durazodaze::FromRadio frame;
    *frame.mutable_node_info() = node;
    return frame;
}

void place(durazodaze::NodeInfo& node, double latitude, double longitude) {
    durazodaze::Position* position = node.mutable_position();
    position->set_latitude_i(qint32(std::lround(latitude * 1e7)));
    position->set_longitude_i(qint32(std::lround(longitude * 1e7)));
    position->set_time(kRecorded - 600);
}

std::optional<durazodaze::MeshPacket> sentPacket(const FakeRadio& radio, durazodaze::PortNum port) {
    for (const durazodaze::MeshPacket& packet : radio.meshPackets())
        if (packet.has_decoded() && packet.decoded().portnum() == port) return packet;
    return std::nullopt;
}

// An admin message the radio got that names the node as a new favourite.
bool favouriteAsked(const FakeRadio& radio, quint32 nodeNum) {
    for (const durazodaze::MeshPacket& packet : radio.meshPackets()) {
        if (!packet.has_decoded() || packet.decoded().portnum() != durazodaze::ADMIN_APP) continue;
        durazodaze::AdminMessage admin;
        if (admin.ParseFromString(packet.decoded().payload()) && admin.set_favorite_node() == nodeNum) return true;
    }
    return false;
}

// The address of a node's own page and of the node list beside its page.
QString nodeAddress(quint32 nodeNum) { return QStringLiteral("/node/") + QString::number(nodeNum); }
QString listAddress(quint32 nodeNum) { return QStringLiteral("/nodes/") + QString::number(nodeNum); }

// The fixture's mesh on the fake radio, a home of its own, and the node rules' clock held a
// little after the mesh was recorded.
class NodeScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_FAIL() << "the node screens are drawn on an X display: is Xvfb installed? (the GUI test main "
                            "starts one)";
        home = QDir(useTemporaryHome());
        fixture_mesh::shape(radio);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Map);
        FeatureWindow::registerModule(qml_register_types_TarvoltMesh_Nodes);
    }
    void TearDown() override {
        screen.reset();
        context.reset();
        container.reset();
    }

    // The application's values as the program starts them, linked to the radio over TCP by the
    // automatic connection to the most recent endpoint, and the node list in a window.
    bool showNodes() {
        server = std::make_unique<FakeRadioServer>(radio);
        if (!server->listen()) return false;
        programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server->address(),
                                     QStringLiteral("Фейковое радио"));
        ProviderContainer::Options options;
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.clock = clock;
        container = std::make_unique<ProviderContainer>(std::move(options));
        const QFuture<void> prepared = container->prepareNodeDb();
        if (!waitFor([&] { return prepared.isFinished(); })) return false;
        context = std::make_unique<NodesContext>(*container);
        // What the program keeps alive for its whole run: the mirror, the node filter's store.
        container->mirrorProvider();
        container->nodeProviders().filter();
        container->startupConnectProvider();
        screen = std::make_unique<FeatureWindow>(QSize(1280, 960));
        screen->attach(context.get());
        const bool shown = screen->openAt(QStringLiteral("/nodes"), nodesModule, QStringLiteral("NodesPage"));
        EXPECT_TRUE(shown) << screen->errors().toStdString();
        return shown;
    }
    ProviderContainer& providers() { return *container; }
    RecordingNavigation& navigation() { return screen->navigation(); }
    // A page of the node screens at its address, as the router opens it there.
    QQuickItem* openAt(const QString& address, const QString& type, const QVariantMap& properties = {}) {
        QQuickItem* page = screen->openAt(address, nodesModule, type, properties);
        EXPECT_NE(page, nullptr) << address.toStdString() << ": " << screen->errors().toStdString();
        return page;
    }

    QDir home;
    // The program's clock, held a little after the mesh was recorded.
    std::shared_ptr<HeldClock> clock = std::make_shared<HeldClock>(QDateTime::fromSecsSinceEpoch(kRecorded + 300));
    FakeRadio radio{fixture_mesh::nodeCount};
    std::unique_ptr<FakeRadioServer> server;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<NodesContext> context;
    std::unique_ptr<FeatureWindow> screen;
};

}  // namespace

TEST_F(NodeScreens, ListSearchPageTracerouteFavouriteWriteAndMirrorDetail) {
    // The own node, the target and the two relays have positions. The radio answers the
    // configuration but keeps its node database back: the test hands it over.
    place(radio.nodes[0], 56.80, 35.80);
    place(radio.nodes[2], 56.84, 35.86);
    place(radio.nodes[3], 56.88, 35.93);
    place(radio.nodes[5], 56.92, 36.00);
    radio.ignoredConfigRequests = {FakeRadio::nodesRequest, FakeRadio::everythingRequest};
    const quint32 own = radio.ownNodeNum();
    const quint32 target = radio.nodes.at(5).num();  // "Сокол-2"
    const quint32 relay1 = radio.nodes.at(2).num();  // "Base Station"
    const quint32 relay2 = radio.nodes.at(3).num();  // "Дача Петровых"

    // A mirror that knows one more node, without its firmware until asked for that node alone.
    FakeMirror mirror;
    ASSERT_TRUE(mirror.listen());
    const quint32 mirrored = 0x20000001;
    mirror.setJson(QStringLiteral("/api/nodes"),
                   R"({"nodes": [{"node_id": "!20000001", "long_name": "Облачный", "short_name": "ОБЛ"}]})");
    mirror.setJson(QStringLiteral("/api/nodes/!20000001"),
                   R"({"node_id": "!20000001", "long_name": "Облачный", "short_name": "ОБЛ",
                       "firmware_version": "2.6.11.abcdef0"})");
    mirror.setJson(QStringLiteral("/api/jammer-zones"), R"({"zones": []})");

    LocalTiles tiles(home.filePath(QStringLiteral(".cache/tiles")));

    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    QQuickItem* root = window.contentItem();
    using Step = RecordingNavigation::Step;
    // Every toast the screens show, in order.
    ToastLog toasts(screen->kit().toasts());
    QQuickItem* listPage = screen->page();
    const auto title = [&] { return listPage->property("title").toString(); };

    // --- The list fills as the node download arrives, batch by batch. ---
    ASSERT_TRUE(waitFor([&] { return radio.wantConfigIds().contains(FakeRadio::nodesRequest); }))
        << "the client never asked for the node database";
    ASSERT_EQ(providers().radioProvider().state(), RadioState::loadingNodes);
    for (int sent = 0; sent < fixture_mesh::nodeCount; sent += 10) {
        for (int index = sent; index < sent + 10; ++index) radio.sendFrame(nodeFrame(radio.nodes.at(index)));
        const QString expected = QStringLiteral("Ноды (%1)").arg(sent + 10);
        EXPECT_TRUE(waitFor([&] { return title() == expected; }))
            << title().toStdString() << " ≠ " << expected.toStdString();
    }
    durazodaze::FromRadio complete;
    complete.set_config_complete_id(FakeRadio::nodesRequest);
    radio.sendFrame(complete);
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));
    EXPECT_EQ(title(), "Ноды (40)");
    QQuickItem* list = shownNamed(root, QStringLiteral("nodeList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(waitFor([&] { return list->property("count").toInt() == 40; }));

    // --- A node opened from elsewhere on a wide window: the nodes page of its address with the
    // node's page beside the list, the node's row selected and scrolled into the list's view. (The
    // router's part, which address a node opened on a wide window goes to, is the shell's test.) ---
    {
        const qint64 last =
            providers().nodeProviders().nodes()->nodeAt(providers().nodeProviders().nodes()->count() - 1).num;
        // Whether the node's row lies wholly inside the viewport of the node list shown (a node
        // opened on a wide window brings a nodes page of its own over the tab's first).
        const auto rowInView = [&](qint64 num) {
            QQuickItem* shownList = shownNamed(root, QStringLiteral("nodeList"));
            if (!shownList) return false;
            // A pixel of slack for the rounding of the rows' places.
            const QRectF view =
                QRectF(shownList->mapToScene(QPointF(0, 0)), QSizeF(shownList->width(), shownList->height()))
                    .adjusted(-1, -1, 1, 1);
            for (QQuickItem* row : shown(shownList, [&](QQuickItem* item) {
                     return item->property("nodeNum").toDouble() == double(num) &&
                            item->property("tapAction").isValid();
                 })) {
                const QRectF rect(row->mapToScene(QPointF(0, 0)), QSizeF(row->width(), row->height()));
                if (view.contains(rect)) return true;
            }
            return false;
        };
        ASSERT_FALSE(rowInView(last)) << "the list is too short for the test: its last row shows at the top";
        // Over the tab's first nodes page, as the router stacks it.
        ASSERT_NE(openAt(listAddress(quint32(last)), QStringLiteral("NodesPage"),
                         {{QStringLiteral("nodeNum"), QVariant::fromValue(quint32(last))}}),
                  nullptr);
        EXPECT_TRUE(waitFor([&] {
            QQuickItem* page = shownNamed(root, QStringLiteral("nodeDetailPage"));
            return page && page->property("num").toDouble() == double(last);
        })) << "the opened node's page is not beside the list";
        EXPECT_TRUE(waitFor([&] { return rowInView(last); })) << "the opened node's row is not in the list's view";
        EXPECT_TRUE(shown(shownNamed(root, QStringLiteral("nodeList")),
                          [&](QQuickItem* item) {
                              return item->property("nodeNum").toDouble() == double(last) &&
                                     item->property("selected").toBool();
                          })
                        .size() == 1)
            << "the opened node's row is not the selected one";
        ASSERT_TRUE(screen->close());
        navigation().setLocation(QStringLiteral("/nodes"));
        ASSERT_TRUE(waitFor([&] { return shownNamed(root, QStringLiteral("nodeList")) == list; }));
    }

    // --- Typing in the search narrows the list (the own node always stays). ---
    QQuickItem* search = shownNamed(root, QStringLiteral("nodeSearch"));
    ASSERT_NE(search, nullptr);
    click(window, search);
    ASSERT_TRUE(waitFor([&] { return search->hasActiveFocus(); }));
    // Blanks alone search for every node, and can be cleared as any text can.
    typeText(window, QStringLiteral("  "));
    QQuickItem* clear = nullptr;
    EXPECT_TRUE(waitFor([&] { return (clear = shownNamed(search, QStringLiteral("clearSearch"))) != nullptr; }))
        << "two blanks offer no clear button";
    if (clear) click(window, clear);
    EXPECT_TRUE(waitFor([&] { return search->property("text").toString().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return shownNamed(search, QStringLiteral("clearSearch")) == nullptr; }));
    click(window, search);
    ASSERT_TRUE(waitFor([&] { return search->hasActiveFocus(); }));
    typeText(window, QStringLiteral("сокол"));
    EXPECT_EQ(search->property("text").toString(), "сокол");
    ASSERT_TRUE(waitFor([&] { return title() == "Ноды (2 из 40)"; })) << title().toStdString();
    EXPECT_EQ(list->property("count").toInt(), 2);
    const QList<Node> rows = providers().nodeProviders().nodes()->shownNodes();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].num, own);
    EXPECT_EQ(rows[1].num, target);

    // --- Opening the node shows its page beside the list. ---
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tile = shown(list, [&](QQuickItem* item) {
                   return item->property("nodeNum").toDouble() == target && item->property("tapAction").isValid();
               }).value(0);
        return tile != nullptr;
    }));
    navigation().clear();
    click(window, tile);
    ASSERT_TRUE(waitFor([&] { return !navigation().requests().isEmpty(); })) << "the tile asked for nothing";
    EXPECT_EQ(navigation().nodesOpened(), QList<double>{double(target)});
    EXPECT_EQ(navigation().requests().size(), 1);
    ASSERT_NE(openAt(listAddress(target), QStringLiteral("NodesPage"),
                     {{QStringLiteral("nodeNum"), QVariant::fromValue(target)}}),
              nullptr);
    QQuickItem* nodePage = nullptr;
    ASSERT_TRUE(waitFor([&] {
        nodePage = shownNamed(root, QStringLiteral("nodeDetailPage"));
        return nodePage && nodePage->property("title").toString() == "Сокол-2";
    })) << "the node's page did not open";

    // --- "Трассировка": the request goes out, the radio's answer draws the route. ---
    const auto action = [&](const QString& label) {
        return shown(nodePage,
                     [&](QQuickItem* item) {
                         return item->property("text").toString() == label && item->property("ready").isValid();
                     })
            .value(0);
    };
    QQuickItem* trace = action(QStringLiteral("Трассировка маршрута"));
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(waitFor([&] { return trace->property("ready").toBool(); })) << "traceroute disabled while ready";
    click(window, trace);
    std::optional<durazodaze::MeshPacket> request;
    ASSERT_TRUE(waitFor([&] { return (request = sentPacket(radio, durazodaze::TRACEROUTE_APP)).has_value(); }))
        << "no traceroute request reached the radio";
    EXPECT_EQ(request->to(), target);
    EXPECT_TRUE(request->decoded().want_response());
    EXPECT_TRUE(waitFor([&] { return toasts.contains("Трассировка отправлена — ждём ответ"); })) << toasts.joined();

    durazodaze::RouteDiscovery route;
    route.add_route(relay1);
    route.add_route(relay2);
    route.add_snr_towards(24);
    route.add_snr_towards(-8);
    route.add_snr_towards(12);
    route.add_route_back(relay2);
    route.add_snr_back(16);
    route.add_snr_back(4);
    durazodaze::FromRadio answer;
    durazodaze::MeshPacket* packet = answer.mutable_packet();
    packet->set_from(target);
    packet->set_to(own);
    packet->set_id(radio.nextPacketId());
    packet->set_rx_time(kRecorded + 200);
    packet->mutable_decoded()->set_portnum(durazodaze::TRACEROUTE_APP);
    packet->mutable_decoded()->set_payload(route.SerializeAsString());
    packet->mutable_decoded()->set_request_id(request->id());
    radio.sendFrame(answer);

    QQuickItem* newest = nullptr;
    ASSERT_TRUE(waitFor([&] {
        newest = shown(nodePage, [](QQuickItem* item) {
                     return item->property("subtitle").toString() == "туда 2 хопа · обратно 1 хоп";
                 }).value(0);
        return newest != nullptr;
    })) << "the answer did not reach the traceroute card";

    navigation().clear();
    click(window, newest);
    ASSERT_TRUE(waitFor([&] { return !navigation().requests().isEmpty(); })) << "the card asked for nothing";
    const QStringList routeAddresses = navigation().addresses(Step::push);
    ASSERT_EQ(routeAddresses.size(), 1) << "the route page was not asked for";
    EXPECT_EQ(navigation().requests().size(), 1);
    const QString routeAddress = routeAddresses.first();
    ASSERT_TRUE(routeAddress.startsWith(QStringLiteral("/traceroute/"))) << routeAddress.toStdString();
    bool isNumber = false;
    const qint64 routeId = routeAddress.mid(QStringLiteral("/traceroute/").size()).toLongLong(&isNumber);
    ASSERT_TRUE(isNumber) << routeAddress.toStdString();
    QQuickItem* routePage =
        openAt(routeAddress, QStringLiteral("TraceroutePage"), {{QStringLiteral("tracerouteId"), routeId}});
    ASSERT_NE(routePage, nullptr);
    ASSERT_TRUE(waitFor([&] { return routePage->property("title").toString() == "Сокол-2"; }))
        << "the route page did not open";
    auto* shownTrace = qobject_cast<TracerouteController*>(routePage->property("trace").value<QObject*>());
    ASSERT_NE(shownTrace, nullptr);
    EXPECT_TRUE(shownTrace->answered());
    EXPECT_EQ(shownTrace->forwardTitle(), "Маршрут · 2 хопа");
    QStringList forward;
    for (const QVariant& hop : shownTrace->forward()) forward << hop.toMap().value("name").toString();
    EXPECT_EQ(forward, QStringList({"Fake Radio", "Base Station", "Дача Петровых", "Сокол-2"}));
    EXPECT_EQ(shownTrace->markers().size(), 4);
    EXPECT_EQ(shownTrace->legs().size(), 5) << "three legs there, two back";
    QQuickItem* routeMap = shownNamed(routePage, QStringLiteral("routeMap"));
    ASSERT_NE(routeMap, nullptr) << "the route page shows no map";
    QQuickItem* pathTitle = shownNamed(routePage, QStringLiteral("pathTitle"));
    ASSERT_NE(pathTitle, nullptr);
    EXPECT_EQ(QQmlProperty::read(pathTitle, QStringLiteral("font.pixelSize")).toInt(), 14)
        << "the hop list's title in the small title style";
    EXPECT_TRUE(scrollsLikeEveryPage(routePage)) << "the route page";
    // The camera fits the route: every node's chip stands inside the map.
    const auto chips = [&] {
        return shown(routeMap, [](QQuickItem* item) { return item->width() == 64 && item->height() == 22; });
    };
    EXPECT_TRUE(waitFor([&] {
        const QList<QQuickItem*> placed = chips();
        if (placed.size() != 4) return false;
        for (QQuickItem* chip : placed) {
            const QPointF middle(chip->x() + chip->width() / 2, chip->y() + chip->height() / 2);
            if (!QRectF(0, 0, routeMap->width(), routeMap->height()).contains(middle)) return false;
        }
        return true;
    })) << "the route's chips are not all on the map";
    // The route map turns like the map page; the compass that then shows turns north back up.
    EXPECT_TRUE(routeMap->property("rotatable").toBool());
    EXPECT_EQ(shownNamed(routePage, QStringLiteral("routeCompass")), nullptr) << "a compass with north up";
    routeMap->setProperty("bearing", 40.0);
    QQuickItem* compass = nullptr;
    ASSERT_TRUE(waitFor([&] { return (compass = shownNamed(routePage, QStringLiteral("routeCompass"))) != nullptr; }))
        << "no compass on the turned route map";
    click(window, compass);
    EXPECT_TRUE(waitFor([&] {
        return routeMap->property("bearing").toDouble() == 0.0 &&
               shownNamed(routePage, QStringLiteral("routeCompass")) == nullptr;
    })) << "the compass did not turn north up";
    // Zoomed far out the route's points come together: every chip stays centred on its own point,
    // over the others, and leaves no dot behind.
    auto* routeView = qobject_cast<MeshMapView*>(routeMap);
    ASSERT_NE(routeView, nullptr);
    routeView->setZoom(4);
    const auto chipLabel = [](QQuickItem* chip) {
        for (QQuickItem* child : chip->childItems())
            if (child->property("text").isValid()) return child->property("text").toString();
        return QString();
    };
    QStringList offCentre;
    EXPECT_TRUE(waitFor([&] {
        offCentre.clear();
        const QList<QQuickItem*> placed = chips();
        if (placed.size() != 4 || routeView->zoom() != 4) return false;
        for (const QVariant& value : shownTrace->markers()) {
            const QVariantMap marker = value.toMap();
            const QPointF at = routeView->project(marker.value("lat").toDouble(), marker.value("lon").toDouble());
            const auto chip = std::find_if(placed.begin(), placed.end(),
                                           [&](QQuickItem* c) { return chipLabel(c) == marker.value("label"); });
            if (chip == placed.end()) return false;
            const QPointF middle = (*chip)->mapToItem(routeMap, QPointF(32, 11));
            if (std::abs(middle.x() - at.x()) > 0.5 || std::abs(middle.y() - at.y()) > 0.5)
                offCentre << marker.value("label").toString();
        }
        return offCentre.isEmpty();
    })) << "chips moved off their points: "
        << offCentre.join(", ").toStdString();
    EXPECT_TRUE(shown(routeMap, [](QQuickItem* item) { return item->width() == 8 && item->height() == 8; }).isEmpty())
        << "a dot marks a point whose chip was moved";
    for (const char* name : {"Base Station", "Дача Петровых"})
        EXPECT_FALSE(
            shown(routePage,
                  [&](QQuickItem* item) { return item->property("text").toString() == QString::fromUtf8(name); })
                .isEmpty())
            << name;

    // --- "Избранное" flips only once the radio acknowledged it. ---
    // Back on the node's page below the route page.
    ASSERT_TRUE(screen->close());
    navigation().setLocation(listAddress(target));
    ASSERT_TRUE(waitFor([&] {
        nodePage = shownNamed(root, QStringLiteral("nodeDetailPage"));
        return nodePage && shownNamed(nodePage, QStringLiteral("favoriteSwitch"));
    }));
    QQuickItem* favourite = shownNamed(nodePage, QStringLiteral("favoriteSwitch"));
    ASSERT_TRUE(favourite->isEnabled());
    EXPECT_FALSE(favourite->property("checked").toBool());
    radio.ackMode = FakeRadio::AckMode::held;
    click(window, favourite);
    ASSERT_TRUE(waitFor([&] { return favouriteAsked(radio, target) && radio.heldAcks() == 1; }))
        << "the radio was not asked to make the node a favourite";
    settle();
    EXPECT_FALSE(favourite->property("checked").toBool()) << "flipped before the acknowledgement";
    EXPECT_FALSE(toasts.contains("Добавлено в избранное"));
    radio.releaseHeldAcks();
    EXPECT_TRUE(waitFor([&] { return favourite->property("checked").toBool(); }))
        << "the acknowledged favourite did not show";
    EXPECT_TRUE(waitFor([&] { return toasts.contains("Добавлено в избранное"); }));
    radio.ackMode = FakeRadio::AckMode::normal;

    // --- "Написать": the node has no key, so only once a direct chat with it exists. ---
    EXPECT_EQ(action(QStringLiteral("Написать")), nullptr) << "offered with no key and no chat";
    radio.pushText(target, QStringLiteral("Привет, это Сокол"), own);
    ASSERT_TRUE(waitFor([&] { return action(QStringLiteral("Написать")) != nullptr; }))
        << "the direct chat did not bring the write action";
    // The arriving message rebuilds the page's cards a few times; the click goes to the button as
    // it stands once that is over (a click on a delegate being replaced is lost, so it is repeated).
    navigation().clear();
    // The direct chat asked for in place of the node's page.
    const auto writing = [&] {
        const QString at = navigation().addresses(Step::replace).value(0);
        return at.startsWith(QStringLiteral("/chat/dm")) && at.endsWith(QString::number(target));
    };
    for (int attempt = 0; attempt < 3 && !writing(); ++attempt) {
        QQuickItem* write = nullptr;
        ASSERT_TRUE(waitFor([&] {
            write = action(QStringLiteral("Написать"));
            return write && write->property("ready").toBool();
        }));
        settle();
        write = action(QStringLiteral("Написать"));
        ASSERT_NE(write, nullptr);
        click(window, write);
        waitFor(writing, 10);
    }
    EXPECT_TRUE(writing()) << navigation().addresses(Step::replace).join(", ").toStdString();

    // --- A node the mirror knows without its firmware is fetched once while its page shows. ---
    const auto setSetting = [&](const QString& key, const QString& value) {
        await(providers().appDatabaseProvider().setSetting(key, value));
    };
    setSetting(SettingKeys::mirrorAddress, mirror.address());
    setSetting(SettingKeys::mirrorEnabled, QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&] { return context->node(mirrored).has_value(); }))
        << "the mirror's node list did not arrive";
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes/!20000001")), 0);
    ASSERT_NE(openAt(nodeAddress(mirrored), QStringLiteral("NodeDetailPage"),
                     {{QStringLiteral("nodeNum"), QVariant::fromValue(mirrored)}}),
              nullptr);
    // What the node page shows: the pairs of its "Сведения" card.
    const auto firmwareShown = [&] {
        QQuickItem* page = screen->page();
        auto* facts = page ? qobject_cast<NodePageController*>(page->property("facts").value<QObject*>()) : nullptr;
        if (!facts || facts->nodeNum() != mirrored) return false;
        for (const QVariant& pair : facts->details())
            if (pair.toList().value(0) == "Прошивка") return pair.toList().value(1).toString() == "2.6.11.abcdef0";
        return false;
    };
    EXPECT_TRUE(waitFor(firmwareShown)) << "the fetched firmware did not reach the page";
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes/!20000001")), 1);
    // The own node is never fetched, whatever the mirror knows of it.
    ASSERT_NE(openAt(nodeAddress(own), QStringLiteral("NodeDetailPage"),
                     {{QStringLiteral("nodeNum"), QVariant::fromValue(own)}}),
              nullptr);
    ASSERT_TRUE(waitFor([&] { return screen->page()->property("title").toString() == "Fake Radio"; }));
    settle();
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes/!a1b2c3d4")), 0);
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes/!20000001")), 1);

    // --- "Удалить": the button with its icon, the question, and the node gone once the radio
    // acknowledged it; the page stays and says so. ---
    const quint32 victim = radio.nodes.at(7).num();
    // The victim's page beside the list, in place of the pages above the list.
    ASSERT_TRUE(screen->close());
    ASSERT_TRUE(screen->close());
    ASSERT_TRUE(screen->close());
    ASSERT_EQ(screen->page(), listPage);
    ASSERT_NE(openAt(listAddress(victim), QStringLiteral("NodesPage"),
                     {{QStringLiteral("nodeNum"), QVariant::fromValue(victim)}}),
              nullptr);
    QQuickItem* deleteButton = nullptr;
    ASSERT_TRUE(waitFor([&] {
        deleteButton = shownNamed(root, QStringLiteral("deleteNode"));
        return deleteButton != nullptr;
    })) << "no delete button for a node heard on the radio";
    EXPECT_FALSE(shown(deleteButton,
                       [](QQuickItem* item) { return item->property("glyph").toString() == QStringLiteral("\ue872"); })
                     .isEmpty())
        << "the delete button has no delete icon";
    // The question's "Удалить", apart from the page's own button.
    const auto confirmButton = [&] {
        return shown(window.contentItem(),
                     [](QQuickItem* item) {
                         return item->property("text").toString() == "Удалить" &&
                                item->objectName() != QLatin1String("deleteNode") &&
                                item->inherits("QQuickAbstractButton");
                     })
            .value(0);
    };
    // Esc closes the question and nothing is deleted.
    click(window, deleteButton);
    ASSERT_TRUE(waitFor([&] { return confirmButton() != nullptr; })) << "the question did not open";
    settle();
    // Esc reaches a popup through the focused window (Xvfb has no window manager to focus it).
    window.requestActivate();
    ASSERT_TRUE(waitFor([&] { return window.isActive(); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return confirmButton() == nullptr; })) << "Esc did not close the question";
    settle();
    EXPECT_TRUE(context->node(victim).has_value()) << "deleted without a yes";
    click(window, deleteButton);
    QQuickItem* confirm = nullptr;
    ASSERT_TRUE(waitFor([&] { return (confirm = confirmButton()) != nullptr; })) << "the question did not open";
    settle();
    click(window, confirm);
    ASSERT_TRUE(waitFor([&] { return !context->node(victim).has_value(); })) << "the node was not deleted";
    EXPECT_TRUE(waitFor([&] { return shownNamed(root, QStringLiteral("nodeMissing")) != nullptr; }))
        << "the page does not say the node is gone";
    EXPECT_TRUE(waitFor([&] { return toasts.contains("Нода удалена"); })) << toasts.joined();
}

// A command whose answer comes after the user left its page (the page closed, its controller gone)
// is not told on whatever screen is shown then, though it ran to its end: a traceroute the mesh
// confirmed, a NodeInfo exchange it did not, a favourite whose write the database refused once the
// radio confirmed it, and a telemetry request from the telemetry page. The same command run again
// from the page opened anew, which stays, is told: its answer comes after the first one's, and its
// toast is the only one.
TEST_F(NodeScreens, ACommandsOutcomeIsToldOnlyWhileItsPageIsShown) {
    const quint32 target = radio.nodes.at(5).num();  // "Сокол-2"
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));
    ASSERT_TRUE(waitFor([&] { return context->node(target).has_value(); }));
    QQuickItem* listPage = screen->page();
    ToastLog toasts(screen->kit().toasts());
    radio.ackMode = FakeRadio::AckMode::held;

    const QVariantMap nodePage{{QStringLiteral("nodeNum"), QVariant::fromValue(target)}};
    const QVariantMap telemetryPage{{QStringLiteral("nodeNum"), QVariant::fromValue(target)},
                                    {QStringLiteral("telemetryKind"), QStringLiteral("device")}};
    // A node page's action by its label, a switch by its name, an app bar button by its hint.
    const auto labelled = [](const QString& label) {
        return [label](QQuickItem* item) {
            return item->property("text").toString() == label && item->property("ready").isValid();
        };
    };
    const auto named = [](const QString& name) {
        return [name](QQuickItem* item) { return item->objectName() == name; };
    };
    const auto hinted = [](const QString& hint) {
        return [hint](QQuickItem* item) { return item->property("hint").toString() == hint; };
    };
    struct Case {
        const char* what;
        QString address;
        QString type;
        QVariantMap properties;
        std::function<bool(QQuickItem*)> control;
        durazodaze::Routing_Error answer;  // the routing answer the radio holds back
        bool refuseWrite;                  // the database refuses the favourite mark
        QString toast;
    };
    const Case cases[] = {
        {"telemetry request", nodeAddress(target) + QStringLiteral("/telemetry/device"),
         QStringLiteral("TelemetryPage"), telemetryPage, hinted(QStringLiteral("Запросить")),
         durazodaze::Routing_Error_NONE, false, QStringLiteral("Запрос отправлен — ждём ответ")},
        {"traceroute confirmed", nodeAddress(target), QStringLiteral("NodeDetailPage"), nodePage,
         labelled(QStringLiteral("Трассировка маршрута")), durazodaze::Routing_Error_NONE, false,
         QStringLiteral("Трассировка отправлена — ждём ответ")},
        {"NodeInfo not confirmed", nodeAddress(target), QStringLiteral("NodeDetailPage"), nodePage,
         labelled(QStringLiteral("Обменяться NodeInfo")), durazodaze::Routing_Error_MAX_RETRANSMIT, false,
         QStringLiteral("Нода не подтвердила команду")},
        {"favourite failed", nodeAddress(target), QStringLiteral("NodeDetailPage"), nodePage,
         named(QStringLiteral("favoriteSwitch")), durazodaze::Routing_Error_NONE, true,
         QStringLiteral("Ошибка базы данных.")},
    };
    // Opens the case's page and presses its control: the page, or none when the command cannot be
    // started or nothing reaches the radio.
    const auto run = [&](const Case& c) {
        QQuickItem* page = openAt(c.address, c.type, c.properties);
        if (!page) return static_cast<QQuickItem*>(nullptr);
        QQuickItem* control = nullptr;
        if (!waitFor([&] {
                control = shown(page, c.control).value(0);
                // An action cell says it is ready; a switch or a button is enabled.
                const QVariant ready = control ? control->property("ready") : QVariant();
                return control && control->isEnabled() && (!ready.isValid() || ready.toBool());
            })) {
            ADD_FAILURE() << "the command cannot be started";
            return static_cast<QQuickItem*>(nullptr);
        }
        const int held = radio.heldAcks();
        click(window, control);
        if (!waitFor([&] { return radio.heldAcks() == held + 1; })) {
            ADD_FAILURE() << "nothing reached the radio";
            return static_cast<QQuickItem*>(nullptr);
        }
        return page;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        radio.routingError = c.answer;
        const qsizetype told = toasts.texts().size();
        QQuickItem* page = run(c);
        ASSERT_NE(page, nullptr);

        // Away from the page: it closes, and its controller with it.
        QPointer<QObject> controller = page->property("can").value<QObject*>();
        ASSERT_FALSE(controller.isNull());
        ASSERT_TRUE(screen->close());
        ASSERT_EQ(screen->page(), listPage);
        ASSERT_TRUE(waitFor([&] { return controller.isNull(); })) << "the page's controller outlived it";
        settle();
        EXPECT_EQ(toasts.texts().size(), told) << "told before the answer: " << toasts.joined();

        if (c.refuseWrite)
            await(providers().databaseProvider().run([target](SqlConnection& connection) {
                connection.exec(QStringLiteral("CREATE TRIGGER refuse_favourite BEFORE UPDATE ON nodes WHEN NEW.num = "
                                               "%1 AND NEW.is_favorite IS NOT OLD.is_favorite BEGIN SELECT "
                                               "RAISE(ABORT, 'refused'); END")
                                    .arg(target));
            }));
        // The same command from the page opened again, which stays shown.
        ASSERT_NE(run(c), nullptr);
        radio.releaseHeldAcks();
        EXPECT_TRUE(waitFor([&] { return toasts.texts().size() > told; })) << "the shown page told nothing";
        settle();
        EXPECT_EQ(toasts.texts().mid(told).join(QStringLiteral(" | ")).toStdString(), c.toast.toStdString());
        ASSERT_TRUE(screen->close());
        ASSERT_EQ(screen->page(), listPage);
    }
}

// While the node's row is being read the page shows its busy indicator, drawn in the middle of
// the page (not an empty page under the app bar); once the row arrives the indicator goes and
// the node's facts show.
TEST_F(NodeScreens, APageShowsItsSpinnerWhileTheNodeLoadsThenItsFacts) {
    const quint32 shownNode = radio.nodes.at(5).num();
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    ASSERT_TRUE(waitFor([&] { return context->node(shownNode).has_value(); }));

    // The database busy with other work: the page's read waits behind it.
    std::promise<void> release;
    QFuture<void> busy =
        providers().databaseProvider().run([held = release.get_future().share()](SqlConnection&) { held.wait(); });
    QQuickItem* page = openAt(nodeAddress(shownNode), QStringLiteral("NodeDetailPage"),
                              {{QStringLiteral("nodeNum"), QVariant::fromValue(shownNode)}});
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->objectName(), QLatin1String("nodeDetailPage"));
    auto* facts = qobject_cast<NodePageController*>(page->property("facts").value<QObject*>());
    ASSERT_NE(facts, nullptr);
    EXPECT_TRUE(facts->loading());
    QQuickItem* spinner = shownNamed(page, QStringLiteral("nodeLoading"));
    const QColor primary = screen->kit().theme().primary();
    // Pixels of the indicator's colour inside its box, as the window shows them.
    const auto drawnPixels = [&] {
        if (!spinner) return 0;
        const QImage image = window.grabWindow();
        const qreal scale = image.width() / qreal(window.width());
        const QRect box = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toRect();
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel = image.pixelColor(QPoint(int(x * scale), int(y * scale)));
                if (std::abs(pixel.red() - primary.red()) < 24 && std::abs(pixel.green() - primary.green()) < 24 &&
                    std::abs(pixel.blue() - primary.blue()) < 24)
                    ++count;
            }
        return count;
    };
    ASSERT_NE(spinner, nullptr) << "no busy indicator while the node loads";
    // Drawn in the frames the page arrives in, not some time after: a short read shows it too.
    EXPECT_GT(drawnPixels(), 30) << "the busy indicator is not drawn";
    // In the middle of the page's body.
    const QPointF middle = spinner->mapToItem(page, QPointF(spinner->width() / 2, spinner->height() / 2));
    EXPECT_NEAR(middle.x(), page->width() / 2, 2);
    release.set_value();
    await(busy);

    ASSERT_TRUE(waitFor([&] { return !facts->loading() && facts->exists(); }));
    EXPECT_TRUE(waitFor([&] { return shownNamed(page, QStringLiteral("nodeLoading")) == nullptr; }));
    EXPECT_NE(shownNamed(page, QStringLiteral("nodeBody")), nullptr) << "the facts do not show";
    EXPECT_EQ(shownNamed(page, QStringLiteral("nodeMissing")), nullptr);
    EXPECT_TRUE(scrollsLikeEveryPage(page)) << "the node page";
}

// The note dialog's field is one line tall while the note is short, grows with its lines up to six
// and scrolls beyond them.
TEST_F(NodeScreens, TheNoteFieldShowsOneToSixLines) {
    const quint32 shownNode = radio.nodes.at(5).num();
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    ASSERT_TRUE(waitFor([&] { return context->node(shownNode).has_value(); }));
    QQuickItem* page = openAt(nodeAddress(shownNode), QStringLiteral("NodeDetailPage"),
                              {{QStringLiteral("nodeNum"), QVariant::fromValue(shownNode)}});
    ASSERT_NE(page, nullptr);
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tile = shown(page, [](QQuickItem* item) {
                   return item->property("title").toString() == "Добавить заметку" &&
                          item->property("tapAction").isValid();
               }).value(0);
        return tile != nullptr;
    })) << "no note row";
    click(window, tile);
    QObject* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        dialog = page->findChild<QObject*>(QStringLiteral("noteDialog"));
        return dialog && dialog->property("opened").toBool();
    })) << "the note dialog did not open";
    auto* field = dialog->findChild<QQuickItem*>(QStringLiteral("noteField"));
    ASSERT_NE(field, nullptr);
    const auto heightWith = [&](int lines) {
        QStringList text;
        for (int i = 1; i <= lines; ++i) text << QStringLiteral("строка %1").arg(i);
        field->setProperty("text", text.join(QLatin1Char('\n')));
        settle();
        return field->height();
    };
    const double empty = heightWith(0);
    const double one = heightWith(1);
    const double two = heightWith(2);
    const double six = heightWith(6);
    const double eight = heightWith(8);
    const double line = two - one;
    EXPECT_LE(empty, 56) << "an empty note's field is taller than one line";
    EXPECT_EQ(empty, one);
    EXPECT_GT(line, 10) << "the field does not grow with a second line";
    EXPECT_NEAR(six, one + 5 * line, 1) << "six lines are not all shown";
    EXPECT_EQ(eight, six) << "more than six lines are shown";
}

// The telemetry chart's values under the pointer: an opaque card that stays inside its own chart,
// even at the chart's top right corner where it would otherwise spill over its neighbours, with
// entries readable on it in the light, dark and black themes.
TEST_F(NodeScreens, TelemetryChartTooltipStaysInsideItsChartIsOpaqueAndReadable) {
    const quint32 reporter = radio.nodes.at(5).num();
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));

    // Ten device reports, every half hour.
    constexpr int reports = 10;
    for (int step = reports; step >= 1; --step) {
        durazodaze::DeviceMetrics metrics;
        metrics.set_battery_level(quint32(40 + step * 3));
        metrics.set_voltage(3.6f + float(step) * 0.02f);
        metrics.set_channel_utilization(8.0f + float(step));
        metrics.set_air_util_tx(1.0f + float(step % 3));
        radio.pushTelemetry(reporter, metrics, kRecorded - quint32(step) * 1800u);
    }

    QQuickItem* page =
        openAt(nodeAddress(reporter) + QStringLiteral("/telemetry/device"), QStringLiteral("TelemetryPage"),
               {{QStringLiteral("nodeNum"), QVariant::fromValue(reporter)},
                {QStringLiteral("telemetryKind"), QStringLiteral("device")}});
    ASSERT_NE(page, nullptr);
    page->setProperty("period", 3);
    // The first chart drawn, with every report in it.
    QQuickItem* chart = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QList<QQuickItem*> charts =
            shown(page, [](QQuickItem* item) { return item->inherits("TelemetryChart"); });
        chart = charts.value(0);
        return chart && page->property("period").toInt() == 3 && chart->height() > 100;
    })) << "no chart drawn";
    settle();
    EXPECT_TRUE(scrollsLikeEveryPage(page)) << "the telemetry page";
    QQuickItem* tooltip = chart->findChild<QQuickItem*>(QStringLiteral("chartTooltip"));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(tooltip->isVisible()) << "a tooltip without the pointer";

    // The pointer at the chart's top right corner, then in its middle.
    for (const QPointF at : {QPointF(chart->width() - 3, 3), QPointF(chart->width() / 2, chart->height() / 2),
                             QPointF(3, chart->height() - 3)}) {
        scrollTo(window, chart);
        QTest::mouseMove(&window, chart->mapToScene(at).toPoint());
        ASSERT_TRUE(waitFor([&] { return tooltip->isVisible() && tooltip->width() > 0; }))
            << "no tooltip at " << at.x() << "," << at.y();
        settle();
        // The chart where it stands now, measured with its tooltip: the page may still have moved
        // since the pointer came (a busy machine lays it out late).
        const QRectF placed(chart->mapToScene(QPointF(0, 0)), QSizeF(chart->width(), chart->height()));
        const QRectF tip(tooltip->mapToScene(QPointF(0, 0)), QSizeF(tooltip->width(), tooltip->height()));
        EXPECT_TRUE(placed.contains(tip))
            << "the tooltip leaves its chart at " << at.x() << "," << at.y() << ": tip (" << tip.x() << "," << tip.y()
            << " " << tip.width() << "×" << tip.height() << ") chart (" << placed.x() << "," << placed.y() << " "
            << placed.width() << "×" << placed.height() << ")";
        // Opaque: its colour and every item up to the page draw at full strength.
        EXPECT_EQ(tooltip->property("color").value<QColor>().alphaF(), 1.0);
        for (QQuickItem* item = tooltip; item && item != page; item = item->parentItem())
            EXPECT_EQ(item->opacity(), 1.0) << item->metaObject()->className();
        // It lists the values under the pointer.
        EXPECT_FALSE(
            shown(tooltip,
                  [](QQuickItem* item) { return item->property("text").toString().contains(QStringLiteral(": ")); })
                .isEmpty())
            << "the tooltip shows no value";
    }
    QTest::mouseMove(&window, QPoint(2, window.height() - 2));
    EXPECT_TRUE(waitFor([&] { return !tooltip->isVisible(); })) << "the tooltip stays after the pointer left";

    // In every theme the card is the theme's inverse surface and each entry reads on it as text
    // (4.5 : 1), in its metric's hue; also when the theme changes while the pointer rests on the
    // chart.
    Theme& theme = screen->kit().theme();
    scrollTo(window, chart);
    QTest::mouseMove(&window, chart->mapToScene(QPointF(chart->width() / 2, chart->height() / 2)).toPoint());
    for (const AppTheme look : {AppTheme::light, AppTheme::dark, AppTheme::black, AppTheme::light}) {
        SCOPED_TRACE(appThemeName(look).toStdString());
        theme.setChoice(look);
        QList<QQuickItem*> entries;
        ASSERT_TRUE(waitFor([&] {
            entries = shown(tooltip, [](QQuickItem* item) { return item->objectName() == "chartTooltipEntry"; });
            return tooltip->isVisible() && !entries.isEmpty() &&
                   tooltip->property("color").value<QColor>() == theme.inverseSurface();
        })) << "no tooltip on the theme's card";
        settle();
        entries = shown(tooltip, [](QQuickItem* item) { return item->objectName() == "chartTooltipEntry"; });
        const QColor card = tooltip->property("color").value<QColor>();
        for (QQuickItem* entry : entries) {
            const QColor colour = entry->property("color").value<QColor>();
            EXPECT_GE(kit::contrastRatio(colour, card), kit::textContrast)
                << entry->property("text").toString().toStdString() << " in " << colour.name().toStdString() << " on "
                << card.name().toStdString();
        }
    }
    QTest::mouseMove(&window, QPoint(2, window.height() - 2));
    EXPECT_TRUE(waitFor([&] { return !tooltip->isVisible(); }));
}

// A node whose public key changed since it was first stored: its row's key mark is a red crossed-out
// key with the tooltip "Несоответствие открытого ключа", and its page shows the warning under the
// header. A node that announced the key it first gave keeps a green key and no warning; a node
// without a key has a red key that is not crossed out.
TEST_F(NodeScreens, AKeyChangedSinceFirstStoredIsCrossedOut) {
    const quint32 changed = radio.nodes.at(5).num();  // "Сокол-2"
    const quint32 kept = radio.nodes.at(2).num();     // "Base Station"
    const quint32 keyless = radio.nodes.at(7).num();  // "Лесник"
    radio.nodes[5].mutable_user()->set_public_key(std::string(32, '\x05'));
    radio.nodes[2].mutable_user()->set_public_key(std::string(32, '\x02'));
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    QQuickItem* root = window.contentItem();
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));
    ASSERT_TRUE(waitFor([&] {
        const std::optional<Node> row = context->node(changed);
        return row && row->publicKey && context->node(kept) && context->node(keyless);
    }));

    // Both announce themselves again: one with the key it first gave, then one with a new key.
    radio.sendFrame(nodeFrame(radio.nodes.at(2)));
    radio.nodes[5].mutable_user()->set_public_key(std::string(32, '\x55'));
    radio.sendFrame(nodeFrame(radio.nodes.at(5)));
    ASSERT_TRUE(waitFor([&] {
        const std::optional<Node> row = context->node(changed);
        return row && row->newPublicKey.has_value();
    })) << "the new key was not set aside";
    ASSERT_FALSE(context->node(kept)->newPublicKey.has_value());

    const Theme& theme = screen->kit().theme();
    const QString crossedKey = QStringLiteral("\ueb84");
    const QString key = QStringLiteral("\ue0da");
    struct Row {
        quint32 num;
        QString query;
        QString glyph;
        QColor colour;
        QString tip;
        bool warned;
    };
    const QList<Row> rows = {
        {changed, QStringLiteral("сокол"), crossedKey, theme.error(), QStringLiteral("Несоответствие открытого ключа"),
         true},
        {kept, QStringLiteral("base"), key, theme.success(), QStringLiteral("Есть публичный ключ"), false},
        {keyless, QStringLiteral("лесник"), key, theme.error(), QStringLiteral("Нет публичного ключа"), false},
    };
    NodeFilterState& filter = *providers().nodeProviders().filter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query.toStdString());
        // --- The node's row in the list. ---
        filter.setFilter(filter.filter().copyWith({.query = row.query}));
        QQuickItem* tile = nullptr;
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* list = shownNamed(root, QStringLiteral("nodeList"));
            tile = list ? shown(list,
                                [&](QQuickItem* item) {
                                    return item->property("nodeNum").toDouble() == double(row.num) &&
                                           item->property("tapAction").isValid();
                                })
                              .value(0)
                        : nullptr;
            return tile != nullptr;
        })) << "the node's row is not in the list";
        QQuickItem* mark = nullptr;
        ASSERT_TRUE(waitFor([&] { return (mark = shownNamed(tile, QStringLiteral("keyMark"))) != nullptr; }))
            << "the row has no key mark";
        EXPECT_TRUE(waitFor([&] { return mark->property("glyph").toString() == row.glyph; }))
            << "glyph U+" << QString::number(mark->property("glyph").toString().at(0).unicode(), 16).toStdString();
        EXPECT_EQ(mark->property("color").value<QColor>(), row.colour);
        EXPECT_EQ(mark->width(), 14);
        // Its tooltip under the pointer.
        QTest::mouseMove(&window, mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2)).toPoint());
        QObject* tip = nullptr;
        EXPECT_TRUE(waitFor([&] {
            tip = nullptr;
            for (QObject* object : mark->findChildren<QObject*>())
                if (object->inherits("QQuickToolTip") && object->property("visible").toBool()) tip = object;
            return tip != nullptr;
        })) << "no tooltip on the key mark";
        if (tip) EXPECT_EQ(tip->property("text").toString(), row.tip);
        QTest::mouseMove(&window, QPoint(2, window.height() - 2));

        // --- The node's page. ---
        QQuickItem* page = openAt(nodeAddress(row.num), QStringLiteral("NodeDetailPage"),
                                  {{QStringLiteral("nodeNum"), QVariant::fromValue(row.num)}});
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitFor([&] { return shownNamed(page, QStringLiteral("nodeBody")) != nullptr; }));
        settle();
        QQuickItem* warning = shownNamed(page, QStringLiteral("keyMismatch"));
        EXPECT_EQ(warning != nullptr, row.warned);
        if (warning) {
            const QList<QQuickItem*> icons =
                shown(warning, [&](QQuickItem* item) { return item->property("glyph").isValid(); });
            ASSERT_EQ(icons.size(), 1);
            EXPECT_EQ(icons.first()->property("glyph").toString(), crossedKey);
            EXPECT_EQ(icons.first()->property("color").value<QColor>(), theme.error());
            const QList<QQuickItem*> title = shown(warning, [](QQuickItem* item) {
                return item->property("text").toString() == QStringLiteral("Несоответствие открытого ключа");
            });
            ASSERT_EQ(title.size(), 1);
            EXPECT_EQ(title.first()->property("color").value<QColor>(), theme.error());
            // 16 px under the header (the first item of the column they share), the text 4 px
            // under its title.
            QQuickItem* header = warning->parentItem()->childItems().value(0);
            ASSERT_NE(header, nullptr);
            EXPECT_NEAR(warning->mapToScene(QPointF(0, 0)).y() - header->mapToScene(QPointF(0, header->height())).y(),
                        16, 0.5);
            QQuickItem* text = title.first()->parentItem()->childItems().value(1);
            ASSERT_NE(text, nullptr);
            EXPECT_NEAR(text->mapToScene(QPointF(0, 0)).y() -
                            title.first()->mapToScene(QPointF(0, title.first()->height())).y(),
                        4, 0.5);
            EXPECT_EQ(QQmlProperty::read(text, QStringLiteral("font.pixelSize")).toInt(), theme.bodySmall());
            EXPECT_EQ(QQmlProperty::read(title.first(), QStringLiteral("font.pixelSize")).toInt(), theme.titleMedium());
            EXPECT_EQ(QQmlProperty::read(title.first(), QStringLiteral("font.weight")).toInt(), QFont::Medium)
                << "the warning's title in the medium title style, medium weight";
            EXPECT_EQ(shown(warning,
                            [](QQuickItem* item) {
                                return item->property("text").toString().startsWith(
                                    QStringLiteral("Проверьте, с кем вы общаетесь, сравнив открытые ключи"));
                            })
                          .size(),
                      1);
        }
        ASSERT_TRUE(screen->close());
    }

    // A row layout without the public key: no key mark, crossed out or not.
    NodeLayoutController layout(context.get());
    layout.setFieldShown(QStringLiteral("publicKey"), false);
    filter.setFilter(filter.filter().copyWith({.query = QStringLiteral("сокол")}));
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* list = shownNamed(root, QStringLiteral("nodeList"));
        const QList<QQuickItem*> tiles =
            list ? shown(list,
                         [&](QQuickItem* item) {
                             return item->property("nodeNum").toDouble() == double(changed) &&
                                    item->property("tapAction").isValid();
                         })
                 : QList<QQuickItem*>();
        return tiles.size() == 1 && shownNamed(tiles.first(), QStringLiteral("keyMark")) == nullptr;
    })) << "the key mark stays with the field hidden";
}

// A row shows the facts and marks its node has, and they come and go with the node: icons with
// their texts and tips, the MQTT label and the favourite's star.
TEST_F(NodeScreens, ARowShowsTheFactsItsNodeHasAsTheyCome) {
    durazodaze::NodeInfo& bare = radio.nodes[7];  // "Лесник"
    const quint32 target = bare.num();
    bare.clear_position();
    bare.clear_snr();
    bare.clear_hops_away();
    bare.set_via_mqtt(false);
    bare.set_is_favorite(false);
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    QQuickItem* root = window.contentItem();
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));
    providers().nodeProviders().filter()->setFilter(
        providers().nodeProviders().filter()->filter().copyWith({.query = QStringLiteral("лесник")}));
    const auto row = [&]() -> QQuickItem* {
        QQuickItem* list = shownNamed(root, QStringLiteral("nodeList"));
        return list ? shown(list,
                            [&](QQuickItem* item) {
                                return item->property("nodeNum").toDouble() == double(target) &&
                                       item->property("tapAction").isValid();
                            })
                          .value(0)
                    : nullptr;
    };
    const QString route = QStringLiteral("\ue52e"), placeGlyph = QStringLiteral("\ue55f"),
                  phoneOff = QStringLiteral("\ue0db"), signal = QStringLiteral("\ue202"),
                  star = QStringLiteral("\ue838");
    const auto glyphsShown = [&](QQuickItem* tile) {
        QStringList glyphs;
        for (QQuickItem* item : shown(tile, [](QQuickItem* item) { return item->property("glyph").isValid(); }))
            glyphs << item->property("glyph").toString();
        return glyphs;
    };
    const auto textShown = [&](QQuickItem* tile, const QString& text) {
        return !shown(tile, [&](QQuickItem* item) { return item->property("text").toString() == text; }).isEmpty();
    };
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tile = row()) != nullptr; })) << "the node's row is not in the list";
    settle();
    for (const QString& glyph : {route, placeGlyph, phoneOff, signal, star})
        EXPECT_FALSE(glyphsShown(tile).contains(glyph))
            << "U+" << QString::number(glyph.at(0).unicode(), 16).toStdString();
    EXPECT_FALSE(textShown(tile, QStringLiteral("MQTT")));

    // The node heard again, two hops away, placed, over MQTT, a favourite that takes no messages.
    durazodaze::NodeInfo full = bare;
    place(full, 56.90, 35.90);
    full.set_snr(6.5f);
    full.set_hops_away(2);
    full.set_via_mqtt(true);
    full.set_is_favorite(true);
    full.mutable_user()->set_is_unmessagable(true);
    radio.sendFrame(nodeFrame(full));
    ASSERT_TRUE(waitFor([&] {
        tile = row();
        if (!tile) return false;
        const QStringList glyphs = glyphsShown(tile);
        return glyphs.contains(route) && glyphs.contains(placeGlyph) && glyphs.contains(phoneOff) &&
               glyphs.contains(signal) && glyphs.contains(star) && textShown(tile, QStringLiteral("2")) &&
               textShown(tile, QStringLiteral("6.5 dB")) && textShown(tile, QStringLiteral("MQTT"));
    })) << "shown: "
        << glyphsShown(tile).size() << " icons";
    // The place's tip under the pointer, once the row's facts are laid out.
    ASSERT_TRUE(waitForFrames(window));
    QQuickItem* placeIcon =
        shown(tile, [&](QQuickItem* item) { return item->property("glyph").toString() == placeGlyph; }).value(0);
    ASSERT_NE(placeIcon, nullptr);
    QTest::mouseMove(&window,
                     placeIcon->mapToScene(QPointF(placeIcon->width() / 2, placeIcon->height() / 2)).toPoint());
    EXPECT_TRUE(waitFor([&] {
        for (QObject* object : placeIcon->findChildren<QObject*>())
            if (object->inherits("QQuickToolTip") && object->property("visible").toBool() &&
                object->property("text").toString() == QStringLiteral("Есть координаты"))
                return true;
        return false;
    })) << "no tip on the place's icon";
    QTest::mouseMove(&window, QPoint(2, window.height() - 2));

    // No longer a favourite, no longer over MQTT.
    full.set_is_favorite(false);
    full.set_via_mqtt(false);
    radio.sendFrame(nodeFrame(full));
    EXPECT_TRUE(waitFor([&] {
        tile = row();
        return tile && !glyphsShown(tile).contains(star) && !textShown(tile, QStringLiteral("MQTT")) &&
               glyphsShown(tile).contains(placeGlyph);
    })) << "the star or the MQTT label stayed";
}

// A change of period redraws the chart of a group that stays: the same chart glides to its new
// span over 150 ms, with the pointer's tooltip still on it, rather than a new chart drawn at once.
TEST_F(NodeScreens, AChartThatStaysGlidesToItsNewPeriod) {
    const quint32 reporter = radio.nodes.at(5).num();
    ASSERT_TRUE(showNodes());
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));
    for (int step = 10; step >= 1; --step) {
        durazodaze::DeviceMetrics metrics;
        metrics.set_battery_level(quint32(40 + step * 3));
        radio.pushTelemetry(reporter, metrics, kRecorded - quint32(step) * 1800u);
    }
    QQuickItem* page =
        openAt(nodeAddress(reporter) + QStringLiteral("/telemetry/device"), QStringLiteral("TelemetryPage"),
               {{QStringLiteral("nodeNum"), QVariant::fromValue(reporter)},
                {QStringLiteral("telemetryKind"), QStringLiteral("device")}});
    ASSERT_NE(page, nullptr);
    QPointer<QQuickItem> chart;
    ASSERT_TRUE(waitFor([&] {
        chart = shown(page, [](QQuickItem* item) { return item->inherits("TelemetryChart"); }).value(0);
        return chart && chart->height() > 100 &&
               chart->property("chart").toMap().value(QStringLiteral("lines")).toList().size() == 1;
    })) << "no chart drawn";
    settle();
    QSignalSpy animating(chart.data(), SIGNAL(animatingChanged()));
    page->setProperty("period", 2);
    EXPECT_TRUE(waitFor([&] { return !animating.isEmpty() || chart.isNull(); }));
    ASSERT_FALSE(chart.isNull()) << "the chart was made anew";
    EXPECT_TRUE(chart->isVisible());
    EXPECT_GE(animating.size(), 1) << "the chart did not glide";
    EXPECT_TRUE(waitFor([&] { return !chart->property("animating").toBool(); }));
    EXPECT_EQ(shown(page, [](QQuickItem* item) { return item->inherits("TelemetryChart"); }).value(0), chart.data());
}

// A chart's legend entry is a check box for the keyboard and a screen reader: Tab reaches it, Space
// hides its metric (the entry fades, the chart loses the line) and Enter shows it again.
TEST_F(NodeScreens, ALegendEntryHidesItsMetricFromTheKeyboard) {
    const quint32 reporter = radio.nodes.at(5).num();
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    ASSERT_TRUE(waitFor([&] { return providers().radioProvider().state() == RadioState::ready; }));
    for (int step = 6; step >= 1; --step) {
        durazodaze::DeviceMetrics metrics;
        metrics.set_channel_utilization(8.0f + float(step));
        metrics.set_air_util_tx(1.0f + float(step % 3));
        radio.pushTelemetry(reporter, metrics, kRecorded - quint32(step) * 1800u);
    }
    QQuickItem* page =
        openAt(nodeAddress(reporter) + QStringLiteral("/telemetry/device"), QStringLiteral("TelemetryPage"),
               {{QStringLiteral("nodeNum"), QVariant::fromValue(reporter)},
                {QStringLiteral("telemetryKind"), QStringLiteral("device")}});
    ASSERT_NE(page, nullptr);
    QPointer<QQuickItem> entry;
    QQuickItem* chart = nullptr;
    const auto lines = [&] { return chart->property("chart").toMap().value(QStringLiteral("lines")).toList().size(); };
    ASSERT_TRUE(waitFor([&] {
        entry = shown(page, [](QQuickItem* item) {
                    return item->inherits("QQuickCheckBox") &&
                           item->property("text").toString() == QStringLiteral("Использование канала");
                }).value(0);
        chart = shown(page, [](QQuickItem* item) { return item->inherits("TelemetryChart"); }).value(0);
        return entry && chart && lines() == 2;
    })) << "no legend entry beside a chart of two lines";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry.data());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Использование канала");
    EXPECT_TRUE(accessible->state().checked);

    // Tab by Tab from the page's first control to the entry.
    scrollTo(window, entry);
    int presses = 0;
    while (!entry->hasActiveFocus() && presses++ < 40) {
        QTest::keyClick(&window, Qt::Key_Tab);
        settle();
    }
    ASSERT_TRUE(entry->hasActiveFocus()) << "Tab never reaches the legend entry";
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return lines() == 1; })) << "Space did not hide the metric";
    ASSERT_FALSE(entry.isNull()) << "the legend was made anew, and the focus lost";
    EXPECT_LT(entry->property("contentItem").value<QQuickItem*>()->opacity(), 0.5)
        << "the hidden metric's entry is not faded";
    EXPECT_TRUE(entry->hasActiveFocus());
    EXPECT_FALSE(accessible->state().checked);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return lines() == 2; })) << "Enter did not show it again";
    ASSERT_FALSE(entry.isNull());
    EXPECT_EQ(entry->property("contentItem").value<QQuickItem*>()->opacity(), 1.0);
}

// Spacings, sizes and shapes read from the drawn items: the list row's facts, the actions card and
// its place on the node page, the small map, and the contact code's dialog.
TEST_F(NodeScreens, RowsPageAndDialogKeepTheirSpacings) {
    const quint32 shownNode = radio.nodes.at(5).num();
    place(radio.nodes[5], 56.92, 36.00);
    // A key, so that the node can be written to and its contact shared.
    radio.nodes[5].mutable_user()->set_public_key(std::string(32, '\x07'));
    ASSERT_TRUE(showNodes());
    QQuickWindow& window = screen->window();
    QQuickItem* listPage = screen->page();
    QQuickItem* factsRun = nullptr;
    ASSERT_TRUE(waitFor([&] {
        factsRun = shownNamed(listPage, QStringLiteral("factsRun"));
        return factsRun != nullptr;
    })) << "no row shows its facts";
    // The two sheets' headings in the small title style; the role chips' rows 4 px apart.
    const auto fontSize = [](QQuickItem* item) {
        return QQmlProperty::read(item, QStringLiteral("font.pixelSize")).toDouble();
    };
    QMetaObject::invokeMethod(listPage, "openFilterSheet");
    ASSERT_TRUE(waitFor([&] { return listPage->property("sheetOpen").toBool(); })) << "the filter sheet";
    QQuickItem* filterHeading = listPage->findChild<QQuickItem*>(QStringLiteral("filterHeading"));
    QQuickItem* roleChips = listPage->findChild<QQuickItem*>(QStringLiteral("roleChips"));
    ASSERT_TRUE(filterHeading && roleChips);
    const double filterHeadingSize = fontSize(filterHeading);
    const double roleRowsGap = roleChips->property("spacing").toDouble();
    QMetaObject::invokeMethod(listPage, "closeSheets");
    ASSERT_TRUE(waitFor([&] { return !listPage->property("sheetVisible").toBool(); }));
    QMetaObject::invokeMethod(listPage, "openLayoutSheet");
    ASSERT_TRUE(waitFor([&] { return listPage->property("sheetOpen").toBool(); })) << "the layout sheet";
    QQuickItem* layoutHeading = listPage->findChild<QQuickItem*>(QStringLiteral("layoutHeading"));
    ASSERT_NE(layoutHeading, nullptr);
    const double layoutHeadingSize = fontSize(layoutHeading);
    QMetaObject::invokeMethod(listPage, "closeSheets");
    ASSERT_TRUE(waitFor([&] { return !listPage->property("sheetVisible").toBool(); }));

    ASSERT_TRUE(waitFor([&] { return context->node(shownNode).has_value(); }));
    QQuickItem* page = openAt(nodeAddress(shownNode), QStringLiteral("NodeDetailPage"),
                              {{QStringLiteral("nodeNum"), QVariant::fromValue(shownNode)}});
    ASSERT_NE(page, nullptr);
    QQuickItem* actions = nullptr;
    QQuickItem* corners = nullptr;
    ASSERT_TRUE(waitFor([&] {
        actions = shownNamed(page, QStringLiteral("nodeActions"));
        corners = shownNamed(page, QStringLiteral("mapCorners"));
        return actions && corners && shownNamed(actions, QStringLiteral("actionLabel"));
    })) << "the actions card or the small map is missing";
    QQuickItem* actionRow = shownNamed(actions, QStringLiteral("actionRow"));
    ASSERT_NE(actionRow, nullptr);
    // The hardware card's name of the model.
    const QObject* facts = page->property("facts").value<QObject*>();
    ASSERT_NE(facts, nullptr);
    const QString board = facts->property("boardName").toString();
    const QString boardTitle = facts->property("boardTitle").toString();
    ASSERT_FALSE(board.isEmpty() || boardTitle.isEmpty()) << "the node's model has no hardware card";
    QQuickItem* boardCard =
        shown(page, [&](QQuickItem* item) { return item->property("title").toString() == boardTitle; }).value(0);
    ASSERT_NE(boardCard, nullptr) << "no hardware card";
    QQuickItem* boardName =
        shown(boardCard, [&](QQuickItem* item) { return item->property("text").toString() == board; }).value(0);
    ASSERT_NE(boardName, nullptr) << "the hardware card does not name the model";
    // The room between the card and the last shown item above it in the page's column (spacers,
    // one pixel wide, are room).
    const auto gapAbove = [](QQuickItem* item) {
        double bottom = 0;
        for (QQuickItem* sibling : item->parentItem()->childItems())
            if (sibling != item && sibling->isVisible() && sibling->width() > 1 && sibling->y() < item->y())
                bottom = std::max(bottom, sibling->y() + sibling->height());
        return item->y() - bottom;
    };
    struct Case {
        const char* what;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"the filter sheet's headings", filterHeadingSize, 14},
        {"the layout sheet's heading", layoutHeadingSize, 14},
        {"the role chips' gap between rows", roleRowsGap, 4},
        {"the row facts' gap between rows", factsRun->property("spacing").toDouble(), 2},
        {"the space above the actions card", gapAbove(actions), 8},
        {"the action cells' inset from the card", actionRow->x(), 12},
        {"an action's label size (the small label style)",
         QQmlProperty::read(shownNamed(actions, QStringLiteral("actionLabel")), QStringLiteral("font.pixelSize"))
             .toDouble(),
         11},
        {"the small map's corner rounding", corners->parentItem()->property("radius").toDouble(), 8},
        {"the hardware name's size (the medium title style)",
         QQmlProperty::read(boardName, QStringLiteral("font.pixelSize")).toDouble(), 16},
        {"the hardware name's weight (the medium title style)",
         QQmlProperty::read(boardName, QStringLiteral("font.weight")).toDouble(), QFont::Medium},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;

    // The own node's ring on the map in the theme's tertiary colour.
    QQmlComponent markerType(&screen->engine());
    markerType.setData("import TarvoltMesh.Map\nMapNodeMarker { ring: \"own\"; ringWidth: 3 }", QUrl());
    std::unique_ptr<QObject> marker(markerType.create());
    ASSERT_NE(marker, nullptr) << markerType.errorString().toStdString();
    auto* ring = marker->findChild<QQuickItem*>(QStringLiteral("markerRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->property("color").value<QColor>().rgba(), screen->kit().theme().tertiary().rgba())
        << "the own node's ring";

    // The contact code with its hint 8 px under it.
    QQuickItem* qrTile = shown(actions, [](QQuickItem* item) {
                             return item->property("title").toString() == "Поделиться QR контакта" &&
                                    item->property("tapAction").isValid();
                         }).value(0);
    ASSERT_NE(qrTile, nullptr) << "no contact code row";
    click(window, qrTile);
    QQuickItem* code = nullptr;
    QQuickItem* hint = nullptr;
    ASSERT_TRUE(waitFor([&] {
        code = actions->findChild<QQuickItem*>(QStringLiteral("contactQr"));
        hint = actions->findChild<QQuickItem*>(QStringLiteral("contactQrHint"));
        return code && hint && code->height() > 0 && hint->height() > 0;
    })) << "the contact dialog did not open";
    settle();
    // Read in the dialog's own coordinates: it may still be scaling in.
    ASSERT_EQ(code->parentItem(), hint->parentItem());
    EXPECT_EQ(code->width(), 260);
    EXPECT_EQ(hint->y() - (code->y() + code->height()), 8) << "the hint's distance from the code";

    // A traceroute that no answer follows: past 120 s the card marks it in the disabled colour.
    QQuickItem* trace =
        shown(actions, [](QQuickItem* item) {
            return item->property("text").toString() == "Трассировка маршрута" && item->property("ready").isValid();
        }).value(0);
    ASSERT_NE(trace, nullptr);
    const auto markOf = [&](QQuickItem* on) { return shownNamed(on, QStringLiteral("newestTraceMark")); };
    // The dialog is gone once closed.
    const QPointer<QQuickItem> shownCode = code;
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !shownCode || !shownCode->isVisible(); })) << "the contact dialog stays open";
    ASSERT_TRUE(waitFor([&] { return trace->property("ready").toBool(); }));
    click(window, trace);
    ASSERT_TRUE(waitFor([&] { return sentPacket(radio, durazodaze::TRACEROUTE_APP).has_value(); }));
    QQuickItem* mark = nullptr;
    ASSERT_TRUE(waitFor([&] { return (mark = markOf(page)) != nullptr; })) << "the card shows no request";
    const auto disabled = [&](QQuickItem* item) {
        return item->property("color").value<QColor>().rgba() == screen->kit().theme().disabledContent().rgba();
    };
    EXPECT_FALSE(disabled(mark)) << "while pending";
    // Well past the 120 s, whichever clock stamped the request (the radio's commands keep the
    // computer's own).
    clock->set(QDateTime::currentDateTimeUtc().addSecs(130));
    QQuickItem* later = openAt(nodeAddress(shownNode), QStringLiteral("NodeDetailPage"),
                               {{QStringLiteral("nodeNum"), QVariant::fromValue(shownNode)}});
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(waitFor(
        [&] {
            mark = markOf(later);
            return mark && disabled(mark);
        },
        30))
        << "an unanswered traceroute is not marked in the disabled colour: "
        << (mark ? mark->property("color").value<QColor>().name(QColor::HexArgb).toStdString() : "no mark") << " " <<
        [&] {
            for (QQuickItem* up = mark; up; up = up->parentItem())
                if (up->property("subtitle").isValid())
                    return (up->property("title").toString() + " " + up->property("subtitle").toString()).toStdString();
            return std::string();
        }();
}
