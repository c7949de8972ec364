// The map opening over a warm tile cache: a 1920 × 1080 view at zoom 13.4 whose tiles (and their
// parents) all lie in the disk store, as when the map is opened again in a later run. Measured per
// run: the longest turn of the UI thread's event loop from the view's making until every place of
// the view shows its own level's tile (the longest gap between two ticks of a timer that asks to
// run at every turn), and how long that took. Each run starts with a new tile service, window and
// view over the same cache folder. The tiles are 256 × 256 PNG files of noise (as costly to decode
// as a city's map tile).
//
// The longest turn is split in two: the turn in which the new window's first frame came out, and
// the longest of the others (the view's own work: its making, tiles handed over from the workers,
// frames with new tiles). Each is told with what ran in it: the events the UI thread handled (the
// frame with its synchronisation, rendering and flush; how many tile textures the frame made),
// and the thread's CPU time, which tells work from waiting or being held off the CPU by other
// programs. Last, the same window is shown without the map, as many times, in a process of its
// own: what a new window's first frame costs by itself. (In software that frame fills the whole
// new backing store; the first two windows of a process also fault its memory in, later ones get
// the memory their predecessors freed.)
//
// The scene graph draws in software on the offscreen platform unless QT_QPA_PLATFORM names
// another (xcb under Xvfb draws with OpenGL, rendering on a thread of its own).
//
//   map_tiles_bench [runs] [ms]   (9 runs unless given; with ms, every turn at least that long is
//                                  told too)
#include "bench_timing.h"

#include "map/map_geometry.h"
#include "map/tile_service.h"
#include "map/tile_store.h"
#include "map/ui/mesh_map_view.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMetaEnum>
#include <QMutex>
#include <QProcess>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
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

// Every tile of the view's level and of the six levels above it, fresh for a week (as a server's
// max-age gives them): the map draws them without asking the server.
int fillStore(const TileStore& store) {
    const TileFreshness fresh{7 * 86400, {}, {}};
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
                written +=
                    store.write(QStringLiteral("osm"), z, x, y, noiseTile(z * 100000 + y * 1000 + x), fresh) ? 1 : 0;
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

// What the UI thread did, on the run's clock: the events it handled (outermost only), and marks
// set within them (on the render thread too, where the scene graph renders on a thread of its own).
class Trace {
public:
    void start(const QElapsedTimer* runClock) {
        const QMutexLocker lock(&_mutex);
        _clock = runClock;
        _spans.clear();
        _marks.clear();
    }
    void stop() {
        const QMutexLocker lock(&_mutex);
        _clock = nullptr;
    }
    // On the run's clock; −1 outside a run.
    qint64 now() const {
        const QMutexLocker lock(&_mutex);
        return _clock ? _clock->nsecsElapsed() : -1;
    }
    void span(qint64 start, qint64 end, const QString& what) {
        const QMutexLocker lock(&_mutex);
        if (_clock) _spans.append({start, end, what});
    }
    void mark(const QString& what) {
        const QMutexLocker lock(&_mutex);
        if (_clock) _marks.append({_clock->nsecsElapsed(), what});
    }
    // When the first mark of that name was set; −1 when none was.
    qint64 firstMark(const QString& what) const {
        const QMutexLocker lock(&_mutex);
        for (const Mark& mark : _marks)
            if (mark.what == what) return mark.at;
        return -1;
    }

    // The events and marks within [from, to], as "what duration" and "what +offset" from `from`.
    QString within(qint64 from, qint64 to) const {
        const QMutexLocker lock(&_mutex);
        QStringList parts;
        for (const Span& span : _spans) {
            if (span.end <= from || span.start >= to) continue;
            parts.append(QStringLiteral("%1 %2 ms").arg(span.what).arg(double(span.end - span.start) / 1e6, 0, 'f', 1));
        }
        QStringList inner;
        for (const Mark& mark : _marks)
            if (mark.at >= from && mark.at <= to)
                inner.append(QStringLiteral("%1 +%2").arg(mark.what).arg(double(mark.at - from) / 1e6, 0, 'f', 1));
        if (!inner.isEmpty())
            parts.append(QStringLiteral("[") + inner.join(QStringLiteral(", ")) + QStringLiteral("]"));
        return parts.join(QStringLiteral("; "));
    }

private:
    struct Span {
        qint64 start;
        qint64 end;
        QString what;
    };
    struct Mark {
        qint64 at;
        QString what;
    };
    mutable QMutex _mutex;
    const QElapsedTimer* _clock = nullptr;
    QList<Span> _spans;
    QList<Mark> _marks;
};

Trace trace;

// Times every outermost event of the UI thread.
class TracingApp : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        const qint64 start = _depth == 0 && QThread::currentThread() == thread() ? trace.now() : -1;
        if (start < 0) return QGuiApplication::notify(receiver, event);
        // Taken before: the event may delete its receiver.
        const int type = event->type();
        const char* receiverClass = receiver->metaObject()->className();
        ++_depth;
        const bool handled = QGuiApplication::notify(receiver, event);
        --_depth;
        const qint64 end = trace.now();
        if (end - start >= 200000) {
            const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            trace.span(start, end,
                       QStringLiteral("%1→%2").arg(typeName ? QString::fromLatin1(typeName) : QString::number(type),
                                                   QString::fromLatin1(receiverClass)));
        }
        return handled;
    }

