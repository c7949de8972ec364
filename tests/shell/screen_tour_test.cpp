// The screen tour: the real application library and root view under X, linked to the fake radio
// filled with a lived-in mesh; every route is opened through the router and drawn wide
// (1280×720) and narrow (420×860) in the light, dark and black themes, one theme a case so that
// the three run side by side. The pictures go to screens/ of the build folder, named after the
// route and ending in the theme's name. Any QML warning fails the tour.
#include "app/provider_container.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/read_marker.h"
#include "chat/ui/chat_context.h"
#include "config/channel_link.h"
#include "config/key_backup_store.h"
#include "config/security_key.h"
#include "config/ui/config_context.h"
#include "config/ui/config_section_controller.h"
#include "config/ui/file_dialogs.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_pictures/fake_picture_server.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "fake_radio/fixture_mesh.h"
#include "fake_tiles/local_tiles.h"
#include "images/picture_cache.h"
#include "kit/engine_context.h"
#include "kit/kit.h"
#include "kit/kit_services.h"
#include "kit/theme.h"
#include "kit/toasts.h"
#include "map/map_providers.h"
#include "map/ui/map_page_model.h"
#include "map/ui/mesh_map_view.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "settings/release_source.h"
#include "settings/update_badge.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/link_badge_state.h"
#include "shell/route_table.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"
#include "store/sql/sql_connection.h"
#include "store/stored_nodes.h"
#include "store/tables/messages_table.h"
#include "support/app_window.h"
#include "support/held_clock.h"
#include "support/memory_secret_store.h"
#include "support/program_run.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFont>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QMutex>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <future>

namespace {

QMutex warningsLock;
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&warningsLock);
        warnings.append(QStringLiteral("[%1] %2").arg(QString::fromLatin1(context.category), message));
    }
    if (previousHandler) previousHandler(type, context, message);
}

using namespace screens;

// File dialogs that answer with one file of the tour's home.
class TourFileDialogs : public FileDialogs {
public:
    explicit TourFileDialogs(QString path) : _path(std::move(path)) {}
    QFuture<std::optional<QString>> choosePathToSave(const QString&, const QString&) override {
        return QtFuture::makeReadyFuture(std::optional<QString>(_path));
    }
    QFuture<std::optional<QString>> choosePathToOpen(const QString&) override {
        return QtFuture::makeReadyFuture(std::optional<QString>(_path));
    }

private:
    QString _path;
};

// The release repository of the tour: no newer release, or the one the tour sets.
class TourReleases : public ReleaseSource {
public:
    QFuture<std::optional<AppRelease>> fetchLatestRelease() override {
        QPromise<std::optional<AppRelease>> promise;
        promise.start();
        promise.addResult(latest);
        promise.finish();
        return promise.future();
    }
    std::optional<AppRelease> latest;
};

// The address the tour opens for a route: parameters from the fixture mesh.
QString sampleAddress(const RouteSpec& spec, quint32 nodeNum) {
    QString address = spec.pattern;
    address.replace(QStringLiteral(":chatId"), QStringLiteral("%D0%BC%D0%B0%D1%8F%D0%BA"));
    address.replace(QStringLiteral(":nodeNum"), QString::number(nodeNum));
    address.replace(QStringLiteral(":channelIndex"), QStringLiteral("1"));
    address.replace(QStringLiteral(":telemetryKind"), QStringLiteral("device"));
    address.replace(QStringLiteral(":tracerouteId"), QStringLiteral("1"));
    return address;
}

// "settings/channels/channelIndex" → "settings_channels_channelIndex".
QString fileNameOf(const RouteSpec& spec) {
    QString name = spec.pattern.mid(1);
    name.remove(QLatin1Char(':'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

bool singleColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return false;
    return true;
}

bool pageSettled(QQuickItem* root) {
    QVariant settled;
    QMetaObject::invokeMethod(root, "pageSettled", Q_RETURN_ARG(QVariant, settled));
    return settled.toBool();
}

// Toasts left over from an earlier step (a save's confirmation) are closed, and their fade is
// waited out, so that a picture shows its own screen alone.
void clearToasts(QQuickItem* root) {
    Toasts& toasts = KitServices::current().toasts();
    while (!toasts.shown().isEmpty()) toasts.dismiss(toasts.shown().first().id);
    // The toasts stand above the window's dialogs and sheets, beside the root view.
    QQuickItem* list = findItem(root->window()->contentItem(), QStringLiteral("toastList"));
    ASSERT_NE(list, nullptr);
    auto* content = list->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(waitFor([&] {
        const QList<QQuickItem*> shown = content ? content->childItems() : QList<QQuickItem*>();
        return std::none_of(shown.begin(), shown.end(), [](QQuickItem* toast) {
            return toast->objectName() == QLatin1String("toast") && toast->isVisible() && toast->opacity() > 0;
        });
    })) << "a toast stayed";
}

bool near(QRgb a, QRgb b, int tolerance = 8) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The map page over the fake tiles: tiles, marker rings, a group's bubble with its count, the
// node area's outline and the attribution where they belong.
void checkMapPixels(QQuickItem* page, const QImage& image) {
    auto* map = page->findChild<MeshMapView*>();
    auto* vm = page->findChild<MapPageModel*>(QStringLiteral("mapPageModel"));
    ASSERT_TRUE(map && vm);
    const qreal dpr = image.devicePixelRatio();
    auto pixel = [&](QPointF inMap) {
        const QPointF p = map->mapToScene(inMap) * dpr;
        return image.pixel(int(p.x()), int(p.y()));
    };
    const QRgb tile = FakeTileServer::tileColor(int(std::floor(map->zoom() + 1e-9))).rgb();
    // A corner of the map away from markers and buttons shows the tile.
    EXPECT_TRUE(near(pixel({map->width() / 2.0, 4.0}), tile) || near(pixel({map->width() - 200.0, 30.0}), tile));

    MapMarkerModel& markers = *vm->markers();
    int groups = 0, singles = 0;
    for (int row = 0; row < markers.rowCount(); ++row) {
        const QPointF at = markers.screenPosition(row);
        if (at.x() < 30 || at.y() < 30 || at.x() > map->width() - 80 || at.y() > map->height() - 30) continue;
        const QModelIndex index = markers.index(row);
        if (markers.data(index, MapMarkerModel::IsClusterRole).toBool()) {
            // The bubble in the primary colour, its count written across the middle.
            EXPECT_TRUE(near(pixel(at + QPointF(0, -14)), ShellServices::current().theme().primary().rgb(), 12))
                << "group bubble at " << at.x() << "," << at.y();
            EXPECT_GE(markers.data(index, MapMarkerModel::CountRole).toInt(), 2);
            bool written = false;
            for (int dx = -6; dx <= 6 && !written; ++dx)
                written = near(pixel(at + QPointF(dx, 0)), ShellServices::current().theme().onPrimary().rgb(), 40);
            EXPECT_TRUE(written) << "no count in the bubble";
            ++groups;
        } else {
            // The ring: not the tile between the avatar and the marker's edge.
            EXPECT_FALSE(near(pixel(at + QPointF(0, -19)), tile, 4)) << "ring at " << at.x() << "," << at.y();
            ++singles;
        }
    }
    EXPECT_GE(groups, 1);
    // Markers group within 45 px of each other at their level: some stand alone.
    EXPECT_GE(singles, 5);

    // The area's outline: dark red dashes, each in a white border of its own, and the bare tile in
    // the gaps between them (a border running on under the gaps would show white there).
    const auto dashRed = [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 110 && qBlue(c) < 110; };
    const auto white = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    int seen = 0, dashes = 0, bare = 0, bordered = 0;
    const QVariantList path = vm->areaPath();
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QPointF a = path[i - 1].toPointF();
        const QPointF b = path[i].toPointF();
        const double length = QLineF(a, b).length();
        if (length == 0) continue;
        const QPointF along = (b - a) / length;
        const QPointF across(-along.y(), along.x());
        for (double t = 0; t < length; t += 1.0) {
            const QPointF p = a + along * t;
            if (p.x() < 10 || p.y() < 10 || p.x() > map->width() - 10 || p.y() > map->height() - 10) continue;
            ++seen;
            const QRgb c = pixel(p);
            if (near(c, tile, 10)) ++bare;
            if (!dashRed(c)) continue;
            ++dashes;
            if (white(pixel(p + across * 1.75)) || white(pixel(p - across * 1.75))) ++bordered;
        }
    }
    EXPECT_GE(seen, 200);
    EXPECT_GE(dashes, seen * 4 / 10) << "dark red dashes along the outline";
    EXPECT_GE(bordered, dashes * 8 / 10) << "the dashes' white border";
    EXPECT_GE(bare, seen / 10) << "the tile in the gaps between the dashes (of " << seen << " pixels, " << dashes
                               << " dashes)";

    // The attribution box at the bottom right, light with dark text.
    auto* attribution = page->findChild<QQuickItem*>(QStringLiteral("mapAttribution"));
    ASSERT_TRUE(attribution);
    EXPECT_NEAR(attribution->x() + attribution->width(), map->width(), 0.5);
    EXPECT_NEAR(attribution->y() + attribution->height(), map->height(), 0.5);
    EXPECT_GT(qGray(pixel({map->width() - 2.0, map->height() - 2.0})), 200);
    EXPECT_EQ(attribution->findChild<QQuickItem*>(QStringLiteral("attributionText"))->property("text").toString(),
              QStringLiteral("OpenStreetMap contributors"));
}

// A node focused as another screen asks: its marker at zoom 17 with the dark red ring and the
// red glow around it, in a picture of its own; the map is fitted again once the highlight ends.
void checkMapHighlight(QQuickWindow& window, QQuickItem* page, const QString& file) {
    auto* map = page->findChild<MeshMapView*>();
    auto* vm = page->findChild<MapPageModel*>(QStringLiteral("mapPageModel"));
    ASSERT_TRUE(map && vm);
    ASSERT_FALSE(vm->points().isEmpty());
    const MapPoint target = vm->points().first();
    vm->focusNode(target.num);
    ASSERT_TRUE(waitFor([&] {
        const QList<MeshMapView::DrawnTile> drawn = map->drawnTiles();
        return !drawn.isEmpty() && std::all_of(drawn.begin(), drawn.end(),
                                               [](const MeshMapView::DrawnTile& tile) { return tile.imageOf.z == 17; });
    })) << "the tiles of zoom 17 never came";
    ASSERT_TRUE(waitForFrames(window));
    const QImage image = window.grabWindow();
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    const qreal dpr = image.devicePixelRatio();
    auto pixel = [&](QPointF inMap) {
        const QPointF p = map->mapToScene(inMap) * dpr;
        return image.pixel(int(p.x()), int(p.y()));
    };
    const QPointF at = map->project(target.lat, target.lon);
    const QRgb tile = FakeTileServer::tileColor(17).rgb();
    EXPECT_TRUE(near(pixel(at + QPointF(0, -19)), qRgb(0xB7, 0x1C, 0x1C), 16)) << "no dark red ring";
    // Red over the tile 4 px beyond the marker, fading out by 26 px beyond it.
    const QRgb glow = pixel(at + QPointF(-24, 0));
    EXPECT_LT(qGreen(glow), qGreen(tile) - 40) << "no glow";
    EXPECT_LT(qBlue(glow), qBlue(tile));
    EXPECT_TRUE(near(pixel(at + QPointF(-46, 0)), tile, 8)) << "the glow reaches too far";
    ASSERT_TRUE(waitFor([&] { return vm->highlightedOrZero() == 0; }, 60)) << "the highlight never ended";
    vm->fitAll();
}

// The search sheet starts empty each time it opens: a query left from the last search neither
// stays in the field nor shows its "nothing found".
void checkMapSearchStartsEmpty(QQuickWindow& window, QQuickItem* page) {
    QQuickItem* button = findItem(page, QStringLiteral("mapSearchButton"));
    ASSERT_TRUE(button);
    QQuickItem* field = nullptr;
    auto open = [&] {
        QMetaObject::invokeMethod(button, "clicked");
        return waitFor([&] {
            field = findItem(window.contentItem(), QStringLiteral("mapSearchField"));
            return field && field->isVisible() && field->hasActiveFocus();
        });
    };
    ASSERT_TRUE(open()) << "the search sheet did not open";
    field->setProperty("text", QStringLiteral("нет такой ноды"));
    QQuickItem* nothing = findItem(window.contentItem(), QStringLiteral("mapSearchNothing"));
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->isVisible());
    // Closed by a press above it (Esc would empty the field first).
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(window.width() / 2, 80));
    ASSERT_TRUE(waitFor([&] { return !field->isVisible(); })) << "a press outside did not close the search sheet";
    ASSERT_TRUE(open()) << "the search sheet did not open again";
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_FALSE(nothing->isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(window.width() / 2, 80));
    ASSERT_TRUE(waitFor([&] { return !field->isVisible(); }));
}

}  // namespace

