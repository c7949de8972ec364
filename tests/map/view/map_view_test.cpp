#include "fake_tiles/fake_tile_server.h"
#include "map/tile_cache.h"
#include "map/tile_loader.h"
#include "map/tile_service.h"
#include "map/ui/mesh_map_view.h"
#include "support/busy_workers.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

using screens::waitFor;

// A map in a window, its tiles from the fake server: "/own/<key>/…" stands for the program's own
// tile service, "/public/<key>/…" for the public fallback.
class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_unique<TileService>(cacheDir.filePath(QStringLiteral("tiles")));
        service->setLayerResolver([this](TileSource source) {
            TileLayer layer = tileLayer(source);
            const QString base = server.base();
            if (source == TileSource::carto) {
                layer.urlTemplate =
                    base + QStringLiteral("/{s}/dark_all/{z}/{x}/{y}.png?key=abc_defg_1_0123456789abcdef01234567");
            } else {
                layer.urlTemplate = base + QStringLiteral("/own/") + layer.key + QStringLiteral("/{z}/{x}/{y}.png");
                layer.fallbackUrlTemplate =
                    base + QStringLiteral("/public/") + layer.key + QStringLiteral("/{z}/{x}/{y}.png");
            }
            return layer;
        });
        window.resize(512, 512);
        view = new MeshMapView(window.contentItem());
        view->setTileService(service.get());
        view->setSize(QSizeF(512, 512));
    }

    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitFor([&] { return view->isReady(); }));
    }

    // Every place of the view drawn with the image of its own level.
    bool settled(int level) {
        const auto drawn = view->drawnTiles();
        if (drawn.isEmpty()) return false;
        for (const auto& tile : drawn)
            if (tile.imageOf.z != level) return false;
        return true;
    }

    QTemporaryDir cacheDir;
    FakeTileServer server;
    std::unique_ptr<TileService> service;
    QQuickWindow window;
    MeshMapView* view = nullptr;
};

TEST_F(MapViewTest, TileAddressesSubdomainsAndKey) {
    const TileLayer carto = tileLayer(TileSource::carto);
    EXPECT_EQ(carto.subdomains, (QStringList{"a", "b", "c", "d"}));
    const QUrl url = tileUrl(QStringLiteral("https://{s}.example.org/dark_all/{z}/{x}/{y}.png?key=k_1"),
                             carto.subdomains, {5, 17, 10});
    EXPECT_EQ(url.toString(), QStringLiteral("https://d.example.org/dark_all/5/17/10.png?key=k_1"));
    // One tile always from one host; neighbours spread over the four.
    QSet<QString> hosts;
    for (int x = 0; x < 4; ++x)
        hosts.insert(tileUrl(QStringLiteral("https://{s}.t/{z}/{x}/{y}.png"), carto.subdomains, {3, x, 0}).host());
    EXPECT_EQ(hosts.size(), 4);
    EXPECT_EQ(tileUrl(QStringLiteral("https://t/osm/{z}/{x}/{y}.png"), {}, {1, 0, 1}).path(),
              QStringLiteral("/osm/1/0/1.png"));
    EXPECT_TRUE(tileUserAgent().endsWith("(ru.tarvolt.mesh)"));
}

TEST_F(MapViewTest, OwnServerFailingTheFallbackServesAndRequestsCarryTheUserAgent) {
    server.failPrefix(QStringLiteral("/own/"));
    view->setCamera(59.94, 30.31, 9.0, 0.0);
    show();
    ASSERT_TRUE(waitFor([&] { return settled(9); }));
    EXPECT_EQ(view->tileSourceKey(), QStringLiteral("osm"));
    bool sawOwn = false, sawPublic = false;
    for (const auto& request : server.requests()) {
        EXPECT_TRUE(request.userAgent.endsWith("(ru.tarvolt.mesh)")) << request.userAgent.constData();
        EXPECT_TRUE(request.userAgent.contains("MeshMapView"));
        sawOwn = sawOwn || request.path.startsWith(QStringLiteral("/own/osm/9/"));
        sawPublic = sawPublic || request.path.startsWith(QStringLiteral("/public/osm/9/"));
    }
    EXPECT_TRUE(sawOwn);
    EXPECT_TRUE(sawPublic);

    // The drawn map shows the tiles. The first tiles drawn need not be all of those in view: the
    // one under the point may still be on its way.
    EXPECT_TRUE(waitFor([&] { return window.grabWindow().pixel(250, 260) == FakeTileServer::tileColor(9).rgb(); }));
}

