// The settings search as the user meets it in the running application: the time from a key
// typed into the settings page's search field until the first frame that shows its results.
// The first key of a run is measured once per process, so each run is a new process of this
// program (started by itself); the keys that follow ("lora" typed on, deleted again, then
// "интервал" typed and deleted) are measured in every run.
//
//   settings_search_frame_bench [--runs N]     N processes (default 9), then the figures
//   settings_search_frame_bench --one          one run, its timings as lines
//                                              "open|focus|first|key|keystill|still|bare <ms> <cpu ms>"
//
// Also what comes before the first key and must not grow for it: the settings page's opening
// (the application started at /settings, to the first frame that shows the page's search field)
// and the search field taking the focus, to its frame (the results prepare their rows then).
//
// Beside them, in every run, the floors: the page's own still frame (the same window drawn again
// with nothing changed) and the still frame of a bare window of the same size, made the same way
// but showing nothing. What the platform takes from a requested update to the frame (the wait
// before the frame begins, the clear and the swap) no key can go below. The goal of a further key
// is set against the page's still frame: at most 2 ms above it. A page's still frame grows with
// the rows it shows (a screenful of results draws more text than a handful), so each further key
// is also followed by a still frame of the results it left, and the key's figure is given above
// that one as well as above the page's still frame at the end of the run ("ещё" typed).
//
// Runs on the offscreen platform unless a display is given (the figures of record are taken under
// xvfb-run). For instruction counts, run one process under callgrind and count the key handler:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*typeAndDraw*'
//     settings_search_frame_bench --one --first-only --settle 20000   (one command line)
// That counts the UI thread alone. With --instr-atstart=no instead of the two collect options
// (and --separate-threads=yes), the instrumentation is on only from each key to its frame, in
// every thread: the render thread's share is counted too.

#include "bench_app.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace bench;

namespace {

constexpr double firstKeyGoalMs = 20;
// A further key's frame, above the page's own still frame.
constexpr double furtherKeyAboveStillMs = 2;

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;  // the UI thread's CPU time over the same span
};

// Runs the event loop as the application's own loop does, asleep while nothing is to be done (a
// loop that polls would take the cores the render thread and the rasterizer draw on), until
// `quit` is called or the guard runs out.
void runLoop(QEventLoop& loop, int guardMs) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(guardMs);
    loop.exec();
}

// Does `act` and waits for the frame that carries it (the next frame begun after it).
Timing actAndDraw(QQuickWindow& window, const std::function<void()>& act) {
    QEventLoop loop;
    std::atomic<bool> begun = false;
    std::atomic<bool> synchronized = false;
    std::atomic<bool> swapped = false;
    const auto started = QObject::connect(
        &window, &QQuickWindow::afterAnimating, &window, [&] { begun = true; }, Qt::DirectConnection);
    // A frame still drawn on the render thread when this one began swaps first; the render thread
    // takes frames one after another, so the frame synchronized after the begin is this one.
    const auto synced = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] {
            if (begun) synchronized = true;
        },
        Qt::DirectConnection);
    // Swapped on the render thread: the waiting loop is woken from there.
    const auto drawn = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            if (!synchronized || swapped.exchange(true)) return;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = threadCpuMs();
    act();
    window.requestUpdate();
    if (!swapped) runLoop(loop, 10000);
    const Timing timing{double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpuBefore};
    QObject::disconnect(started);
    QObject::disconnect(synced);
    QObject::disconnect(drawn);
    if (!swapped) std::fprintf(stderr, "no frame came within 10 s\n");
    return timing;
}

// Types one key into `field` and waits for the frame that carries it: the key is handled at once
// (the query reaches the results), the next frame begun after it is the one that shows them.
// Without a field, a frame with nothing changed: what any frame of this window costs.
[[gnu::noinline]] Timing typeAndDraw(QQuickWindow& window, QQuickItem* field, int key, const QString& text) {
    if (field) CALLGRIND_START_INSTRUMENTATION;
    const Timing timing = actAndDraw(window, [&] {
        if (!field) return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &release);
    });
    if (field) CALLGRIND_STOP_INSTRUMENTATION;
    return timing;
}

// Lets the event loop run for a while: what one key left behind is done before the next.
void idle(int ms) {
    QEventLoop loop;
    runLoop(loop, ms);
}

