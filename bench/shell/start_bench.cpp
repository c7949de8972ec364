// The program's start against a bare Qt Quick Controls Material window built the same way (the
// same build flags, the same kind of host: an application object, a Quick window and an engine),
// each run as a fresh process:
// - start to first frame: from the moment the process is started until the window's first frame
//   is swapped, on an empty profile and on a profile whose node database holds 3 000 nodes and a
//   chat of 100 000 messages; with the instructions the UI thread ran until then (user space,
//   from main() on, so that the library's loading counts and the program's own loader does not);
// - resident memory: with that loaded profile, the 100 000-message chat open, once the process
//   has settled (its resident size unchanged for two seconds), against the bare window settled
//   the same way;
// - resident memory with a radio: the empty profile connected at start to the build's fake radio
//   (bin/fake_radio) that holds 3 000 nodes; once its node database holds them all (downloaded
//   since the start), settled the same way.
//
//   start_bench [--runs N] [--skip-rss] [--skip-radio] [--radio-nodes N]
//   start_bench --make-profiles <folder>
//
// The second form only writes the two profiles into <folder>/empty and <folder>/loaded, for a
// profiler run of one start:
//   QT_ENABLE_REGEXP_JIT=0 valgrind --tool=callgrind start_bench_child --child app --home <folder>/loaded
// With --separate-threads=yes the first thread is the UI thread; the scene graph's render thread
// (the one that reaches QRhi::endFrame) synchronises the first frame while the UI thread waits,
// then draws it, so the time to the first frame counts both. The software rasteriser compiles its
// shaders on that thread unless the profile's shader cache (its .cache folder) holds them already:
// count the second run on a profile, as the driver below counts runs after a warm-up. The program's
// runs first give that cache's index its disk space, as the program does (host/driver_shader_cache.h).
//
// Runs under an X display (xvfb-run). The program's runs load the deliverable `data/app.so` of
// this build folder through the host's own window class, as the program `tarvolt_mesh` does. The
// two kinds of run take turns (interleaved), so that what else runs on the machine weighs on
// both; pin the bench (taskset) for steadier figures.
//
// The update check is off in both profiles (no request leaves the machine), as is the automatic
// connection.

#include "host/driver_shader_cache.h"
#include "host/engine_project.h"
#include "host/host_window.h"
#include "host/window_placement.h"

#if !defined(START_BENCH_CHILD)
#include "bench_nodes.h"
#include "chat/read_marker.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/nodes_table.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

namespace {

constexpr int loadedNodes = 3000;
constexpr int loadedMessages = 100000;
const QString loadedChat = QStringLiteral("bench");

// Goals, as multiples of (and MiB above) the bare window.
constexpr double startGoal = 1.2;
constexpr double rssGoalMiB = 60.0;

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Instructions this thread runs in user space from its creation on.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        _fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (_fd >= 0) close(_fd);
    }
    // -1 where the system allows no counter.
    qint64 read() const {
        qint64 count = -1;
        if (_fd < 0 || ::read(_fd, &count, sizeof(count)) != sizeof(count)) return -1;
        return count;
    }

private:
    int _fd = -1;
};

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void useHome(const QString& home) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home).filePath(QStringLiteral(".cache")).toUtf8());
    // Where the program keeps its databases on Linux.
    const QString documents = QDir(home).filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    QDir().mkpath(QDir(home).filePath(QStringLiteral(".config")));
    QFile dirs(QDir(home).filePath(QStringLiteral(".config/user-dirs.dirs")));
    if (dirs.open(QIODevice::WriteOnly)) dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
}

// ---- The measured process ----------------------------------------------------------------------

const char* const bareQml = R"(
import QtQuick
import QtQuick.Controls.Material
Page {
    Material.theme: Material.Light
    header: ToolBar {
        Label { anchors.centerIn: parent; text: "Tarvolt Mesh" }
    }
    Column {
        anchors.centerIn: parent
        spacing: 12
        Label { text: "Нет узлов" }
        Button { text: "Подключиться"; highlighted: true }
    }
}
)";