private:
    int _depth = 0;
};

// The phases of the window's frames, and how many tile textures each frame's synchronisation made
// (the images the view draws that the frame before did not).
void traceFrames(QQuickWindow& window, MeshMapView*& view) {
    auto shown = std::make_shared<QSet<TileId>>();
    const auto on = [&window](auto signal, const QString& what) {
        QObject::connect(
            &window, signal, &window, [what] { trace.mark(what); }, Qt::DirectConnection);
    };
    on(&QQuickWindow::beforeFrameBegin, QStringLiteral("frame"));
    on(&QQuickWindow::sceneGraphInitialized, QStringLiteral("scene graph made"));
    on(&QQuickWindow::beforeSynchronizing, QStringLiteral("sync"));
    on(&QQuickWindow::beforeRendering, QStringLiteral("render"));
    on(&QQuickWindow::afterRendering, QStringLiteral("rendered"));
    on(&QQuickWindow::frameSwapped, QStringLiteral("flushed"));
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [&view, shown] {
            if (!view) return;
            int made = 0;
            QSet<TileId> now;
            for (const auto& tile : view->drawnTiles()) {
                if (!shown->contains(tile.imageOf) && !now.contains(tile.imageOf)) ++made;
                now.insert(tile.imageOf);
            }
            *shown = now;
            trace.mark(QStringLiteral("synced with %1 new textures").arg(made));
        },
        Qt::DirectConnection);
}