TEST_F(MapViewTest, SourceChangeReplacesTheLayer) {
    view->setCamera(59.94, 30.31, 9.0, 0.0);
    show();
    ASSERT_TRUE(waitFor([&] { return settled(9); }));
    TileLoader* before = view->loader();
    QSignalSpy changed(view, &MeshMapView::tileSourceChanged);
    view->setDarkTheme(true);  // auto follows the theme: carto
    EXPECT_EQ(view->tileSourceKey(), QStringLiteral("carto"));
    EXPECT_EQ(view->attribution(), QStringLiteral("OpenStreetMap contributors © CARTO"));
    EXPECT_NE(view->loader(), before);
    EXPECT_EQ(changed.count(), 1);
    // Nothing of the old layer is drawn; the new one loads with the key.
    EXPECT_TRUE(view->drawnTiles().isEmpty());
    ASSERT_TRUE(waitFor([&] { return settled(9); }));
    bool keyed = false;
    for (const auto& request : server.requests())
        keyed = keyed || (request.path.contains(QStringLiteral("/dark_all/9/")) &&
                          request.path.endsWith(QStringLiteral("?key=abc_defg_1_0123456789abcdef01234567")));
    EXPECT_TRUE(keyed);

    view->setMapStyle(QStringLiteral("topo"));
    EXPECT_EQ(view->tileSourceKey(), QStringLiteral("topo"));
    EXPECT_EQ(view->attribution(), QStringLiteral("OpenStreetMap contributors, SRTM © OpenTopoMap (CC-BY-SA)"));
    view->setMapStyle(QStringLiteral("light"));
    EXPECT_EQ(view->attribution(), QStringLiteral("OpenStreetMap contributors"));
}

TEST_F(MapViewTest, DarkAbove19DrawsNothingTopoAt18DrawsScaledLevel17) {
    view->setMaxZoom(21);
    view->setMapStyle(QStringLiteral("dark"));
    view->setCamera(59.94, 30.31, 19.0, 0.0);
    show();
    ASSERT_TRUE(waitFor([&] { return settled(19); }));
    view->setZoom(19.5);
    EXPECT_TRUE(view->drawnTiles().isEmpty());
    // The frames drawn since would have asked for the tiles the view needs, and a request to the
    // server made after them has come back.
    ASSERT_TRUE(screens::waitForFrames(window));
    std::unique_ptr<QNetworkReply> probe(service->network().get(QNetworkRequest(QUrl(server.base() + "/probe"))));
    ASSERT_TRUE(waitFor([&] { return probe->isFinished(); }));
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.path.contains(QStringLiteral("/dark_all/20/"))) << request.path.toStdString();

    view->setMapStyle(QStringLiteral("topo"));
    view->setCamera(59.94, 30.31, 18.0, 0.0);
    ASSERT_TRUE(waitFor([&] { return settled(17); }));
    for (const auto& tile : view->drawnTiles()) {
        EXPECT_EQ(tile.id.z, 17);
        EXPECT_DOUBLE_EQ(tile.rect.width(), 512.0);
    }
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.path.contains(QStringLiteral("/topo/18/"))) << request.path.toStdString();
    EXPECT_TRUE(waitFor([&] { return window.grabWindow().pixel(250, 260) == FakeTileServer::tileColor(17).rgb(); }));
}