struct ChildOptions {
    bool app = false;
    bool rss = false;
    // The resident size is taken once a line arrives on the standard input (the driver's word
    // that the radio's download is stored), instead of from the first frame on.
    bool rssOnInput = false;
    QString home;
    QString route;
};

int runChild(int argc, char** argv, const ChildOptions& options) {
    InstructionCounter instructions;
    useHome(options.home);
    // The program's own first step, for the profile's shader cache.
    if (options.app) keepDriverShaderCacheSafe();
    QApplication::setApplicationName(QStringLiteral("Tarvolt Mesh"));
    QApplication::setOrganizationDomain(QStringLiteral("ru.tarvolt"));
    QApplication::setApplicationVersion(QStringLiteral(TARVOLT_VERSION_TEXT));
    QApplication application(argc, argv);
    const QString title = QString::fromUtf8(kHostWindowTitle.data(), qsizetype(kHostWindowTitle.size()));
    const QRect logical(kHostWindowRect.x, kHostWindowRect.y, kHostWindowRect.width, kHostWindowRect.height);

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQmlEngine> bareEngine;
    if (options.app) {
        EngineProject project;
        project.dataFolder = QStringLiteral(TARVOLT_DATA_DIR);
        project.appLibrary = QStringLiteral("app.so");
        if (!options.route.isEmpty()) project.entryArguments = {options.route};
        auto host = std::make_unique<HostWindow>(std::move(project));
        if (!host->create(title, logical.topLeft(), logical.size())) {
            std::fprintf(stderr, "start_bench: %s\n", qPrintable(host->lastError()));
            return 1;
        }
        window = std::move(host);
    } else {
        window = std::make_unique<QQuickWindow>();
        window->setTitle(title);
        window->setGeometry(logical);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        bareEngine = std::make_unique<QQmlEngine>();
        QQmlComponent component(bareEngine.get());
        component.setData(bareQml, QUrl(QStringLiteral("qrc:/bare.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            std::fprintf(stderr, "start_bench: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        item->setParentItem(window->contentItem());
        item->setParent(window.get());
        item->setSize(logical.size());
    }
    QApplication::setQuitOnLastWindowClosed(true);

    // The first frame: its time and the UI thread's instructions until then; without --rss the
    // process ends there.
    qint64 residentBefore = -1;
    int steady = 0;
    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 now = residentKiB();
        steady = std::abs(now - residentBefore) * 200 < now ? steady + 1 : 0;  // within 0.5 %
        residentBefore = now;
        // Two seconds unchanged, at least four after the first frame; at most thirty.
        static int samples = 0;
        if ((++samples >= 16 && steady >= 8) || samples >= 120) {
            std::printf("rss %lld\n", static_cast<long long>(now));
            std::fflush(stdout);
            _exit(0);
        }
    });
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(),
        [&] {
            std::printf("frame %lld %lld\n", static_cast<long long>(monotonicNs()),
                        static_cast<long long>(instructions.read()));
            std::fflush(stdout);
            if (!options.rss) _exit(0);
            if (options.rssOnInput) return;
            // This may be the render thread: the sampler starts on its own.
            QMetaObject::invokeMethod(
                &sampler, [&sampler] { sampler.start(); }, Qt::QueuedConnection);
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(options.rssOnInput);
    QObject::connect(&input, &QSocketNotifier::activated, &sampler, [&] {
        input.setEnabled(false);
        sampler.start();
    });
    window->show();
    return application.exec();
}

#if !defined(START_BENCH_CHILD)

// Waits for `future`, running the event loop meanwhile.
void settle(const QFuture<void>& future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A profile in `home`: the update check and the automatic connection off; `loaded` adds the node
// database of radio 0 (the one a profile without a radio list opens) with the nodes and the chat,
// read up to its newest message.
bool makeProfile(const QString& home, bool loaded) {
    useHome(home);
    {
        auto appDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::appDbName()));
        appDb->runSync([](SqlConnection& c) {
            for (const auto& [key, value] :
                 {std::pair{"update.autoCheck", "false"}, std::pair{"connection.autoConnect", "false"},
                  std::pair{"db.nodes", "[0]"}})
                c.exec(QStringLiteral("INSERT OR REPLACE INTO \"app_settings\" (\"key\", \"value\") VALUES (?, ?)"),
                       {QString::fromLatin1(key), QString::fromLatin1(value)});
        });
        settle(appDb->close());
    }
    if (!loaded) return true;
    const QDateTime now = QDateTime::currentDateTime();
    {
        // The chat is read up to its newest message.
        auto appDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::appDbName()));
        appDb->runSync([&](SqlConnection& c) {
            c.exec(QStringLiteral("INSERT OR REPLACE INTO \"app_settings\" (\"key\", \"value\") VALUES (?, ?)"),
                   {AppSettingKeys::channelRead(loadedChat), readMarkText(now)});
        });
        settle(appDb->close());
    }
    auto nodeDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::nodeDbName(0)));
    bench::fillNodes(*nodeDb, loadedNodes, [](NodesCompanion& row, int i) { row.publicKey = QByteArray(32, char(i)); });
    nodeDb->runSync([&](SqlConnection& c) {
        c.transaction([&](SqlConnection& t) {
            const SqlConnection::Prepared insert = t.prepare(QStringLiteral(
                "INSERT INTO \"messages\" (\"packet_id\", \"from_num\", \"to_num\", \"channel\", \"channel_key\", "
                "\"body\", \"rx_time\", \"heard_on_radio\", \"is_outgoing\", \"ack_state\") VALUES (?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?)"));
            const QDateTime first = now.addSecs(-qint64(loadedMessages) * 30);
            for (int i = 0; i < loadedMessages; ++i) {
                // Every tenth message is the radio's own, delivered long ago.
                const bool own = i % 10 == 0;
                t.exec(insert, {qlonglong(100000 + i), qlonglong(own ? 0 : 0x20000000LL + (i / 3) % 7), 4294967295LL,
                                qlonglong(0), loadedChat,
                                QStringLiteral("Сообщение %1%2").arg(i).arg(i % 4 == 0 ? "\nи вторая строка" : ""),
                                first.addSecs(qint64(i) * 30), !own, own, qlonglong(own ? 2 : 0)});
            }
        });
    });
    settle(nodeDb->close());
    return true;
}