// The turns of the UI thread's event loop on one run's clock, timed by a timer that asks to run at
// every turn.
class Turns {
public:
    Turns() {
        _tick.setInterval(0);
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            const double cpu = bench::threadCpuMs();
            _turns.append({_last, now, cpu - _lastCpu});
            _last = now;
            _lastCpu = cpu;
        });
    }
    ~Turns() { trace.stop(); }

    void start() {
        _clock.start();
        _lastCpu = bench::threadCpuMs();
        trace.start(&_clock);
        _tick.start();
    }
    double elapsedMs() const { return double(_clock.nsecsElapsed()) / 1e6; }
    // Lets the turn under way end at the next tick.
    void finishTurn() {
        const qint64 turn = _last;
        bench::spinUntil([&] { return _last > turn; });
    }

    struct Turn {
        qint64 from = 0;
        qint64 to = 0;
        double cpuMs = 0;  // the UI thread's own, without the time it waited or was not running
        double ms() const { return double(to - from) / 1e6; }
    };
    Turn longest() const { return _longestBut(-1); }
    // The turn in which the window's first frame came out (none when it did not), and the longest
    // of the others.
    Turn firstFrame() const {
        const qint64 at = trace.firstMark(QStringLiteral("flushed"));
        for (const Turn& turn : _turns)
            if (at >= turn.from && at <= turn.to) return turn;
        return {};
    }
    Turn longestButFirstFrame() const { return _longestBut(trace.firstMark(QStringLiteral("flushed"))); }
    // The turns of at least that many milliseconds.
    QList<Turn> longerThan(double ms) const {
        QList<Turn> found;
        for (const Turn& turn : _turns)
            if (turn.ms() >= ms) found.append(turn);
        return found;
    }

    static QString describe(const Turn& turn) {
        return QStringLiteral("%1 ms (CPU %2 ms) from %3 ms: %4")
            .arg(turn.ms(), 0, 'f', 1)
            .arg(turn.cpuMs, 0, 'f', 1)
            .arg(double(turn.from) / 1e6, 0, 'f', 1)
            .arg(trace.within(turn.from, turn.to));
    }

private:
    Turn _longestBut(qint64 containing) const {
        Turn worst;
        for (const Turn& turn : _turns)
            if (!(containing >= turn.from && containing <= turn.to) && turn.to - turn.from > worst.to - worst.from)
                worst = turn;
        return worst;
    }

    QElapsedTimer _clock;
    QTimer _tick;
    qint64 _last = 0;
    double _lastCpu = 0;
    QList<Turn> _turns;
};

QString graphicsApi(const QQuickWindow& window) {
    const auto api = window.rendererInterface()->graphicsApi();
    if (api == QSGRendererInterface::Software) return QStringLiteral("software");
    if (api == QSGRendererInterface::OpenGL) return QStringLiteral("OpenGL");
    return QStringLiteral("API %1").arg(int(api));
}

QString series(const QList<double>& values) {
    QStringList parts;
    for (double value : values) parts.append(QString::number(value, 'f', 1));
    return parts.join(QLatin1Char(' '));
}

QString medianAndRange(QList<double> values) {
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1 ms, range %2 … %3 ms")
        .arg(bench::median(values), 0, 'f', 1)
        .arg(values.first(), 0, 'f', 1)
        .arg(values.last(), 0, 'f', 1);
}