TEST_F(MapViewTest, ParentTileFillsInWhileTheChildLoadsAndTheCacheServesTheNextRun) {
    view->setCamera(59.94, 30.31, 9.0, 0.0);
    show();
    ASSERT_TRUE(waitFor([&] { return settled(9) && service->cacheReady(); }));
    // Level 9 is loaded: one step in, the children draw the parents' quarters until they arrive.
    server.failPrefix(QStringLiteral("/"));  // nothing more from the network
    view->setZoom(10.0);
    const auto drawn = view->drawnTiles();
    ASSERT_FALSE(drawn.isEmpty());
    for (const auto& tile : drawn) EXPECT_EQ(tile.imageOf.z, 9);

    // Level 9 went to the disk store once the cache was ready (or was fetched before it was:
    // then the next view fetches, not reads). A new service over the same folder reads them.
    int stored = 0;
    for (const auto& tile : drawn) {
        const auto store = service->store(QStringLiteral("common"));
        stored += store && store->read(QStringLiteral("osm"), tile.imageOf.z, tile.imageOf.x, tile.imageOf.y) ? 1 : 0;
    }
    if (stored > 0) {
        TileService again(service->cacheRoot());
        again.setLayerResolver([this](TileSource s) { return service->layer(s); });
        TileLoader loader(again.layer(TileSource::osm), again);
        ASSERT_TRUE(waitFor([&] { return again.cacheReady(); }));
        const auto& first = drawn.first().imageOf;
        loader.want({first});
        // Read and decoded on a worker thread: not there at once, there soon.
        EXPECT_TRUE(loader.image(first).isNull());
        EXPECT_TRUE(waitFor([&] { return !loader.image(first).isNull(); }));
        EXPECT_EQ(loader.requestsStarted(), 0);
    }
}

// Clearing the cache under an open map: the map goes on without a cache until it needs tiles
// again, and then prepares the cache anew and stores what it fetches there.
TEST_F(MapViewTest, OpenMapPreparesTheCacheAgainAfterItWasCleared) {
    view->setCamera(59.94, 30.31, 9.0, 0.0);
    show();
    ASSERT_TRUE(waitFor([&] { return settled(9) && service->cacheReady(); }));
    const QFuture<void> cleared = service->clearCache();
    ASSERT_TRUE(waitFor([&] { return cleared.isFinished(); }));
    EXPECT_FALSE(service->cacheReady());
    view->setCamera(48.85, 2.35, 11.0, 0.0);
    ASSERT_TRUE(waitFor([&] { return service->cacheReady(); }, 30)) << "the cache was never prepared again";
    ASSERT_TRUE(waitFor([&] { return settled(11); }));
    // Tiles fetched from now on go to the store.
    view->setCamera(40.71, -74.0, 12.0, 0.0);
    ASSERT_TRUE(waitFor([&] { return settled(12); }));
    const MeshMapView::DrawnTile tile = view->drawnTiles().first();
    const auto store = service->store(QStringLiteral("common"));
    ASSERT_TRUE(store);
    EXPECT_TRUE(
        waitFor([&] { return store->read(QStringLiteral("osm"), tile.id.z, tile.id.x, tile.id.y).has_value(); }));
}

// A map opened again over a warm cache: the stored tiles come from a worker thread and are
// placed as they come, while the view asks for its tiles once per camera, not once per tile.
TEST_F(MapViewTest, StoredTilesComeOffTheUiThreadAndTheViewAsksOnce) {
    view->setCamera(59.94, 30.31, 12.0, 0.0);
    show();
    // Tiles are placed as they arrive: the first ones may stand alone for a while, so the view is
    // taken as drawn once its 512 px square holds at least 2 × 2 tiles of the level.
    ASSERT_TRUE(waitFor([&] { return settled(12) && view->drawnTiles().size() >= 4 && service->cacheReady(); }))
        << view->drawnTiles().size() << " places drawn";
    const qsizetype places = view->drawnTiles().size();
    // Every tile went to the store (they were fetched once the cache was ready, or the next
    // fetch stores them): a new service over the same folder finds them there.
    ASSERT_TRUE(waitFor([&] {
        const auto store = service->store(QStringLiteral("common"));
        for (const auto& tile : view->drawnTiles())
            if (!store || !store->read(QStringLiteral("osm"), tile.id.z, tile.id.x, tile.id.y)) return false;
        return true;
    }));
    server.failPrefix(QStringLiteral("/"));  // nothing more from the network

    TileService again(service->cacheRoot());
    again.setLayerResolver([this](TileSource s) { return service->layer(s); });
    again.prepareCache();
    ASSERT_TRUE(waitFor([&] { return again.cacheReady(); }));
    QQuickWindow second;
    second.resize(512, 512);
    auto* reopened = new MeshMapView(second.contentItem());
    reopened->setTileService(&again);
    reopened->setSize(QSizeF(512, 512));
    reopened->setCamera(59.94, 30.31, 12.0, 0.0);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    ASSERT_TRUE(waitFor([&] { return reopened->isReady() && reopened->loader(); }));
    ASSERT_TRUE(waitFor([&] {
        const auto drawn = reopened->drawnTiles();
        if (drawn.size() < places) return false;
        for (const auto& tile : drawn)
            if (tile.imageOf.z != 12) return false;
        return true;
    })) << "the stored tiles never all came";
    EXPECT_EQ(reopened->loader()->requestsStarted(), 0) << "the store served every tile";
    EXPECT_LE(reopened->loader()->wants(), 2) << "the view asked again for its tiles as each one came";
}