// A profile in `home` that connects at start to the radio at `address` (TCP), as after a run that
// last connected to it; the update check off.
bool makeRadioProfile(const QString& home, const QString& address) {
    useHome(home);
    auto appDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::appDbName()));
    settle(appDb->touchRecent(QStringLiteral("tcp"), address, QStringLiteral("fake radio"), std::nullopt));
    appDb->runSync([](SqlConnection& c) {
        for (const auto& [key, value] :
             {std::pair{"update.autoCheck", "false"}, std::pair{"connection.autoConnect", "true"}})
            c.exec(QStringLiteral("INSERT OR REPLACE INTO \"app_settings\" (\"key\", \"value\") VALUES (?, ?)"),
                   {QString::fromLatin1(key), QString::fromLatin1(value)});
    });
    settle(appDb->close());
    return true;
}

// The most nodes any node database of the profile in `home` holds now (0 while none is readable).
qint64 storedNodesIn(const QString& home) {
    qint64 most = 0;
    const QDir documents(QDir(home).filePath(QStringLiteral("Documents")));
    for (const QString& name : documents.entryList({QStringLiteral("*.sqlite")}, QDir::Files)) {
        try {
            SqlConnection reader(documents.filePath(name));
            most = std::max<qint64>(most, reader.queryValue(QStringLiteral("SELECT COUNT(*) FROM nodes")).toLongLong());
        } catch (const std::exception&) {
        }
    }
    return most;
}

// ---- The driver --------------------------------------------------------------------------------

struct Run {
    double ms = -1;
    qint64 instructions = -1;
    qint64 rssKiB = -1;
};

