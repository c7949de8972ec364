// The map opening over a warm tile cache: a 1920 × 1080 view at zoom 13.4 whose tiles (and their
// parents) all lie in the disk store, as when the map is opened again in a later run. Measured per
// run: the longest turn of the UI thread's event loop from the view's first frame until every
// place of the view shows its own level's tile (the longest gap between two ticks of a timer that
// asks to run at every turn), and how long that took. Each run starts with a new tile service and
// view over the same cache folder. The tiles are 256 × 256 PNG files of noise (as costly to decode
// as a city's map tile).
//
//   map_tiles_bench [runs]   (default 9)
#include "bench_timing.h"

#include "map/map_geometry.h"
#include "map/tile_service.h"
#include "map/tile_store.h"
#include "map/ui/mesh_map_view.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double _lat = 59.94;
constexpr double _lon = 30.31;
constexpr double _zoom = 13.4;
constexpr int _width = 1920;
constexpr int _height = 1080;

QByteArray noiseTile(int seed) {
    QImage image(256, 256, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 256; ++x) line[x] = qRgb(200 + random.bounded(40), 200 + random.bounded(40), 190);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every tile of the view's level and of the six levels above it.
int fillStore(const TileStore& store) {
    int written = 0;
    const int level = int(std::floor(_zoom));
    for (int z = level; z >= level - 6; --z) {
        const double scale = std::exp2(_zoom - z);
        const double tile = 256.0 * scale;
        const QPointF centre = worldPixel(_lat, _lon, z);
        const int firstX = int(std::floor((centre.x() * scale - _width / 2.0) / tile));
        const int lastX = int(std::floor((centre.x() * scale + _width / 2.0) / tile));
        const int firstY = int(std::floor((centre.y() * scale - _height / 2.0) / tile));
        const int lastY = int(std::floor((centre.y() * scale + _height / 2.0) / tile));
        // A tile more on every side: whatever the view's rounding, it finds all it asks for.
        for (int y = firstY - 1; y <= lastY + 1; ++y)
            for (int x = firstX - 1; x <= lastX + 1; ++x)
                written += store.write(QStringLiteral("osm"), z, x, y, noiseTile(z * 100000 + y * 1000 + x)) ? 1 : 0;
    }
    return written;
}

// The places of the view: its level's tiles that it covers.
int placesInView() {
    const int z = int(std::floor(_zoom));
    const double scale = std::exp2(_zoom - z);
    const double tile = 256.0 * scale;
    const QPointF centre = worldPixel(_lat, _lon, z);
    const int columns = int(std::floor((centre.x() * scale + _width / 2.0) / tile)) -
                        int(std::floor((centre.x() * scale - _width / 2.0) / tile)) + 1;
    const int rows = int(std::floor((centre.y() * scale + _height / 2.0) / tile)) -
                     int(std::floor((centre.y() * scale - _height / 2.0) / tile)) + 1;
    return columns * rows;
}

// Every place drawn with its own level's tile.
bool settled(const MeshMapView& view) {
    const auto drawn = view.drawnTiles();
    if (drawn.size() < placesInView()) return false;
    for (const auto& tile : drawn)
        if (tile.imageOf.z != tile.id.z) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir home;
    const QString root = home.filePath(QStringLiteral("tiles"));
    // Nothing is fetched: a tile missing from the store would show as a run that never settles.
    const auto layers = [](TileSource source) {
        TileLayer layer = tileLayer(source);
        layer.urlTemplate = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        layer.fallbackUrlTemplate.clear();
        return layer;
    };
    int stored = 0;
    {
        TileService service(root);
        service.setLayerResolver(layers);
        service.prepareCache();
        if (!bench::spinUntil([&] { return service.cacheReady(); })) return 1;
        stored = fillStore(*service.store(QStringLiteral("common")));
    }

    QList<double> longest;
    QList<double> total;
    for (int run = 0; run < runs; ++run) {
        TileService service(root);
        service.setLayerResolver(layers);
        service.prepareCache();
        if (!bench::spinUntil([&] { return service.cacheReady(); })) return 1;
        QQuickWindow window;
        window.resize(_width, _height);
        MeshMapView* view = nullptr;

        QElapsedTimer clock;
        double worst = 0;
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, double(now - last) / 1e6);
            last = now;
        });
        clock.start();
        tick.start();
        // The view made in a turn of the loop, as a page makes it.
        QTimer::singleShot(0, [&] {
            view = new MeshMapView(window.contentItem());
            view->setTileService(&service);
            view->setSize(QSizeF(_width, _height));
            view->setCamera(_lat, _lon, _zoom, 0.0);
            window.show();
        });
        if (!bench::spinUntil([&] { return view && settled(*view); }, 60000)) {
            std::fprintf(stderr, "run %d: the view never showed every tile\n", run);
            return 1;
        }
        const double took = double(clock.nsecsElapsed()) / 1e6;
        // The turn that drew the last tiles ends at the next tick.
        bench::spinUntil([&] { return clock.nsecsElapsed() > last; });
        worst = std::max(worst, double(clock.nsecsElapsed() - last) / 1e6);
        longest.append(worst);
        total.append(took);
        if (view->loader()->requestsStarted() != 0)
            std::fprintf(stderr, "run %d: %d tiles were fetched\n", run, view->loader()->requestsStarted());
    }
    const auto range = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return QStringLiteral("%1 … %2").arg(values.first(), 0, 'f', 1).arg(values.last(), 0, 'f', 1);
    };
    std::printf("%d tiles in the store, view %d × %d at zoom %.1f, %d runs\n", stored, _width, _height, _zoom, runs);
    std::printf("longest UI-thread turn: median %.1f ms, range %s ms\n", bench::median(longest),
                qPrintable(range(longest)));
    std::printf("until every tile is shown: median %.1f ms, range %s ms\n", bench::median(total),
                qPrintable(range(total)));
    std::printf("longest turn of each run:");
    for (double value : longest) std::printf(" %.1f", value);
    std::printf(" ms\n");
    return 0;
}