int runOnce(bool firstOnly, int settleMs) {
    QTemporaryDir home;
    useHome(home, {{QStringLiteral("connection.autoConnect"), QStringLiteral("false")}});
    QQmlEngine engine;
    QQuickWindow window;
    // The opening: from the start to the first frame drawn once the page shows its search field.
    QElapsedTimer opening;
    opening.start();
    const double openingCpu = threadCpuMs();
    std::atomic<bool> drawn = false;
    const auto firstFrames = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { drawn = true; }, Qt::DirectConnection);
    QQuickItem* root = startApp(engine, window, QSize(1280, 900), QStringLiteral("/settings"));
    if (!root) return 1;
    QQuickItem* field = nullptr;
    if (!spinUntil([&] {
            return window.isExposed() && (field = findNamed(root, QStringLiteral("settingsSearch"))) &&
                   field->isVisible() && field->width() > 0;
        })) {
        std::fprintf(stderr, "the settings page did not show its search field\n");
        return 1;
    }
    drawn = false;
    spinUntil([&] { return drawn.load(); });
    QObject::disconnect(firstFrames);
    std::printf("open %.3f %.3f\n", double(opening.nsecsElapsed()) / 1e6, threadCpuMs() - openingCpu);
    // The page as the user finds it: drawn, and whatever its opening started has settled.
    idle(settleMs);
    const Timing focus = actAndDraw(window, [&] { field->forceActiveFocus(); });
    std::printf("focus %.3f %.3f\n", focus.wallMs, focus.cpuMs);
    idle(200);

    const Timing first = typeAndDraw(window, field, Qt::Key_L, QStringLiteral("l"));
    std::printf("first %.3f %.3f\n", first.wallMs, first.cpuMs);
    if (firstOnly) return 0;
    idle(100);
    // Each key's frame, then the same results drawn again with nothing changed: what drawing
    // them costs whatever the key did, the floor under that key's own figure.
    const auto keyAndStill = [&](int key, const QString& text) {
        const Timing t = typeAndDraw(window, field, key, text);
        std::printf("key %.3f %.3f\n", t.wallMs, t.cpuMs);
        idle(60);
        const Timing still = typeAndDraw(window, nullptr, 0, QString());
        std::printf("keystill %.3f %.3f\n", still.wallMs, still.cpuMs);
        idle(30);
    };
    const auto type = [&](const QString& word) {
        for (const QChar c : word) keyAndStill(0, QString(c));
    };
    const auto erase = [&](int count) {
        for (int i = 0; i < count; ++i) keyAndStill(Qt::Key_Backspace, QString());
    };
    type(QStringLiteral("ora"));
    erase(4);
    type(QStringLiteral("интервал"));
    erase(8);
    type(QStringLiteral("ещё"));
    // The same window drawn again with nothing changed: the floor under every key's figure.
    for (int i = 0; i < 8; ++i) {
        const Timing t = typeAndDraw(window, nullptr, 0, QString());
        std::printf("still %.3f %.3f\n", t.wallMs, t.cpuMs);
        idle(60);
    }
    // The bare window, alone on the screen as the application's was.
    window.hide();
    QQuickWindow bare;
    bare.setColor(window.color());
    bare.resize(window.size());
    bare.show();
    if (!spinUntil([&] { return bare.isExposed(); })) {
        std::fprintf(stderr, "the bare window was not shown\n");
        return 1;
    }
    idle(300);
    for (int i = 0; i < 8; ++i) {
        const Timing t = typeAndDraw(bare, nullptr, 0, QString());
        std::printf("bare %.3f %.3f\n", t.wallMs, t.cpuMs);
        idle(60);
    }
    return 0;
}

QString range(const QList<double>& values) {
    if (values.isEmpty()) return QStringLiteral("none");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1–%2").arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1);
}

}  // namespace