std::optional<Run> measure(const QString& self, bool app, const QString& home, bool rss, const QString& route = {}) {
    QStringList arguments{QStringLiteral("--child"), app ? QStringLiteral("app") : QStringLiteral("bare"),
                          QStringLiteral("--home"), home};
    if (rss) arguments << QStringLiteral("--rss");
    if (!route.isEmpty()) arguments << QStringLiteral("--route") << route;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    child.start(self, arguments);
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    Run run;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "frame" && words.size() == 3) {
            run.ms = double(words[1].toLongLong() - started) / 1e6;
            run.instructions = words[2].toLongLong();
        } else if (words.value(0) == "rss" && words.size() == 2) {
            run.rssKiB = words[1].toLongLong();
        }
    }
    if (run.ms < 0 || (rss && run.rssKiB < 0)) return std::nullopt;
    return run;
}

// The program's resident size, settled, in a fresh profile connected at start to a fake radio of
// `nodes` nodes, taken once its node database holds them all; nothing when the radio or the
// program failed.
std::optional<qint64> radioRssKiB(const QString& self, int nodes) {
    QProcess radio;
    radio.setProcessChannelMode(QProcess::MergedChannels);
    radio.start(QStringLiteral(TARVOLT_BIN_DIR "/fake_radio"),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--nodes"), QString::number(nodes)});
    const auto stopRadio = [&] {
        radio.terminate();
        if (!radio.waitForFinished(5000)) radio.kill();
        radio.waitForFinished();
    };
    static const QRegularExpression listening(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)"));
    QString address;
    for (int i = 0; i < 200 && address.isEmpty() && radio.state() != QProcess::NotRunning; ++i) {
        radio.waitForReadyRead(50);
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(radio.peek(4096)));
        if (match.hasMatch()) address = match.captured(1);
    }
    if (address.isEmpty()) {
        std::fprintf(stderr, "start_bench: the fake radio did not start (bin/fake_radio of this build)\n");
        stopRadio();
        return std::nullopt;
    }
    QTemporaryDir home;
    makeRadioProfile(home.path(), address);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--child"), QStringLiteral("app"), QStringLiteral("--home"), home.path(),
                       QStringLiteral("--rss-on-input")});
    std::optional<qint64> rss;
    QDeadlineTimer guard(180000);
    while (!guard.hasExpired() && child.state() != QProcess::NotRunning && storedNodesIn(home.path()) < nodes)
        child.waitForFinished(250);
    if (child.state() != QProcess::NotRunning && storedNodesIn(home.path()) >= nodes) {
        child.write("sample\n");
        child.waitForFinished(120000);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.value(0) == "rss" && words.size() == 2) rss = words[1].toLongLong();
        }
    } else {
        std::fprintf(stderr, "start_bench: the radio's %d nodes were not stored within three minutes\n", nodes);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    stopRadio();
    return rss;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0) return 0;
    return n % 2 == 1 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QString spread(const QList<double>& values, const char* format) {
    if (values.isEmpty()) return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QString::asprintf(format, median(values), *low, *high);
}

#endif

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child") != 0) continue;
        ChildOptions options;
        for (int j = 1; j + 1 < argc; ++j) {
            if (qstrcmp(argv[j], "--child") == 0) options.app = qstrcmp(argv[j + 1], "app") == 0;
            if (qstrcmp(argv[j], "--home") == 0) options.home = QString::fromLocal8Bit(argv[j + 1]);
            if (qstrcmp(argv[j], "--route") == 0) options.route = QString::fromLocal8Bit(argv[j + 1]);
        }
        for (int j = 1; j < argc; ++j) {
            options.rss = options.rss || qstrcmp(argv[j], "--rss") == 0 || qstrcmp(argv[j], "--rss-on-input") == 0;
            options.rssOnInput = options.rssOnInput || qstrcmp(argv[j], "--rss-on-input") == 0;
        }
        return runChild(argc, argv, options);
    }
#if defined(START_BENCH_CHILD)
    std::fprintf(stderr, "start_bench_child is run by start_bench\n");
    return 1;