// The same window without the map, until its first frame is out: what showing a new window of
// this size costs by itself.
int bareWindows(int runs, double toldFrom) {
    QList<double> firstFrames;
    QStringList told;
    for (int run = 0; run < runs; ++run) {
        QQuickWindow window;
        window.resize(_width, _height);
        MeshMapView* none = nullptr;
        traceFrames(window, none);
        Turns turns;
        turns.start();
        QTimer::singleShot(0, [&] {
            trace.mark(QStringLiteral("shown"));
            window.show();
        });
        if (!bench::spinUntil([&] { return trace.firstMark(QStringLiteral("flushed")) >= 0; })) return 1;
        turns.finishTurn();
        firstFrames.append(turns.firstFrame().ms());
        told.append(
            QStringLiteral("run %1 (%2): %3").arg(run).arg(graphicsApi(window), Turns::describe(turns.firstFrame())));
        if (toldFrom >= 0)
            for (const Turns::Turn& turn : turns.longerThan(toldFrom))
                told.append(QStringLiteral("    ") + Turns::describe(turn));
    }
    std::printf("the turn of its first frame: %s\n", qPrintable(medianAndRange(firstFrames)));
    std::printf("in each run: %s ms\n", qPrintable(series(firstFrames)));
    std::printf("what ran in it:\n");
    for (const QString& line : std::as_const(told)) std::printf("  %s\n", qPrintable(line));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The software scene graph on the offscreen platform unless another platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApp app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--bare"))
        return bareWindows(std::max(1, args.value(2).toInt()), args.value(3, QStringLiteral("-1")).toDouble());
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const double toldFrom = argc > 2 ? atof(argv[2]) : -1.0;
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
    QList<double> firstFrames;
    QList<double> others;
    QList<double> total;
    QStringList told;
    QString graphics;
    for (int run = 0; run < runs; ++run) {
        TileService service(root);
        service.setLayerResolver(layers);
        service.prepareCache();
        if (!bench::spinUntil([&] { return service.cacheReady(); })) return 1;
        QQuickWindow window;
        window.resize(_width, _height);
        MeshMapView* view = nullptr;
        traceFrames(window, view);
        Turns turns;
        turns.start();
        // The view made in a turn of the loop, as a page makes it.
        QTimer::singleShot(0, [&] {
            trace.mark(QStringLiteral("view made"));
            view = new MeshMapView(window.contentItem());
            view->setTileService(&service);
            view->setSize(QSizeF(_width, _height));
            view->setCamera(_lat, _lon, _zoom, 0.0);
            QObject::connect(view->loader(), &TileLoader::tileLoaded, [] { trace.mark(QStringLiteral("tile in")); });
            trace.mark(QStringLiteral("shown"));
            window.show();
        });
        if (!bench::spinUntil([&] { return view && settled(*view); }, 60000)) {
            std::fprintf(stderr, "run %d: the view never showed every tile\n", run);
            return 1;
        }
        total.append(turns.elapsedMs());
        // The turn that drew the last tiles ends at the next tick.
        turns.finishTurn();
        longest.append(turns.longest().ms());
        firstFrames.append(turns.firstFrame().ms());
        others.append(turns.longestButFirstFrame().ms());
        told.append(
            QStringLiteral("run %1, the window's first frame: %2").arg(run).arg(Turns::describe(turns.firstFrame())));
        told.append(QStringLiteral("run %1, the longest other turn: %2")
                        .arg(run)
                        .arg(Turns::describe(turns.longestButFirstFrame())));
        if (toldFrom >= 0)
            for (const Turns::Turn& turn : turns.longerThan(toldFrom))
                told.append(QStringLiteral("    ") + Turns::describe(turn));
        graphics = graphicsApi(window);
        if (view->loader()->requestsStarted() != 0)
            std::fprintf(stderr, "run %d: %d tiles were fetched\n", run, view->loader()->requestsStarted());
    }
    std::printf("%d tiles in the store, view %d × %d at zoom %.1f, %d runs, scene graph %s\n", stored, _width, _height,
                _zoom, runs, qPrintable(graphics));
    std::printf("longest UI-thread turn: %s\n", qPrintable(medianAndRange(longest)));
    std::printf("  the turn of the window's first frame: %s\n", qPrintable(medianAndRange(firstFrames)));
    std::printf("  the longest other turn: %s\n", qPrintable(medianAndRange(others)));
    std::printf("until every tile is shown: %s\n", qPrintable(medianAndRange(total)));
    std::printf("longest turn of each run: %s ms\n", qPrintable(series(longest)));
    std::printf("  the window's first frame: %s ms\n", qPrintable(series(firstFrames)));
    std::printf("  the longest other turn: %s ms\n", qPrintable(series(others)));
    std::printf("what ran in them (events of 0.2 ms and more; marks from the turn's start):\n");
    for (const QString& line : std::as_const(told)) std::printf("  %s\n", qPrintable(line));
    // The same window without the map, in a process of its own: there no memory that earlier
    // windows freed is there to be taken again.
    QProcess bare;
    bare.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--bare"), QString::number(runs), QString::number(toldFrom)});
    if (!bare.waitForFinished(120000) || bare.exitStatus() != QProcess::NormalExit || bare.exitCode() != 0) {
        std::fprintf(stderr, "the window without the map never drew\n");
        return 1;
    }
    std::printf("the same window without the map, shown %d times in a process of its own:\n", runs);
    for (const QByteArray& line : bare.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) std::printf("  %s\n", line.constData());
    return 0;
}