class ScreenTour : public ::testing::TestWithParam<AppTheme> {};

TEST_P(ScreenTour, EveryRouteWideAndNarrow) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the tour draws on an X display: is Xvfb installed? (the GUI test main starts one)";

    const QDir home(useTemporaryHome());
    // The program's clock is held at the fixture's recording time: relative times and telemetry
    // periods read as on the day the mesh was heard.
    AppStartOptions start;
    start.clock = std::make_shared<HeldClock>(QDateTime::fromSecsSinceEpoch(1773489600 + 300));

    FakeRadio radio(fixture_mesh::nodeCount);
    fixture_mesh::shape(radio);
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    // The most recent connection: the program links to it by itself at start.
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server.address(),
                                 QStringLiteral("Фейковое радио"));

    // The map's tiles from a tile server on 127.0.0.1, cached in the temporary home.
    LocalTiles tiles(home.filePath(QStringLiteral(".cache/tiles")));

    previousHandler = qInstallMessageHandler(collectWarnings);

    // The about card shows a version; the update banner comes when the tour gives a newer release.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.10"));
    auto releases = std::make_shared<TourReleases>();
    start.releaseSource = releases;

    // The radio settings screens' context of the tour (see below), in place of the shell's; it
    // outlives the program's window.
    std::unique_ptr<ConfigContext> config;
    // The chat screens' context of the tour's pictures (see below), in place of the shell's; it
    // outlives the program's window too.
    std::unique_ptr<ChatContext> chatWithPictures;
    AppWindow app;
    ASSERT_TRUE(app.show(QSize(1280, 720), {}, start));
    QQuickWindow& window = app.window;
    QQuickItem* root = app.root();

    ProviderContainer& providers = *ShellServices::current().providers();
    ASSERT_TRUE(waitFor([&] { return providers.radioProvider().state() == RadioState::ready; }))
        << "the program did not link to the fake radio";
    const fixture_mesh::Traffic traffic = fixture_mesh::push(radio);
    ASSERT_TRUE(waitFor([&] {
        const qint64 stored = await(providers.databaseProvider().run([](SqlConnection& c) {
            return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM messages")).toLongLong();
        }));
        return stored >= traffic.messages - 12;  // reactions may fold into their targets
    })) << "the fixture's messages did not arrive";

    {
        // The fixture's traffic carries fixed times, long past: the tour shows every node whenever
        // it was heard, so that lists and the map hold the whole mesh. The node area (50 km round
        // the mesh's middle) shows on the map.
        NodeFilterState& filter = *providers.nodeProviders().filter();
        ASSERT_TRUE(waitFor([&] { return filter.loaded(); }));
        NodeFilter::Changes anyTime;
        anyTime.onlineHours.emplace(std::nullopt);
        filter.setFilter(filter.filter().copyWith(anyTime));
        AppDatabase& settings = providers.appDatabaseProvider();
        await(settings.setSetting(QStringLiteral("nodes.area.center"), QStringLiteral("56.86000, 35.90000")));
        await(settings.setSetting(QStringLiteral("nodes.area.radiusKm"), QStringLiteral("50")));
        await(settings.setSetting(QStringLiteral("nodes.area.enabled"), QStringLiteral("true")));
        ASSERT_TRUE(waitFor([&] { return providers.mapProviders().points()->count() >= 30; }))
            << "the fixture's positions did not reach the map: " << providers.mapProviders().points()->count() << " of "
            << providers.nodeProviders().nodes()->count() << " " << filter.filter().onlineHours.has_value();
    }

    ShellServices& shell = ShellServices::current();
    AppRouter& router = shell.router();
    Theme& theme = shell.theme();
    const quint32 sampleNode = radio.nodes.at(5).num();
    // A node the fixture gives no position, telemetry or traceroute.
    const quint32 plainNode = radio.nodes.at(fixture_mesh::nodeCount - 2).num();
    // The fixture's traffic is dated long ago: the node list shows nodes heard at any time.
    NodeFilterState& nodeFilter = *providers.nodeProviders().filter();
    nodeFilter.setFilter(nodeFilter.filter().copyWith({.onlineHours = std::optional<int>()}));

    // The radio settings screens keep key backups in a store in memory (empty until the tour draws
    // the security page with one) and read and write configuration files in the temporary home:
    // their pages made from now on reach the program through a context of the tour's.
    KeyBackupStore keyBackups(std::make_shared<MemorySecretStore>());
    const QString profileFile = home.filePath(QStringLiteral("profile.cfg"));
    ConfigContext::Values configValues =
        ConfigContext::containerValues(providers, std::make_shared<TourFileDialogs>(profileFile));
    configValues.keyBackups = [&keyBackups] { return &keyBackups; };
    config = std::make_unique<ConfigContext>(configValues);
    enginecontext::attach(app.engine, config.get());

    const QString screens = QStringLiteral(TARVOLT_SCREENS_DIR);
    ASSERT_TRUE(QDir().mkpath(screens));
    // The theme's pictures of an earlier tour go; the other themes' cases draw theirs meanwhile.
    for (const QString& earlier :
         QDir(screens).entryList({QStringLiteral("*.%1.png").arg(appThemeName(GetParam()))}, QDir::Files))
        ASSERT_TRUE(QFile::remove(QDir(screens).filePath(earlier))) << earlier.toStdString();

    // Every route once with its sample parameters, and the screens a route shows in more than
    // one state: the primary channel and a direct chat.
    struct Shot {
        int route;
        QString address;
        QString name;
    };
    QList<Shot> shots;
    for (int route = 0; route < routes::table().size(); ++route) {
        const RouteSpec& spec = routes::table().at(route);
        shots.append({route, sampleAddress(spec, sampleNode), fileNameOf(spec)});
    }
    QDateTime conversationMark;
    // A conversation of today in "Emergency": groups of one sender, own messages, answers to
    // messages on screen and, after the read mark, the "Новые сообщения" divider.
    {
        AppDatabase& db = providers.databaseProvider();
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime from = now.addSecs(-40 * 60);
        struct Line {
            int minute;
            int node;  // -1: own
            const char* body;
            int answers;  // index of the answered line, -1 for none
        };
        const Line lines[] = {
            {0, 2, "Всем привет, кто сегодня на связи?", -1},
            {1, 2, "Я у водонапорной башни, слышу ретранслятор хорошо", -1},
            {2, 3, "На связи, Северный район", 0},
            {3, -1, "Привет! Я дома, антенна на балконе", -1},
            {3, -1, "Сигнал слабый, но сообщения доходят", -1},
            {5, 4, "Кто-нибудь видел, почему упал узел у реки?", -1},
            {6, 2, "Питание отключали, уже вернули", 5},
            {7, 2, "Через полчаса проверю ещё раз", -1},
            {8, 2, "И заодно поменяю батарею", -1},
            {10, 3, "Отлично, спасибо!", 6},
            {11, -1, "Тогда до вечера", 9},
        };
        QList<qint64> packets;
        for (int i = 0; i < int(std::size(lines)); ++i) {
            const Line& line = lines[i];
            const bool own = line.node < 0;
            const qint64 packet = 7700000 + i;
            MessagesCompanion row = MessagesCompanion::insert(
                packet, own ? radio.ownNodeNum() : radio.nodes.at(line.node).num(), FakeRadio::broadcast,
                QString::fromUtf8(line.body), from.addSecs(line.minute * 60 + i));
            row.channel = qint64(2);
            row.channelKey = QStringLiteral("emergency");
            row.isOutgoing = own;
            row.heardOnRadio = !own;
            if (own)
                row.ackState = AckState::acked;
            else {
                row.hopStart = qint64(3);
                row.hopLimit = qint64(i % 2 ? 3 : 2);
                row.rxSnr = 6.5;
                row.rxRssi = qint64(-92);
            }
            if (line.answers >= 0) row.replyId = packets.at(line.answers);
            // One signed by its sender: the pen mark in its footer.
            if (i == 7) row.xeddsaSigned = true;
            await(db.messages().insert(row));
            packets.append(packet);
        }
        conversationMark = from.addSecs(3 * 60 + 4);
    }
    // Read up to the own "Сигнал слабый…": the divider stands above the question after it. Set
    // before every visit, since the visit itself reads the rest; through the program's settings, as
    // the visit's own mark is (the stored value alone would stand behind the mark it wrote).
    const auto markConversation = [&] {
        await(providers.appSettings().saveChannelReadMark(QStringLiteral("emergency"), readMarkText(conversationMark)));
    };

    // The direct messages came encrypted to the own key: the lock mark in their footers, and the
    // peer's key known (the closed lock before the title, the composer). `announced`: the peer
    // has since announced another key (the key-mismatch bar).
    const auto markDirect = [&](bool announced = false) {
        const qint64 from = radio.nodes.at(1).num();
        const qint64 own = radio.ownNodeNum();
        await(providers.databaseProvider().run([from, own, announced](SqlConnection& c) {
            c.exec(QStringLiteral("UPDATE messages SET pki_encrypted = 1 WHERE from_num = ? AND to_num = ?"),
                   {from, own});
            c.exec(QStringLiteral("UPDATE nodes SET public_key = ?, new_public_key = ? WHERE num = ?"),
                   {QByteArray(32, '\x5'), announced ? QVariant(QByteArray(32, '\x6')) : QVariant(), from});
            c.notifyTablesChanged({QStringLiteral("messages"), QStringLiteral("nodes")});
        }));
    };
    // The peer's key is known from the start, so that every picture shows the direct chat alike
    // (the chat list's closed lock too, drawn before the direct conversation's own picture): the
    // pictures start once the node rows the screens read hold it.
    markDirect();
    ASSERT_TRUE(waitFor([&] {
        const std::optional<Node> peer = providers.liveSources().askStoredNodes().node(radio.nodes.at(1).num());
        return peer && peer->publicKey && !peer->publicKey->isEmpty();
    })) << "the direct chat's peer key did not reach the node rows";

    const int chatRoute = routes::indexOf(QStringLiteral("/chat/:chatId"));
    shots.append({chatRoute, QStringLiteral("/chat/longfast"), QStringLiteral("chat_primary")});
    shots.append({chatRoute, QStringLiteral("/chat/dm%3A") + QString::number(radio.nodes.at(1).num()),
                  QStringLiteral("chat_direct")});
    shots.append({chatRoute, QStringLiteral("/chat/emergency"), QStringLiteral("chat_conversation")});

    struct Size {
        const char* name;
        QSize size;
    };
    const Size sizes[] = {{"wide", QSize(1280, 720)}, {"narrow", QSize(420, 860)}};
    const AppTheme themes[] = {GetParam()};
    // The theme through its setting, as the settings screen stores it; true once the window has
    // finished changing to it.
    const auto useTheme = [&](AppTheme choice) {
        await(providers.appDatabaseProvider().setSetting(QStringLiteral("app.theme"), appThemeName(choice)));
        return waitFor([&] { return theme.appTheme() == choice; }) && waitFor([&] {
                   return root->property("animatedBackground").value<QColor>().rgb() == theme.background().rgb();
               });
    };

    int pictures = 0;
    int badges = 0;
    for (AppTheme choice : themes) {
        ASSERT_TRUE(useTheme(choice)) << "the theme change did not finish";

        for (const Size& size : sizes) {
            window.resize(size.size);
            ASSERT_TRUE(
                waitFor([&] { return root->width() == size.size.width() && root->height() == size.size.height(); }));
            for (const Shot& shot : shots) {
                const RouteSpec& spec = routes::table().at(shot.route);
                const QString& address = shot.address;
                // TOUR_ROUTES=/map,/chat draws only those routes (while working on a screen).
                const QString only = qEnvironmentVariable("TOUR_ROUTES");
                if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(spec.pattern)) continue;
                if (shot.name == QLatin1String("chat_conversation")) markConversation();
                if (shot.name == QLatin1String("chat_direct")) markDirect();
                ASSERT_TRUE(router.go(address)) << address.toStdString();
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); })) << address.toStdString();
                QQuickItem* page = currentPage(root);
                ASSERT_NE(page, nullptr) << "no page for " << address.toStdString();
                // A radio settings page is drawn with its stored section read, when the radio
                // reported it (else it stays waiting, and is drawn so).
                if (QObject* section = page->findChild<QObject*>(QStringLiteral("sectionController"))) {
                    if (waitWithin(
                            [&] { return section->property("state").toInt() != ConfigSectionController::Waiting; },
                            std::chrono::milliseconds(5000)))
                        ASSERT_TRUE(waitForFrames(window));
                }
                // The report screen is drawn with its report collected.
                if (QObject* report = page->findChild<QObject*>(QStringLiteral("reportModel"))) {
                    ASSERT_TRUE(waitFor([&] { return report->property("preview").toBool(); })) << "no report collected";
                    ASSERT_TRUE(waitForFrames(window));
                }
                if (auto* map = page->findChild<MeshMapView*>()) {
                    // The first fit happens after a frame; then every place of the view has its tile.
                    // The fixed position picker starts at zoom 9 when the own node has no position.
                    const bool fits = spec.screen != QLatin1String("FixedPositionPicker");
                    ASSERT_TRUE(waitFor([&] {
                        const auto drawn = map->drawnTiles();
                        if (drawn.isEmpty() || (fits && map->zoom() == 9.0)) return false;
                        for (const auto& tile : drawn)
                            if (tile.imageOf.z != tile.id.z) return false;
                        // A place whose tile has not come yet is left out of the drawn ones:
                        // every point of the view lies in a drawn tile.
                        for (double y = 0.5; y < map->height(); y += 16)
                            for (double x = 0.5; x < map->width(); x += 16) {
                                const bool covered = std::any_of(drawn.cbegin(), drawn.cend(), [&](const auto& tile) {
                                    return tile.rect.contains(QPointF(x, y));
                                });
                                if (!covered) return false;
                            }
                        return true;
                    })) << address.toStdString()
                        << ": the map's tiles did not load (zoom " << map->zoom() << ", " << map->drawnTiles().size()
                        << " places)";
                    ASSERT_TRUE(waitForFrames(window));
                }
                // Every app bar ends with the link badge: the linked radio's short name, green (as
                // dark a green as the light theme needs to read it).
                if (QQuickItem* name = findItem(page, QStringLiteral("radioBadgeName"))) {
                    EXPECT_EQ(name->property("text").toString(), "FAKE") << address.toStdString();
                    EXPECT_EQ(name->property("color").value<QColor>().name(),
                              kit::readableOn(QColor("#34c759"), theme.surfaceContainer(), kit::textContrast).name())
                        << address.toStdString();
                    // Its touch area: corners of 8 pixels, not the icon buttons' circle.
                    QQuickItem* shape = name->parentItem()->property("background").value<QQuickItem*>();
                    ASSERT_NE(shape, nullptr);
                    EXPECT_EQ(shape->childItems().value(0)->property("radius").toDouble(), 8) << address.toStdString();
                    ++badges;
                }
                if (spec.page.isEmpty()) {
                    EXPECT_EQ(page->property("title").toString(), spec.title) << address.toStdString();
                }
                if (const auto location = routes::parse(address);
                    location && location->params.contains(QStringLiteral("chatId"))) {
                    // A conversation is drawn once its messages are read.
                    ChatFeedModel* feed =
                        providers.chatProviders().feed(location->params.value(QStringLiteral("chatId")).toString());
                    ASSERT_TRUE(waitFor([&] { return feed->ready(); })) << address.toStdString();
                    // ... and once entering has placed the list at its first unread message.
                    ASSERT_TRUE(waitFor([&] {
                        const auto views = currentPage(root)->findChildren<QQuickItem*>(QStringLiteral("chatFeed"));
                        for (QQuickItem* view : views)
                            if (view->isVisible() && view->property("entered").toBool()) return true;
                        return false;
                    })) << address.toStdString();
                    ASSERT_TRUE(waitForFrames(window));
                }
                // Wide, the conversation fits whole: opened at its first unread message, it
                // stands at its newest end, the list's bottom margin under the newest message.
                if (shot.name == QLatin1String("chat_conversation") && size.size.width() >= 840) {
                    QQuickItem* list = nullptr;
                    for (QQuickItem* item : currentPage(root)->findChildren<QQuickItem*>(QStringLiteral("messageList")))
                        if (item->isVisible()) list = item;
                    ASSERT_NE(list, nullptr);
                    ASSERT_GT(list->property("dividerRow").toInt(), 0);
                    EXPECT_NEAR(list->property("contentY").toDouble(), list->property("bottomY").toDouble(), 0.5)
                        << "the newest message is not at the list's newest end";
                }
                // Every open chat: a chat that fits whole stands at its newest end, and with the newest
                // message wholly on screen nothing of it stays unread.
                if (const auto location = routes::parse(address);
                    location && location->params.contains(QStringLiteral("chatId"))) {
                    const QString chatId = location->params.value(QStringLiteral("chatId")).toString();
                    QQuickItem* list = nullptr;
                    for (QQuickItem* item : currentPage(root)->findChildren<QQuickItem*>(QStringLiteral("messageList")))
                        if (item->isVisible()) list = item;
                    ASSERT_NE(list, nullptr) << address.toStdString();
                    const auto at = [&](const char* name) { return list->property(name).toDouble(); };
                    if (at("topY") >= at("bottomY") - 0.5)
                        EXPECT_TRUE(waitFor([&] { return std::abs(at("contentY") - at("bottomY")) < 0.5; }))
                            << address.toStdString() << ": the newest message is not at the list's newest end ("
                            << at("contentY") << " against " << at("bottomY") << ")";
                    if (at("newestOffset") < 0.5)
                        EXPECT_TRUE(waitFor([&] { return providers.chatProviders().unreadCount(chatId) == 0; }))
                            << address.toStdString() << ": the newest message on screen, and "
                            << providers.chatProviders().unreadCount(chatId) << " stay unread";
                }

                // A node page, alone or beside the list, is drawn once its row has been read (not
                // its loading state, which has a picture of its own).
                QQuickItem* nodePage = spec.screen == QLatin1String("NodeDetailPage")
                                           ? page
                                           : page->findChild<QQuickItem*>(QStringLiteral("nodeDetailPage"));
                if (nodePage) {
                    ASSERT_TRUE(waitFor([&] {
                        const QObject* facts = nodePage->property("facts").value<QObject*>();
                        return facts && !facts->property("loading").toBool();
                    })) << address.toStdString()
                        << " stays loading";
                    ASSERT_TRUE(waitForFrames(window));
                }

                // The telemetry page over the whole history, where the fixture's samples lie.
                if (spec.screen == QLatin1String("TelemetryPage")) {
                    page->setProperty("period", 3);
                    QCoreApplication::processEvents();
                }

                const QImage image = window.grabWindow();
                ASSERT_FALSE(image.isNull()) << address.toStdString();
                EXPECT_FALSE(singleColour(image)) << address.toStdString() << " drew nothing";
                if (spec.screen == QLatin1String("MapPage") && choice == AppTheme::light && size.size.width() > 1000) {
                    checkMapPixels(page, image);
                    checkMapSearchStartsEmpty(window, page);
                    checkMapHighlight(window, page,
                                      QDir(screens).filePath(
                                          QStringLiteral("%1.highlight.%2.%3.png")
                                              .arg(shot.name, QString::fromLatin1(size.name), appThemeName(choice))));
                }
                const QString file =
                    QDir(screens).filePath(QStringLiteral("%1.%2.%3.png")
                                               .arg(shot.name, QString::fromLatin1(size.name), appThemeName(choice)));
                EXPECT_TRUE(image.save(file)) << file.toStdString();
                ++pictures;
                // The journal with a selection across lines, from within one line to within
                // another, as a user makes one to copy it.
                if (QObject* lines = page->findChild<QObject*>(QStringLiteral("journalSelection"))) {
                    const int count =
                        page->findChild<QObject*>(QStringLiteral("journalModel"))->property("count").toInt();
                    ASSERT_GT(count, 4) << "the journal is empty";
                    ASSERT_TRUE(QMetaObject::invokeMethod(lines, "press", Q_ARG(int, count - 4), Q_ARG(int, 12),
                                                          Q_ARG(bool, false)));
                    ASSERT_TRUE(QMetaObject::invokeMethod(lines, "dragTo", Q_ARG(int, count - 2), Q_ARG(int, 15)));
                    ASSERT_TRUE(lines->property("hasSelection").toBool());
                    ASSERT_TRUE(waitForFrames(window));
                    const QString selection = QDir(screens).filePath(
                        QStringLiteral("%1.selection.%2.%3.png")
                            .arg(shot.name, QString::fromLatin1(size.name), appThemeName(choice)));
                    EXPECT_TRUE(window.grabWindow().save(selection)) << selection.toStdString();
                    QMetaObject::invokeMethod(lines, "clear");
                }
                // The report screen's form below its preview.
                if (QObject* form = page->findChild<QObject*>(QStringLiteral("reportForm"))) {
                    auto* flick = qobject_cast<QQuickItem*>(form);
                    flick->setProperty("contentY",
                                       std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
                    ASSERT_TRUE(waitForFrames(window));
                    const QString bottom = QDir(screens).filePath(
                        QStringLiteral("%1.bottom.%2.%3.png")
                            .arg(fileNameOf(spec), QString::fromLatin1(size.name), appThemeName(choice)));
                    EXPECT_TRUE(window.grabWindow().save(bottom)) << bottom.toStdString();
                }
                // The questions of the backup and administration pages.
                for (const char* name :
                     {"exportQuestion", "rebootQuestion", "shutdownQuestion", "nodeDbQuestion", "factoryQuestion"}) {
                    QObject* dialog = page->findChild<QObject*>(QString::fromLatin1(name));
                    if (!dialog) continue;
                    QMetaObject::invokeMethod(dialog, "open");
                    ASSERT_TRUE(waitFor([&] { return dialog->property("opened").toBool(); })) << name;
                    const QString file =
                        QDir(screens).filePath(QStringLiteral("%1.%2.%3.%4.png")
                                                   .arg(fileNameOf(spec), QString::fromLatin1(name),
                                                        QString::fromLatin1(size.name), appThemeName(choice)));
                    EXPECT_TRUE(window.grabWindow().save(file)) << file.toStdString();
                    QMetaObject::invokeMethod(dialog, "close");
                    ASSERT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); })) << name;
                }
            }

            // The node list's sheets and a node without position, telemetry and traceroutes.
            const auto shoot = [&](const QString& name) {
                clearToasts(root);
                const QImage image = window.grabWindow();
                const QString file = QDir(screens).filePath(
                    QStringLiteral("%1.%2.%3.png").arg(name, QString::fromLatin1(size.name), appThemeName(choice)));
                EXPECT_TRUE(image.save(file)) << file.toStdString();
            };
            // The settings tree under the update banner of a newer release, its notes sheet, and the
            // hardware identifiers of the linked node.
            if (const QString only = qEnvironmentVariable("TOUR_ROUTES");
                only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("/settings"))) {
                ASSERT_TRUE(router.go(QStringLiteral("/settings")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QQuickItem* settingsPage = currentPage(root);
                ASSERT_NE(settingsPage, nullptr);
                QObject* banner = settingsPage->findChild<QObject*>(QStringLiteral("updateBanner"));
                ASSERT_NE(banner, nullptr);
                EXPECT_FALSE(banner->property("shown").toBool());
                releases->latest = AppRelease{
                    QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://example.org/releases/0.2.0")),
                    QStringLiteral("Карта быстрее на больших сетях.\n\n## Чат\n- Ответы на реакции\n- Поиск по "
                                   "каналу\n\n## Исправлено\n- Переподключение по Bluetooth")};
                // The check at start finds it (the tour's settings have it off until now).
                await(providers.appDatabaseProvider().setSetting(QStringLiteral("update.autoCheck"),
                                                                 QStringLiteral("true")));
                providers.updateBadgeProvider().recheck();
                ASSERT_TRUE(waitFor([&] { return banner->property("shown").toBool(); })) << "no banner";
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("settings_update"));
                QObject* notes = settingsPage->findChild<QObject*>(QStringLiteral("releaseNotes"));
                ASSERT_NE(notes, nullptr);
                QMetaObject::invokeMethod(notes, "open");
                ASSERT_TRUE(waitFor([&] { return notes->property("opened").toBool(); }));
                shoot(QStringLiteral("settings_release_notes"));
                QMetaObject::invokeMethod(notes, "close");
                ASSERT_TRUE(waitFor([&] { return !notes->property("visible").toBool(); }));
                releases->latest.reset();
                providers.updateBadgeProvider().recheck();
                ASSERT_TRUE(waitFor([&] { return !banner->property("shown").toBool(); }));

                QObject* ids = settingsPage->findChild<QObject*>(QStringLiteral("hardwareIdsDialog"));
                ASSERT_NE(ids, nullptr);
                QMetaObject::invokeMethod(ids, "open");
                ASSERT_TRUE(waitFor([&] {
                    QObject* model = ids->findChild<QObject*>(QStringLiteral("hardwareIdsModel"));
                    return ids->property("opened").toBool() && model && model->property("known").toBool();
                }));
                shoot(QStringLiteral("settings_hardware_ids"));
                QMetaObject::invokeMethod(ids, "close");
                ASSERT_TRUE(waitFor([&] { return !ids->property("visible").toBool(); }));
            }
            for (const char* sheet : {"openFilterSheet", "openLayoutSheet"}) {
                ASSERT_TRUE(router.go(QStringLiteral("/nodes")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QQuickItem* nodesPage = currentPage(root);
                ASSERT_NE(nodesPage, nullptr);
                QMetaObject::invokeMethod(nodesPage, sheet);
                ASSERT_TRUE(waitFor([&] { return nodesPage->property("sheetOpen").toBool(); })) << sheet;
                shoot(QStringLiteral("nodes_") + QString::fromLatin1(sheet).mid(4));
                QMetaObject::invokeMethod(nodesPage, "closeSheets");
                ASSERT_TRUE(waitFor([&] { return !nodesPage->property("sheetVisible").toBool(); }));
            }
            // Drawn once its row has been read (the loading state has a picture of its own).
            ASSERT_TRUE(router.go(QStringLiteral("/node/") + QString::number(plainNode)));
            ASSERT_TRUE(waitFor([&] {
                QQuickItem* page = pageSettled(root) ? currentPage(root) : nullptr;
                const QObject* facts = page ? page->property("facts").value<QObject*>() : nullptr;
                return facts && !facts->property("loading").toBool() && facts->property("exists").toBool();
            })) << "the plain node's page stays loading";
            ASSERT_TRUE(waitForFrames(window));
            shoot(QStringLiteral("node_plain"));

            // The settings screens' other states: the security page over a key backup with the
            // choice its delete tile offers, the review of a configuration file and the question
            // before a channel link is imported.
            const auto touring = [](const char* pattern) {
                const QString only = qEnvironmentVariable("TOUR_ROUTES");
                return only.isEmpty() || only.split(QLatin1Char(',')).contains(QString::fromLatin1(pattern));
            };
            const auto openPopup = [&](QObject* popup, const QString& name) {
                ASSERT_NE(popup, nullptr) << name.toStdString();
                ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); })) << name.toStdString();
                shoot(name);
                QMetaObject::invokeMethod(popup, "close");
                ASSERT_TRUE(waitFor([&] { return !popup->property("visible").toBool(); })) << name.toStdString();
            };
            if (touring("/settings/security")) {
                if (await(keyBackups.all()).isEmpty()) {
                    ASSERT_TRUE(await(keyBackups.save(radio.ownNodeNum(), SecurityKey::encode(QByteArray(32, '\x2a')),
                                                      QStringLiteral("Фейковое радио"))));
                }
                ASSERT_TRUE(router.go(QStringLiteral("/settings/security")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QObject* keys = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    keys = currentPage(root)->findChild<QObject*>(QStringLiteral("securityKeys"));
                    return keys && keys->property("canDelete").toBool();
                }));
                QQuickItem* card = findItem(currentPage(root), QStringLiteral("deleteKeyBackup"));
                ASSERT_NE(card, nullptr);
                bringIntoView(card);
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("settings_security.withBackup"));
                QMetaObject::invokeMethod(keys, "deleteBackup");
                openPopup(currentPage(root)->findChild<QObject*>(QStringLiteral("backupPicker")),
                          QStringLiteral("settings_security.backupPicker"));
            }
            if (touring("/settings/backup")) {
                ASSERT_TRUE(router.go(QStringLiteral("/settings/backup")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QObject* backup = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    backup = currentPage(root)->findChild<QObject*>(QStringLiteral("backupController"));
                    return backup && backup->property("canExport").toBool();
                }));
                if (!QFile::exists(profileFile)) {
                    QMetaObject::invokeMethod(backup, "exportProfile");
                    ASSERT_TRUE(waitFor([&] {
                        return QFile::exists(profileFile) && !backup->property("busy").toBool();
                    })) << "the configuration was not written to a file";
                }
                QMetaObject::invokeMethod(backup, "importProfile");
                openPopup(currentPage(root)->findChild<QObject*>(QStringLiteral("reviewDialog")),
                          QStringLiteral("settings_backup.reviewDialog"));
            }
            if (touring("/settings/channels/import")) {
                durazodaze::ChannelSet set;
                durazodaze::ChannelSettings* channel = set.add_settings();
                channel->set_name("Север");
                channel->set_psk(std::string(32, '\x5a'));
                ASSERT_TRUE(router.go(QStringLiteral("/settings/channels/import")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QObject* importer = currentPage(root)->findChild<QObject*>(QStringLiteral("importController"));
                ASSERT_NE(importer, nullptr);
                importer->setProperty("text", ChannelLink::encode(set, true));
                ASSERT_TRUE(waitFor([&] { return importer->property("canSave").toBool(); }))
                    << importer->property("error").toString().toStdString();
                QMetaObject::invokeMethod(importer, "requestImport");
                openPopup(currentPage(root)->findChild<QObject*>(QStringLiteral("importConfirm")),
                          QStringLiteral("settings_channels_import.importConfirm"));
            }
            // A node page while its row is being read (the database busy with other work) and
            // when reading it fails (the node table gone for a moment).
            if (const QString only = qEnvironmentVariable("TOUR_ROUTES");
                only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("/node/:nodeNum"))) {
                const auto shownIn = [&](const char* name) {
                    QQuickItem* item = findItem(currentPage(root), QString::fromLatin1(name));
                    return item && item->isVisible();
                };
                std::promise<void> release;
                QFuture<void> busy = providers.databaseProvider().run(
                    [held = release.get_future().share()](SqlConnection&) { held.wait(); });
                ASSERT_TRUE(router.go(QStringLiteral("/node/") + QString::number(sampleNode)));
                const bool loading = waitFor([&] { return pageSettled(root) && shownIn("nodeLoading"); });
                if (loading) shoot(QStringLiteral("node_loading"));
                release.set_value();
                await(busy);
                ASSERT_TRUE(loading) << "the node page showed no loading state";
                ASSERT_TRUE(waitFor([&] { return !shownIn("nodeLoading") && !shownIn("nodeMissing"); }));

                const auto renameNodes = [&](const QString& from, const QString& to) {
                    await(providers.databaseProvider().run([from, to](SqlConnection& c) {
                        c.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(from, to));
                        c.notifyTablesChanged({QStringLiteral("nodes")});
                    }));
                };
                renameNodes(QStringLiteral("nodes"), QStringLiteral("nodes_away"));
                ASSERT_TRUE(router.go(QStringLiteral("/node/") + QString::number(plainNode)));
                const bool failed = waitFor([&] { return pageSettled(root) && shownIn("nodeFailed"); });
                if (failed) shoot(QStringLiteral("node_failed"));
                renameNodes(QStringLiteral("nodes_away"), QStringLiteral("nodes"));
                ASSERT_TRUE(failed) << "the node page showed no failure";
                ASSERT_TRUE(waitFor([&] { return !shownIn("nodeFailed"); }));
            }

            // The message menu over the primary channel, the emoji picker it opens and a search there.
            if (const QString only = qEnvironmentVariable("TOUR_ROUTES");
                only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("/chat/:chatId"))) {
                // The pointer off the window, where an earlier pass's clicks left it: the picker's
                // cells would open their tooltips under it while the pictures are taken.
                QTest::mouseMove(&window, QPoint(-1, -1));
                ASSERT_TRUE(router.go(QStringLiteral("/chat/longfast")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QQuickItem* list = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    for (QQuickItem* view : currentPage(root)->findChildren<QQuickItem*>(QStringLiteral("messageList")))
                        if (view->isVisible() && view->property("count").toInt() > 0) list = view;
                    return list != nullptr;
                }));
                ChatFeedModel* feed = providers.chatProviders().feed(QStringLiteral("longfast"));
                const auto opened = [&](const char* name) -> QObject* {
                    for (QObject* popup : list->findChildren<QObject*>(QString::fromLatin1(name)))
                        if (popup->property("opened").toBool()) return popup;
                    return nullptr;
                };
                QMetaObject::invokeMethod(list, "openMenu",
                                          Q_ARG(QVariant, QVariant(double(feed->rows().first().packetId))));
                QObject* menu = nullptr;
                ASSERT_TRUE(waitFor([&] { return (menu = opened("messageMenu")) != nullptr; }));
                shoot(QStringLiteral("chat_menu"));
                QMetaObject::invokeMethod(menu, "pickMore", Q_ARG(QVariant, 0));
                QObject* picker = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    return (picker = opened("emojiPicker")) != nullptr && !menu->property("visible").toBool();
                }));
                shoot(QStringLiteral("chat_emoji_picker"));
                QMetaObject::invokeMethod(picker, "openSearch");
                for (QQuickItem* field : picker->findChildren<QQuickItem*>(QStringLiteral("emojiSearchField")))
                    field->setProperty("text", QStringLiteral("кот"));
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("chat_emoji_search"));
                // The skin tones of the thumbs-up, as a long press offers them.
                for (QQuickItem* field : picker->findChildren<QQuickItem*>(QStringLiteral("emojiSearchField")))
                    field->setProperty("text", QStringLiteral("большой палец вверх"));
                auto* grid = picker->findChild<QQuickItem*>(QStringLiteral("emojiGrid"));
                ASSERT_NE(grid, nullptr);
                QQuickItem* cell = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, 0));
                    return cell && cell->property("emoji").toString() == QStringLiteral("👍");
                }));
                QObject* tones = picker->findChild<QObject*>(QStringLiteral("emojiTones"));
                ASSERT_NE(tones, nullptr);
                QMetaObject::invokeMethod(tones, "offer", Q_ARG(QVariant, QVariant::fromValue(cell)));
                ASSERT_TRUE(waitFor([&] { return tones->property("opened").toBool(); }));
                shoot(QStringLiteral("chat_emoji_tones"));
                QMetaObject::invokeMethod(picker, "close");
                ASSERT_TRUE(waitFor([&] { return !picker->property("visible").toBool(); }));
            }

            // The direct chat whose peer announced another key, and the word filter's menu with the
            // number of messages it hides ("связи" is in two of "Emergency").
            if (const QString only = qEnvironmentVariable("TOUR_ROUTES");
                only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("/chat/:chatId"))) {
                markDirect(true);
                ASSERT_TRUE(router.go(QStringLiteral("/chat/dm%3A") + QString::number(radio.nodes.at(1).num())));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                ASSERT_TRUE(waitFor([&] {
                    return !shown(currentPage(root), QStringLiteral("keyMismatchBar")).isEmpty() &&
                           !shown(currentPage(root), QStringLiteral("messageList")).isEmpty();
                }));
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("chat_key_mismatch"));
                markDirect(false);

                AppDatabase& settings = providers.appDatabaseProvider();
                await(settings.setSetting(QStringLiteral("messages.filter.words"), QStringLiteral("[\"связи\"]")));
                await(settings.setSetting(QStringLiteral("messages.filter.on"), QStringLiteral("true")));
                markConversation();
                ASSERT_TRUE(router.go(QStringLiteral("/chat/emergency")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QQuickItem* badge = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    badge = shown(currentPage(root), QStringLiteral("filterBadgeText")).value(0);
                    return badge && badge->property("text").toString() == QStringLiteral("2");
                }));
                QObject* filterMenu = nullptr;
                for (QObject* menu : currentPage(root)->findChildren<QObject*>(QStringLiteral("filterMenu")))
                    if (menu->parent() && qobject_cast<QQuickItem*>(menu->parent()) &&
                        qobject_cast<QQuickItem*>(menu->parent())->isVisible())
                        filterMenu = menu;
                ASSERT_NE(filterMenu, nullptr);
                QMetaObject::invokeMethod(filterMenu, "open");
                ASSERT_TRUE(waitFor([&] { return filterMenu->property("opened").toBool(); }));
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("chat_filter_menu"));
                QMetaObject::invokeMethod(filterMenu, "close");
                ASSERT_TRUE(waitFor([&] { return !filterMenu->property("visible").toBool(); }));
                await(settings.setSetting(QStringLiteral("messages.filter.on"), QStringLiteral("false")));
            }
        }
    }
    // A conversation with pictures and reactions (the pictures from a server on 127.0.0.1, one of
    // them gone), the reactions sheet and the picture viewer.
    if (const QString only = qEnvironmentVariable("TOUR_ROUTES");
        only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("/chat/:chatId"))) {
        FakePictureServer pictureServer;
        pictureServer.put(QStringLiteral("/tower.png"), FakePictureServer::png(QSize(1600, 1200)));
        pictureServer.put(
            QStringLiteral("/field.png"),
            FakePictureServer::png(QSize(1200, 1600), QColor(0x4c, 0xaf, 0x50), QColor(0x1e, 0x5a, 0x8c)));
        // The chat screens made from now on preview the picture links of these hosts.
        QObject* shellChat = enginecontext::find(&app.engine, ChatContext::staticMetaObject);
        chatWithPictures = std::make_unique<ChatContext>(
            providers,
            ChatContext::Setup{.imageLinks = ImageLinks(QStringLiteral("img.test"), QStringLiteral("pics.test"))});
        enginecontext::attach(app.engine, chatWithPictures.get());
        PictureCache::shared().setResolver([&](const QUrl& address) { return pictureServer.address(address.path()); });

        const quint32 channel = 1;
        const quint32 base = 1773510000u;
        const auto say = [&](int node, const QString& text, quint32 at, qint64 replyTo = 0, bool emoji = false) {
            durazodaze::FromRadio frame;
            durazodaze::MeshPacket* packet = frame.mutable_packet();
            packet->set_from(radio.nodes.at(node).num());
            packet->set_to(FakeRadio::broadcast);
            packet->set_channel(channel);
            packet->set_id(radio.nextPacketId());
            packet->set_rx_time(at);
            packet->set_rx_snr(6.5f);
            packet->set_rx_rssi(-92);
            packet->set_hop_limit(3);
            packet->set_hop_start(3);
            packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
            packet->mutable_decoded()->set_payload(text.toStdString());
            if (replyTo) packet->mutable_decoded()->set_reply_id(quint32(replyTo));
            if (emoji) packet->mutable_decoded()->set_emoji(1);
            radio.sendFrame(frame);
            return qint64(packet->id());
        };
        const qint64 photos = say(
            4, QStringLiteral("Фото с водокачки после грозы: https://pics.test/tower.png https://pics.test/field.png"),
            base);
        say(7, QStringLiteral("А эта уже не открывается https://pics.test/gone.png"), base + 60);
        const qint64 thanks = say(9, QStringLiteral("Красота! Спасибо всем, кто чинил"), base + 120);
        for (int node : {5, 8, 10}) say(node, QStringLiteral("👍"), base + 130 + quint32(node), photos, true);
        say(11, QStringLiteral("🔥"), base + 150, photos, true);
        // An emoji reply without the reaction flag is a reaction all the same.
        say(12, QStringLiteral("👍"), base + 160, photos);
        // Frames are taken in order: the last one stored, all are.
        const qint64 last = say(4, QStringLiteral("❤️"), base + 170, thanks, true);
        ASSERT_TRUE(waitFor([&] {
            const qint64 stored = await(providers.databaseProvider().run([last](SqlConnection& c) {
                return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM messages WHERE packet_id = %1").arg(last))
                    .toLongLong();
            }));
            return stored > 0;
        })) << "the conversation's messages did not arrive";

        const QString address = QStringLiteral("/chat/%D0%BC%D0%B0%D1%8F%D0%BA");
        for (AppTheme choice : themes) {
            ASSERT_TRUE(useTheme(choice)) << "the theme change did not finish";
            for (const Size& size : sizes) {
                window.resize(size.size);
                ASSERT_TRUE(waitFor(
                    [&] { return root->width() == size.size.width() && root->height() == size.size.height(); }));
                const auto shoot = [&](const QString& name) {
                    const QString file = QDir(screens).filePath(
                        QStringLiteral("%1.%2.%3.png").arg(name, QString::fromLatin1(size.name), appThemeName(choice)));
                    EXPECT_TRUE(window.grabWindow().save(file)) << file.toStdString();
                };
                ASSERT_TRUE(router.go(address));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QQuickItem* page = currentPage(root);
                ASSERT_NE(page, nullptr);
                QQuickItem* list = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    for (QQuickItem* view : page->findChildren<QQuickItem*>(QStringLiteral("chatFeed")))
                        if (view->isVisible() && view->property("entered").toBool())
                            list = findItem(view, QStringLiteral("messageList"));
                    // Placed by the list itself first (where the chat was left in the pass before),
                    // or that placing would come after the one below.
                    return list != nullptr && list->property("reporting").toBool();
                }));
                // The newest messages in view, every thumbnail loaded or failed.
                QMetaObject::invokeMethod(list, "positionViewAtBeginning");
                ASSERT_TRUE(waitFor(
                    [&] {
                        int settled = 0, failed = 0;
                        for (QQuickItem* thumb : findAll(list, QStringLiteral("messageThumb"))) {
                            if (!thumb->property("settled").toBool()) return false;
                            ++settled;
                            failed += thumb->property("failed").toBool();
                        }
                        return settled >= 3 && failed >= 1;
                    },
                    30))
                    << "the thumbnails did not load: " << [&] {
                           QStringList states;
                           for (QQuickItem* thumb : findAll(list, QStringLiteral("messageThumb")))
                               states.append(thumb->property("modelData").toString() + QLatin1Char('=') +
                                             thumb->property("settled").toString() + QLatin1Char('/') +
                                             thumb->property("failed").toString());
                           return states.join(QLatin1Char(' ')).toStdString();
                       }();
                int chips = 0;
                for (QQuickItem* chip : findAll(list, QStringLiteral("reactionChip"))) chips += chip->isVisible();
                EXPECT_GE(chips, 3);
                // In the bubble with pictures and reactions, the thumbnails stand 4 px below the
                // text, the chips 4 px below the thumbnails, the footer's line 4 px below the chips.
                {
                    QQuickItem* text = nullptr;
                    for (QQuickItem* item : findAll(list, QStringLiteral("bubbleText")))
                        if (item->isVisible() &&
                            item->property("source").toString().startsWith(QStringLiteral("Фото с водокачки")))
                            text = item;
                    ASSERT_NE(text, nullptr);
                    QQuickItem* bubble = text;
                    while (bubble && bubble->objectName() != QLatin1String("bubble")) bubble = bubble->parentItem();
                    ASSERT_NE(bubble, nullptr);
                    const auto sceneBox = [](QQuickItem* item) {
                        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                    };
                    const auto span = [&](const QString& name) {
                        QRectF all;
                        for (QQuickItem* item : findAll(bubble, name))
                            if (item->isVisible()) all = all.isNull() ? sceneBox(item) : all.united(sceneBox(item));
                        return all;
                    };
                    const QRectF thumbs = span(QStringLiteral("messageThumb"));
                    const QRectF reactions = span(QStringLiteral("reactionChip"));
                    QQuickItem* footer = findItem(bubble, QStringLiteral("bubbleFooter"));
                    ASSERT_FALSE(thumbs.isNull());
                    ASSERT_FALSE(reactions.isNull());
                    ASSERT_NE(footer, nullptr);
                    EXPECT_EQ(thumbs.top() - sceneBox(text).bottom(), 4) << "between the text and the thumbnails";
                    EXPECT_EQ(reactions.top() - thumbs.bottom(), 4) << "between the thumbnails and the chips";
                    EXPECT_EQ(sceneBox(footer).top() + footer->property("topPadding").toDouble() - reactions.bottom(),
                              4)
                        << "between the chips and the footer's line";
                }
                // The picture that is gone: its text alone, in the small label size.
                int gone = 0;
                for (QQuickItem* thumb : findAll(list, QStringLiteral("messageThumb"))) {
                    if (!thumb->property("failed").toBool()) continue;
                    ++gone;
                    auto* text = thumb->findChild<QQuickItem*>(QStringLiteral("thumbUnavailable"));
                    ASSERT_NE(text, nullptr);
                    EXPECT_TRUE(text->isVisible());
                    EXPECT_EQ(text->property("text").toString(),
                              QStringLiteral("Картинка недоступна\n(удалена или истёк срок)"));
                    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 11);
                }
                EXPECT_GE(gone, 1);
                // The open chat read to its newest message (its mark is stored a moment after the
                // list shows it), so that the picture shows the badges as they stay.
                ASSERT_TRUE(waitFor([&] { return providers.chatProviders().unreadCount(QStringLiteral("маяк")) == 0; }))
                    << "the open chat stayed unread: " << providers.chatProviders().unreadCount(QStringLiteral("маяк"));
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("chat_media"));

                // A click on the fire chip opens the sheet on its tab (after "Все" and the thumbs-up).
                QQuickItem* fire = nullptr;
                for (QQuickItem* chip : findAll(list, QStringLiteral("reactionChip")))
                    if (chip->property("modelData").toMap().value(QStringLiteral("emoji")).toString() ==
                        QStringLiteral("🔥"))
                        fire = chip;
                ASSERT_NE(fire, nullptr);
                QTest::mouseClick(&window, Qt::LeftButton, {},
                                  fire->mapToScene(QPointF(fire->width() / 2, fire->height() / 2)).toPoint());
                QObject* sheet = list->findChild<QObject*>(QStringLiteral("reactionsSheet"));
                ASSERT_NE(sheet, nullptr);
                ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
                EXPECT_EQ(sheet->property("currentTab").toInt(), 2);
                // Its pages' box as tall as the largest tab ("Все") needs, not only the one row of
                // the tab it opened on; the sheet keeps that height on another tab.
                const double opened = sheet->property("height").toDouble();
                EXPECT_GT(opened, 28 + 48 + 1 + (72 + 16) + 12 + 1) << "only as tall as the tab it opened on";
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("chat_reactions"));
                QObject* tabs = sheet->property("tabsModel").value<QObject*>();
                ASSERT_NE(tabs, nullptr);
                tabs->setProperty("currentTab", 0);
                ASSERT_TRUE(waitFor([&] { return sheet->property("currentTab").toInt() == 0; }));
                EXPECT_DOUBLE_EQ(sheet->property("height").toDouble(), opened)
                    << "the sheet changed its height with the tab";
                QMetaObject::invokeMethod(sheet, "close");
                ASSERT_TRUE(waitFor([&] { return !sheet->property("visible").toBool(); }));

                // A click on a loaded thumbnail opens the viewer on its picture.
                QQuickItem* shown = nullptr;
                for (QQuickItem* thumb : findAll(list, QStringLiteral("messageThumb")))
                    if (!thumb->property("failed").toBool() && thumb->mapToScene(QPointF(0, thumb->height())).y() > 120)
                        shown = thumb;
                ASSERT_NE(shown, nullptr);
                QTest::mouseClick(&window, Qt::LeftButton, {},
                                  shown->mapToScene(QPointF(shown->width() / 2, shown->height() - 20)).toPoint());
                QObject* viewer = list->findChild<QObject*>(QStringLiteral("imageViewer"));
                ASSERT_NE(viewer, nullptr);
                EXPECT_EQ(viewer->property("address").toString(), shown->property("modelData").toString());
                ASSERT_TRUE(waitFor([&] {
                    auto* picture = viewer->findChild<QQuickItem*>(QStringLiteral("viewerPicture"));
                    return viewer->property("opened").toBool() && picture && picture->property("status").toInt() == 1;
                }));
                ASSERT_TRUE(waitForFrames(window));
                shoot(QStringLiteral("chat_viewer"));
                if (size.size.width() > 1000) {
                    // The bar is transparent: between its buttons the top of the picture (its
                    // upper left part one flat colour) shows as it does below the bar.
                    auto* picture = viewer->findChild<QQuickItem*>(QStringLiteral("viewerPicture"));
                    const double left = (picture->width() - picture->property("paintedWidth").toDouble()) / 2;
                    const double top = (picture->height() - picture->property("paintedHeight").toDouble()) / 2;
                    ASSERT_LE(top, 0) << "the picture does not reach the bar";
                    const QImage drawn = window.grabWindow();
                    const qreal ratio = drawn.devicePixelRatio();
                    const QPointF below = picture->mapToScene(QPointF(left + 60, 90));
                    const QColor plain = drawn.pixelColor((below * ratio).toPoint());
                    for (const int y : {4, 28, 52}) {
                        const QColor at = drawn.pixelColor((QPointF(below.x(), y) * ratio).toPoint());
                        EXPECT_LE(std::abs(at.red() - plain.red()) + std::abs(at.green() - plain.green()) +
                                      std::abs(at.blue() - plain.blue()),
                                  6)
                            << "under the bar the picture is drawn " << at.name().toStdString() << " at y " << y
                            << ", below it " << plain.name().toStdString();
                    }
                }
                if (choice == AppTheme::light && size.size.width() > 1000) {
                    // Not zoomed: dragged down 100 px slowly it springs back, 130 px closes, a
                    // quick flick closes at any distance. Zoomed in, the drag pans instead.
                    // Event times are QTest's own: the speeds do not depend on the machine.
                    const QPoint middle(size.size.width() / 2, size.size.height() / 2);
                    const auto drag = [&](int distance, int steps, int stepMs) {
                        QTest::mousePress(&window, Qt::LeftButton, {}, middle, 20);
                        for (int step = 1; step <= steps; ++step)
                            QTest::mouseMove(&window, middle + QPoint(0, distance * step / steps), stepMs);
                        QTest::mouseRelease(&window, Qt::LeftButton, {}, middle + QPoint(0, distance), 400);
                        ASSERT_TRUE(waitForFrames(window));
                    };
                    const auto reopen = [&] {
                        QMetaObject::invokeMethod(list, "showImage",
                                                  Q_ARG(QVariant, QStringLiteral("https://pics.test/tower.png")));
                        ASSERT_TRUE(waitFor([&] { return viewer->property("opened").toBool(); }));
                    };
                    drag(100, 10, 60);
                    EXPECT_TRUE(viewer->property("visible").toBool()) << "100 px closed the viewer";
                    EXPECT_EQ(viewer->property("offset").toDouble(), 0.0);
                    drag(130, 13, 60);
                    EXPECT_TRUE(waitFor([&] { return !viewer->property("visible").toBool(); }))
                        << "130 px did not close";
                    reopen();
                    drag(40, 2, 10);
                    EXPECT_TRUE(waitFor([&] { return !viewer->property("visible").toBool(); }))
                        << "a flick did not close";
                    reopen();
                    QWheelEvent wheel(QPointF(middle), window.mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, 480),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(&window, &wheel);
                    ASSERT_TRUE(waitFor([&] { return viewer->property("zoomed").toBool(); }))
                        << "the wheel did not zoom";
                    drag(200, 10, 60);
                    EXPECT_TRUE(viewer->property("visible").toBool()) << "a zoomed picture closed on a drag";
                    EXPECT_EQ(viewer->property("offset").toDouble(), 0.0);

                    // Two fingers moving apart zoom in about the point between them.
                    reopen();
                    auto* picture = viewer->findChild<QQuickItem*>(QStringLiteral("viewerPicture"));
                    ASSERT_NE(picture, nullptr);
                    ASSERT_EQ(picture->scale(), 1.0);
                    const QPointF under = picture->mapFromScene(QPointF(middle));
                    static QPointingDevice* touchScreen = QTest::createTouchDevice();
                    QTest::touchEvent(&window, touchScreen)
                        .press(0, middle - QPoint(40, 0))
                        .press(1, middle + QPoint(40, 0));
                    for (int step = 1; step <= 10; ++step) {
                        ASSERT_TRUE(waitForFrames(window, 1));
                        QTest::touchEvent(&window, touchScreen)
                            .move(0, middle - QPoint(40 + step * 8, 0))
                            .move(1, middle + QPoint(40 + step * 8, 0));
                    }
                    QTest::touchEvent(&window, touchScreen)
                        .release(0, middle - QPoint(120, 0))
                        .release(1, middle + QPoint(120, 0));
                    // The first movement is the handler's threshold: 80 px apart to 240 gives about 2×.
                    EXPECT_GT(picture->scale(), 1.8) << "the pinch did not zoom";
                    const QPointF stayed = picture->mapToScene(under);
                    EXPECT_NEAR(stayed.x(), middle.x(), 2) << "the point between the fingers moved";
                    EXPECT_NEAR(stayed.y(), middle.y(), 2) << "the point between the fingers moved";
                    EXPECT_TRUE(viewer->property("zoomed").toBool());
                }
                QMetaObject::invokeMethod(viewer, "close");
                ASSERT_TRUE(waitFor([&] { return !viewer->property("visible").toBool(); }));

                if (choice == AppTheme::light && size.size.width() > 1000) {
                    // "chat.showImages" off hides the thumbnails at once; back on, they return.
                    // Written as the settings screen writes: through the active node database.
                    AppDatabase& settings = providers.databaseProvider();
                    await(settings.setSetting(QStringLiteral("chat.showImages"), QStringLiteral("false")));
                    EXPECT_TRUE(waitFor([&] { return !providers.chatProviders().settings()->showImages(); }, 20));
                    EXPECT_TRUE(waitFor([&] { return findAll(list, QStringLiteral("messageThumb")).isEmpty(); }));
                    await(settings.setSetting(QStringLiteral("chat.showImages"), QStringLiteral("true")));
                    EXPECT_TRUE(waitFor([&] { return findAll(list, QStringLiteral("messageThumb")).size() >= 3; }));
                }
            }
        }
        PictureCache::shared().setResolver({});
        enginecontext::attach(app.engine, shellChat, ChatContext::staticMetaObject);
    }

    if (qEnvironmentVariableIsEmpty("TOUR_ROUTES")) {
        EXPECT_EQ(pictures, shots.size() * 2);
    }
    EXPECT_EQ(badges, pictures);

    // Disconnected, the badge still names the last radio (its node database stays active), in red.
    LinkBadgeState& badge = shell.linkBadge();
    EXPECT_EQ(badge.radioTooltip(), "Fake Radio: подключена");
    await(providers.radioProvider().disconnectRadio());
    ASSERT_TRUE(waitFor([&] { return providers.radioProvider().state() == RadioState::idle; }));
    EXPECT_EQ(badge.shortName(), "FAKE");
    EXPECT_EQ(badge.radioColor().name(), "#ff453a");
    EXPECT_EQ(badge.radioTooltip(), "Fake Radio: не подключена");
    EXPECT_FALSE(badge.hasMirror());

    // The hardware identifiers dialog with no node linked: it waits for one.
    if (const QString only = qEnvironmentVariable("TOUR_ROUTES");
        only.isEmpty() || only.split(QLatin1Char(',')).contains(QStringLiteral("/settings"))) {
        for (AppTheme choice : themes) {
            ASSERT_TRUE(useTheme(choice)) << "the theme change did not finish";
            for (const Size& size : sizes) {
                window.resize(size.size);
                ASSERT_TRUE(waitFor([&] { return root->width() == size.size.width(); }));
                ASSERT_TRUE(router.go(QStringLiteral("/settings")));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                QObject* ids = currentPage(root)->findChild<QObject*>(QStringLiteral("hardwareIdsDialog"));
                ASSERT_NE(ids, nullptr);
                QMetaObject::invokeMethod(ids, "open");
                ASSERT_TRUE(waitFor([&] { return ids->property("opened").toBool(); }));
                const QString file =
                    QDir(screens).filePath(QStringLiteral("settings_hardware_ids_none.%1.%2.png")
                                               .arg(QString::fromLatin1(size.name), appThemeName(choice)));
                EXPECT_TRUE(window.grabWindow().save(file)) << file.toStdString();
                QMetaObject::invokeMethod(ids, "close");
                ASSERT_TRUE(waitFor([&] { return !ids->property("visible").toBool(); }));
            }
        }
    }

    // The connection screen in its other states: idle after "Отключить", and waiting for the
    // configuration of a radio that accepts the link but never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) held.append(socket);
    });
    RadioSession& session = providers.radioProvider();
    session.setAutoReconnect(false);
    ASSERT_TRUE(router.go(QStringLiteral("/connection")));
    struct State {
        const char* name;
        std::function<void()> enter;
        RadioState state;
    };
    const State states[] = {
        {"idle", [&] { (void)session.disconnectRadio(); }, RadioState::idle},
        {"connecting",
         [&] {
             (void)session.connectTo(Endpoint(EndpointKind::tcp,
                                              QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                                              QStringLiteral("Молчащее радио"))
                                         .toTarget());
         },
         RadioState::configuring},
    };
    for (const State& state : states) {
        state.enter();
        ASSERT_TRUE(waitFor([&] { return session.state() == state.state; })) << state.name;
        for (AppTheme choice : themes) {
            ASSERT_TRUE(useTheme(choice)) << "the theme change did not finish";
            for (const Size& size : sizes) {
                window.resize(size.size);
                ASSERT_TRUE(waitFor([&] { return root->width() == size.size.width(); }));
                ASSERT_TRUE(waitFor([&] { return pageSettled(root); }));
                ASSERT_TRUE(waitForFrames(window));
                const QImage image = window.grabWindow();
                const QString file = QDir(screens).filePath(
                    QStringLiteral("connection.%1.%2.%3.png")
                        .arg(QString::fromLatin1(state.name), QString::fromLatin1(size.name), appThemeName(choice)));
                EXPECT_TRUE(image.save(file)) << file.toStdString();
            }
        }
    }
    (void)session.disconnectRadio(true);
    qDeleteAll(held);

    qInstallMessageHandler(previousHandler);
    QMutexLocker lock(&warningsLock);
    EXPECT_TRUE(warnings.isEmpty()) << "warnings during the tour:\n" << warnings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, ScreenTour, ::testing::Values(AppTheme::light, AppTheme::dark, AppTheme::black),
                         [](const ::testing::TestParamInfo<AppTheme>& info) {
                             return appThemeName(info.param).toStdString();
                         });