#else

    QCoreApplication driver(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the windows are drawn on an X display: run under xvfb-run\n");
        return 1;
    }
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("Runs of each kind."), QStringLiteral("n"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("skip-rss"), QStringLiteral("Only the start figures.")});
    parser.addOption({QStringLiteral("skip-radio"), QStringLiteral("No resident size with a radio.")});
    parser.addOption({QStringLiteral("radio-nodes"), QStringLiteral("Nodes of the fake radio."), QStringLiteral("n"),
                      QStringLiteral("3000")});
    parser.addOption({QStringLiteral("make-profiles"),
                      QStringLiteral("Only write the empty and the loaded profile into <folder> (for a profiler)."),
                      QStringLiteral("folder")});
    parser.process(driver);
    if (parser.isSet(QStringLiteral("make-profiles"))) {
        const QDir folder(parser.value(QStringLiteral("make-profiles")));
        const QString empty = folder.filePath(QStringLiteral("empty"));
        const QString loaded = folder.filePath(QStringLiteral("loaded"));
        if (!QDir().mkpath(empty) || !QDir().mkpath(loaded) || !makeProfile(empty, false) || !makeProfile(loaded, true))
            return 1;
        std::printf("profiles: %s, %s\n", qPrintable(empty), qPrintable(loaded));
        return 0;
    }
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    // The measured processes come from a program of their own: the application library holds
    // the protocol's descriptors, which may be registered once per process.
    const QString self = QCoreApplication::applicationDirPath() + QStringLiteral("/start_bench_child");

    QTemporaryDir emptyHome;
    QTemporaryDir loadedHome;
    if (!makeProfile(emptyHome.path(), false) || !makeProfile(loadedHome.path(), true)) return 1;
    std::printf("start_bench: %d runs of each kind, interleaved; loaded profile: %d nodes, a chat of %d messages\n",
                runs, loadedNodes, loadedMessages);

    struct Series {
        QList<double> ms, instructions;
    };
    Series bare, empty, loaded;
    QList<double> emptyRatio, loadedRatio;
    // A warm-up of each kind first (not counted): the system's file cache holds the libraries.
    for (int r = -1; r < runs; ++r) {
        const auto b = measure(self, false, emptyHome.path(), false);
        const auto e = measure(self, true, emptyHome.path(), false);
        const auto l = measure(self, true, loadedHome.path(), false);
        if (!b || !e || !l) {
            std::fprintf(stderr, "a run did not reach its first frame\n");
            return 1;
        }
        if (r < 0) continue;
        bare.ms.append(b->ms);
        empty.ms.append(e->ms);
        loaded.ms.append(l->ms);
        bare.instructions.append(double(b->instructions));
        empty.instructions.append(double(e->instructions));
        loaded.instructions.append(double(l->instructions));
        emptyRatio.append(e->ms / b->ms);
        loadedRatio.append(l->ms / b->ms);
        std::printf("run %2d: bare %6.1f ms, empty profile %6.1f ms (%.2f×), loaded profile %6.1f ms (%.2f×)\n", r + 1,
                    b->ms, e->ms, e->ms / b->ms, l->ms, l->ms / b->ms);
        std::fflush(stdout);
    }
    // Where the system gives no counter (a virtual machine), callgrind gives the counts, per thread
    // (the UI thread is the first), on profiles written with --make-profiles:
    //   valgrind --tool=callgrind --separate-threads=yes start_bench_child --child app --home <folder>/empty
    const bool counted = bare.instructions.value(0) >= 0;
    const auto mInstructions = [](const Series& s) { return median(s.instructions) / 1e6; };
    const auto uiThread = [&](const Series& s) {
        return counted ? QString::asprintf("; UI thread %.0f M instructions", mInstructions(s)) : QString();
    };
    const auto instructionRatio = [&](const Series& s) {
        return counted ? QString::asprintf("; instructions %.2f×", mInstructions(s) / mInstructions(bare)) : QString();
    };
    if (!counted) std::printf("(no instruction counter on this system: no instruction counts below)\n");
    std::printf("start to first frame, median (min–max) of %d:\n", runs);
    std::printf("  bare Material window:   %s%s\n", qPrintable(spread(bare.ms, "%.1f ms (%.1f–%.1f)")),
                qPrintable(uiThread(bare)));
    std::printf("  program, empty profile:  %s%s\n", qPrintable(spread(empty.ms, "%.1f ms (%.1f–%.1f)")),
                qPrintable(uiThread(empty)));
    std::printf("  program, loaded profile: %s%s\n", qPrintable(spread(loaded.ms, "%.1f ms (%.1f–%.1f)")),
                qPrintable(uiThread(loaded)));
    std::printf("  empty profile / bare:  %s — goal ≤ %.1f×%s\n", qPrintable(spread(emptyRatio, "%.2f× (%.2f–%.2f)")),
                startGoal, qPrintable(instructionRatio(empty)));
    std::printf("  loaded profile / bare: %s — goal ≤ %.1f×%s\n", qPrintable(spread(loadedRatio, "%.2f× (%.2f–%.2f)")),
                startGoal, qPrintable(instructionRatio(loaded)));
    if (parser.isSet(QStringLiteral("skip-rss"))) return 0;

    // Resident memory, settled: the loaded profile with its 100 000-message chat open.
    QList<double> bareRss, appRss, above;
    const int rssRuns = std::max(1, std::min(runs, 5));
    for (int r = 0; r < rssRuns; ++r) {
        const auto b = measure(self, false, emptyHome.path(), true);
        const auto a = measure(self, true, loadedHome.path(), true, QStringLiteral("/chat/") + loadedChat);
        if (!b || !a) {
            std::fprintf(stderr, "a run did not settle\n");
            return 1;
        }
        bareRss.append(double(b->rssKiB) / 1024);
        appRss.append(double(a->rssKiB) / 1024);
        above.append(double(a->rssKiB - b->rssKiB) / 1024);
        std::printf("rss run %d: bare %.1f MiB, program %.1f MiB (bare + %.1f MiB)\n", r + 1, bareRss.last(),
                    appRss.last(), above.last());
        std::fflush(stdout);
    }
    std::printf("resident memory, settled, median (min–max) of %d:\n", rssRuns);
    std::printf("  bare Material window: %s\n", qPrintable(spread(bareRss, "%.1f MiB (%.1f–%.1f)")));
    std::printf("  program, %d nodes and the %d-message chat open: %s\n", loadedNodes, loadedMessages,
                qPrintable(spread(appRss, "%.1f MiB (%.1f–%.1f)")));
    std::printf("  program above bare: %s — goal ≤ bare + %.0f MiB\n",
                qPrintable(spread(above, "%.1f MiB (%.1f–%.1f)")), rssGoalMiB);
    if (parser.isSet(QStringLiteral("skip-radio"))) return 0;

    // With a radio: the empty profile connected at start to a fake radio, its nodes downloaded.
    const int radioNodes = std::max(1, parser.value(QStringLiteral("radio-nodes")).toInt());
    QList<double> radioBare, radioApp, radioAbove;
    for (int r = 0; r < rssRuns; ++r) {
        const auto b = measure(self, false, emptyHome.path(), true);
        const std::optional<qint64> a = radioRssKiB(self, radioNodes);
        if (!b || !a) {
            std::fprintf(stderr, "a run with a radio did not settle\n");
            return 1;
        }
        radioBare.append(double(b->rssKiB) / 1024);
        radioApp.append(double(*a) / 1024);
        radioAbove.append(double(*a - b->rssKiB) / 1024);
        std::printf("rss run %d with a radio: bare %.1f MiB, program %.1f MiB (bare + %.1f MiB)\n", r + 1,
                    radioBare.last(), radioApp.last(), radioAbove.last());
        std::fflush(stdout);
    }
    std::printf("resident memory with a radio, settled, median (min–max) of %d:\n", rssRuns);
    std::printf("  bare Material window: %s\n", qPrintable(spread(radioBare, "%.1f MiB (%.1f–%.1f)")));
    std::printf("  program, connected, the radio's %d nodes downloaded since the start: %s\n", radioNodes,
                qPrintable(spread(radioApp, "%.1f MiB (%.1f–%.1f)")));
    std::printf("  program above bare: %s — goal ≤ bare + %.0f MiB\n",
                qPrintable(spread(radioAbove, "%.1f MiB (%.1f–%.1f)")), rssGoalMiB);
    return 0;
#endif
}