TEST_F(MapViewTest, InteractionAndCameraLimits) {
    view->setCamera(59.94, 30.31, 9.0, 0.0);
    show();
    const QPointF before = view->project(59.94, 30.31);
    // A drag moves the map with the pointer.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&window, QPoint(230, 210), 20);
    QTest::mouseMove(&window, QPoint(260, 220), 20);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(260, 220), 400);
    const QPointF after = view->project(59.94, 30.31);
    EXPECT_NEAR(after.x() - before.x(), 60.0, 1.0);
    EXPECT_NEAR(after.y() - before.y(), 20.0, 1.0);
    // Zoom stays within its limits.
    view->setZoom(30);
    EXPECT_DOUBLE_EQ(view->zoom(), 19.0);
    view->zoomBy(-40);
    EXPECT_DOUBLE_EQ(view->zoom(), 2.0);
    // Not interactive: a drag changes nothing.
    view->setInteractive(false);
    const double lat = view->latitude();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&window, QPoint(300, 300), 20);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(300, 300), 20);
    EXPECT_DOUBLE_EQ(view->latitude(), lat);
}

TEST_F(MapViewTest, WheelDoubleClickTapAndFling) {
    view->setCamera(59.94, 30.31, 9.0, 0.0);
    show();
    // The wheel zooms about the pointer: the place under it stays.
    const QPoint at(400, 120);
    const QVariantMap under = view->unproject(at.x(), at.y());
    QWheelEvent wheel(QPointF(at), window.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_DOUBLE_EQ(view->zoom(), 9.5);
    const QPointF after = view->project(under.value("latitude").toDouble(), under.value("longitude").toDouble());
    EXPECT_NEAR(after.x(), at.x(), 1e-6);
    EXPECT_NEAR(after.y(), at.y(), 1e-6);

    // A double click zooms one whole level in.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(256, 256));
    EXPECT_DOUBLE_EQ(view->zoom(), 11.0);

    // A double tap whose second press is dragged zooms with the drag (down: in) about the
    // centre, without moving the map.
    const double lat = view->latitude();
    const double lon = view->longitude();
    // (The events go straight to the window: the test library's clicks are kept from pairing.)
    ulong time = ulong(QTest::lastMouseTimestamp) + 1000;
    auto send = [&](QEvent::Type type, QPoint at) {
        const bool held = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(time += 20);
        QCoreApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseButtonPress, {256, 200});
    send(QEvent::MouseButtonRelease, {256, 200});
    send(QEvent::MouseButtonPress, {256, 200});
    send(QEvent::MouseButtonDblClick, {256, 200});
    send(QEvent::MouseMove, {256, 250});
    send(QEvent::MouseMove, {256, 300});
    send(QEvent::MouseButtonRelease, {256, 300});
    EXPECT_DOUBLE_EQ(view->zoom(), 12.0);
    EXPECT_DOUBLE_EQ(view->latitude(), lat);
    EXPECT_DOUBLE_EQ(view->longitude(), lon);
    view->setZoom(11.0);

    // A tap reports where on the earth it landed.
    QSignalSpy clicked(view, &MeshMapView::clicked);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(256, 256), 400);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_NEAR(clicked.first().at(0).toDouble(), view->latitude(), 1e-9);

    // A quick drag goes on after the release and comes to rest.
    const double lonBefore = view->longitude();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, 256), 400);
    QTest::mouseMove(&window, QPoint(280, 256), 10);
    QTest::mouseMove(&window, QPoint(260, 256), 10);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(240, 256), 10);
    const double lonReleased = view->longitude();
    EXPECT_GT(lonReleased, lonBefore);
    ASSERT_TRUE(waitFor([&] { return view->longitude() > lonReleased; })) << "no fling";
    double last = view->longitude();
    ASSERT_TRUE(waitFor([&] {
        EXPECT_TRUE(screens::waitForFrames(window));
        const bool still = view->longitude() == last;
        last = view->longitude();
        return still;
    })) << "the fling never stopped";
}