int main(int argc, char** argv) {
    offscreenWithoutDisplay();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs, each a new process."), QStringLiteral("n"),
                      QStringLiteral("9")});
    parser.addOption({QStringLiteral("one"), QStringLiteral("One run in this process; prints its raw timings.")});
    parser.addOption({QStringLiteral("first-only"), QStringLiteral("With --one: the first key only.")});
    parser.addOption({QStringLiteral("settle"),
                      QStringLiteral("With --one: how long the opened page is left alone before the first key."),
                      QStringLiteral("ms"), QStringLiteral("1500")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("one")))
        return runOnce(parser.isSet(QStringLiteral("first-only")), parser.value(QStringLiteral("settle")).toInt());

    const int runs = parser.value(QStringLiteral("runs")).toInt();
    QList<double> openWall, openCpu, focusWall, focusCpu, firstWall, firstCpu, keyWall, keyCpu, stillWall, stillCpu,
        bareWall, bareCpu, keyStillWall, keyStillCpu;
    // Each further key's frame above the still frame of the results it left, run by run.
    QList<double> keyAboveItsStill;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one")});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        const qsizetype keysBefore = keyWall.size();
        const qsizetype keyStillsBefore = keyStillWall.size();
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3) continue;
            const QHash<QByteArray, std::pair<QList<double>*, QList<double>*>> figures{
                {"open", {&openWall, &openCpu}},
                {"focus", {&focusWall, &focusCpu}},
                {"first", {&firstWall, &firstCpu}},
                {"key", {&keyWall, &keyCpu}},
                {"still", {&stillWall, &stillCpu}},
                {"bare", {&bareWall, &bareCpu}},
                {"keystill", {&keyStillWall, &keyStillCpu}}};
            const auto figure = figures.constFind(parts[0]);
            if (figure == figures.constEnd()) continue;
            figure->first->append(parts[1].toDouble());
            figure->second->append(parts[2].toDouble());
        }
        if (keyWall.size() - keysBefore != keyStillWall.size() - keyStillsBefore) {
            std::fprintf(stderr, "run %d: not every key was followed by its still frame\n", run + 1);
            return 1;
        }
        for (qsizetype i = keysBefore; i < keyWall.size(); ++i)
            keyAboveItsStill.append(keyWall.at(i) - keyStillWall.at(keyStillsBefore + (i - keysBefore)));
    }
    std::printf(
        "settings page, start at /settings to the first frame with its search field: median %.1f ms (%s, %lld runs); "
        "UI-thread CPU median %.1f ms (%s)\n",
        median(openWall), qPrintable(range(openWall)), static_cast<long long>(openWall.size()), median(openCpu),
        qPrintable(range(openCpu)));
    std::printf(
        "settings search, the field taking the focus to its frame: median %.1f ms (%s, %lld runs); UI-thread CPU "
        "median %.1f ms (%s)\n",
        median(focusWall), qPrintable(range(focusWall)), static_cast<long long>(focusWall.size()), median(focusCpu),
        qPrintable(range(focusCpu)));
    std::printf(
        "settings search, first key to its frame: median %.1f ms (%s, %lld runs); UI-thread CPU median "
        "%.1f ms (%s); goal < %.0f ms\n",
        median(firstWall), qPrintable(range(firstWall)), static_cast<long long>(firstWall.size()), median(firstCpu),
        qPrintable(range(firstCpu)), firstKeyGoalMs);
    std::printf(
        "settings search, each further key to its frame: median %.1f ms (%s, %lld keys); UI-thread CPU median "
        "%.1f ms (%s)\n",
        median(keyWall), qPrintable(range(keyWall)), static_cast<long long>(keyWall.size()), median(keyCpu),
        qPrintable(range(keyCpu)));
    std::printf(
        "the same window drawn again with nothing changed: median %.1f ms (%s, %lld frames); UI-thread CPU median "
        "%.1f ms (%s)\n",
        median(stillWall), qPrintable(range(stillWall)), static_cast<long long>(stillWall.size()), median(stillCpu),
        qPrintable(range(stillCpu)));
    std::printf(
        "a bare window of the same size drawn again (the platform's floor under every frame): median %.1f ms (%s, "
        "%lld frames); UI-thread CPU median %.1f ms (%s)\n",
        median(bareWall), qPrintable(range(bareWall)), static_cast<long long>(bareWall.size()), median(bareCpu),
        qPrintable(range(bareCpu)));
    std::printf(
        "the results each further key left, drawn again with nothing changed: median %.1f ms (%s, %lld frames); "
        "UI-thread CPU median %.1f ms (%s)\n",
        median(keyStillWall), qPrintable(range(keyStillWall)), static_cast<long long>(keyStillWall.size()),
        median(keyStillCpu), qPrintable(range(keyStillCpu)));
    const double key = median(keyWall);
    const double still = median(stillWall);
    std::printf(
        "goal: a further key's frame <= the still frame of the results it shows + %.0f ms: median %+.1f ms above "
        "it (%s, %lld keys) - %s\n",
        furtherKeyAboveStillMs, median(keyAboveItsStill), qPrintable(range(keyAboveItsStill)),
        static_cast<long long>(keyAboveItsStill.size()),
        median(keyAboveItsStill) <= furtherKeyAboveStillMs ? "met" : "not met");
    std::printf(
        "goal: a further key's frame <= the page's still frame (\"ещё\" shown) + %.0f ms: %.1f ms against %.1f ms "
        "(%+.1f ms above "
        "the still frame, %+.1f ms above the bare window's) - %s\n",
        furtherKeyAboveStillMs, key, still + furtherKeyAboveStillMs, key - still, key - median(bareWall),
        key <= still + furtherKeyAboveStillMs ? "met" : "not met");
    return 0;
}