// Sizes are sparse files: the trimming reads sizes, not contents.
void makeFile(const QString& path, qint64 size, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

TEST(TileServiceCache, TrimmedOnceOldestFirstAndOldDarkTilesDropped) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tiles"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 mib = 1024 * 1024;
    // 35 files of 10 MiB, the first the oldest.
    for (int i = 0; i < 35; ++i)
        makeFile(QStringLiteral("%1/common/osm/12/%2/1.png").arg(root).arg(i), 10 * mib, now.addSecs(-3600 * (40 - i)));
    makeFile(root + QStringLiteral("/carto/carto/3/1/1.png"), 1000, now.addDays(-40));
    makeFile(root + QStringLiteral("/carto/carto/3/1/2.png"), 1000, now.addSecs(-60));

    TileService service(root);
    service.prepareCache();
    ASSERT_TRUE(waitFor([&] { return service.cacheReady(); }));
    EXPECT_LE(tileCacheSize(root), 300 * mib);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/common/osm/12/0/1.png")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/common/osm/12/4/1.png")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/common/osm/12/34/1.png")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/carto/carto/3/1/1.png")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/carto/carto/3/1/2.png")));
    ASSERT_TRUE(service.store(QStringLiteral("common")));
    EXPECT_EQ(service.store(QStringLiteral("carto"))->maxAgeDays(), 30);
    EXPECT_EQ(service.store(QStringLiteral("common"))->maxAgeDays(), 365);

    // Once per run: a file that arrives later is not dropped by another preparation.
    makeFile(root + QStringLiteral("/carto/carto/3/1/3.png"), 1000, now.addDays(-41));
    service.prepareCache();
    // Any folder work it started runs on the pool's threads: they are done with it.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/carto/carto/3/1/3.png")));
    // Clearing removes the folder; the next map prepares again.
    const QFuture<void> cleared = service.clearCache();
    EXPECT_FALSE(service.cacheReady());
    EXPECT_FALSE(service.store(QStringLiteral("common")));
    ASSERT_TRUE(waitFor([&] { return cleared.isFinished(); }));
    EXPECT_FALSE(QDir(root).exists());
}

TEST(TileServiceCache, ClearingLeavesTheCallersThreadAtOnceAndPreparesAfterIt) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tiles"));
    makeFile(root + QStringLiteral("/common/osm/3/1/1.png"), 1000, QDateTime::currentDateTimeUtc());
    TileService service(root);
    service.prepareCache();
    ASSERT_TRUE(waitFor([&] { return service.cacheReady(); }));

    BusyWorkers workers;
    const QFuture<void> cleared = service.clearCache();
    // The caller's thread removed nothing: the folder goes on a worker thread.
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/common/osm/3/1/1.png")));
    EXPECT_FALSE(cleared.isFinished());
    EXPECT_FALSE(service.cacheReady()) << "the stores are dropped at once";
    // A map that asks meanwhile gets its stores only after the folder is gone.
    service.prepareCache();
    workers.release();
    ASSERT_TRUE(waitFor([&] { return service.cacheReady(); }));
    EXPECT_TRUE(cleared.isFinished());
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/common/osm/3/1/1.png")));
    ASSERT_TRUE(service.store(QStringLiteral("common")));
}

TEST(TileServiceCache, FortyDayCommonTileStaysWithinTheLimit) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tiles"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    makeFile(root + QStringLiteral("/common/osm/3/1/1.png"), 1000, now.addDays(-40));
    TileService service(root);
    service.prepareCache();
    ASSERT_TRUE(waitFor([&] { return service.cacheReady(); }));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/common/osm/3/1/1.png")));
    // Usable for a year in "common", 30 days in "carto".
    EXPECT_TRUE(service.store(QStringLiteral("common"))->read(QStringLiteral("osm"), 3, 1, 1));
    makeFile(root + QStringLiteral("/carto/carto/3/1/1.png"), 1000, now.addDays(-29));
    EXPECT_TRUE(service.store(QStringLiteral("carto"))->read(QStringLiteral("carto"), 3, 1, 1));
    EXPECT_FALSE(service.store(QStringLiteral("carto"))->read(QStringLiteral("carto"), 3, 1, 1, now.addDays(2)));
}

}  // namespace
