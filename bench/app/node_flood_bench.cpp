// A link that floods the node database with ever new nodes (node information frames with new
// numbers, as many a second as the link delivers): the frames go through the program's frame
// pipeline and packet router into its node database on disk (at most 10 000 nodes, the least
// recently heard go first) while everything the program keeps following the stored nodes on the
// UI thread follows them: the provider container with the node list, the radio figures (the
// radio's own node number known, as while connected), the map's points, the chat list's channels,
// conversations and unread counts, and the chat screens' context with the direct chats titled by
// their peers' nodes (what the first page, the chat list, keeps alive). Reports the longest time
// the UI thread did not get to a 5 ms timer (the window's longest stall), how many of those waits
// passed 50 ms, the nodes stored, the rows of the list and the map, how many readings of the
// stored nodes arrived and the most nodes one of them changed, and the memory. The goal: the
// window answers within 50 ms throughout.
//
// `--list-only` keeps the node list alone on the UI thread (its own sources over the database),
// for the share of the list.
//
// `--window PAGE` runs the program itself in its window (under xvfb-run), on the page it starts on
// (`start`), the nodes page (`nodes`) or the map page (`map`, its tiles from a server on
// 127.0.0.1): what the screens add to the followers. The flood starts once the page is drawn and
// the stored nodes are read.
//
// The figures are also told for the flood and for the time after it apart: from the last frame
// stored until the node list shows every stored node (it may still be applying what the flood
// changed), and two seconds more.
//
// On a busy machine a stall can be time the UI thread waited for a core: beside each figure of
// wall time stands the UI thread's own CPU time — in the longest stall, the most between two
// answers, and in all over the flood.
//
//   node_flood_bench [--dir FOLDER] [--rate FRAMES_PER_SECOND] [--seconds S] [--list-only]
//   xvfb-run -a node_flood_bench --window start|nodes|map [--rate FRAMES_PER_SECOND] [--seconds S]

#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "bench_app.h"
#include "bench_timing.h"
#include "chat/chat_providers.h"
#include "chat/ui/chat_context.h"
#include "chat/ui/chat_ui.h"
#include "core/proto/messages.h"
#include "fake_tiles/local_tiles.h"
#include "map/map_points_model.h"
#include "map/map_providers.h"
#include "mesh/packet_router.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/system_clock.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_preset.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/stored_nodes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace bench;

namespace {

// The node list alone over a node database of its own, as before the other followers came.
struct ListOnly {
    explicit ListOnly(const QTemporaryDir& temp)
        : appDb(openDb(temp.filePath(QStringLiteral("durazodaze.sqlite")))),
          nodeDb(openDb(temp.filePath(QStringLiteral("node_5.sqlite")), appDb.get())),
          sources([this]() -> AppDatabase& { return *nodeDb; }),
          settings(sources),
          typed(settings,
                [this](const QString& key, const QString& text) { return sources.database().setSetting(key, text); }),
          preset(sources),
          nodeSettings(typed),
          filter(sources, typed),
          list(sources, preset, filter, nodeSettings, clock) {
        FramePipeline::Options options;
        options.switchNodeDb = [](quint32) { return QtFuture::makeReadyFuture(); };
        options.database = [this]() -> AppDatabase& { return *nodeDb; };
        options.route = [](AppDatabase& db, const QList<durazodaze::FromRadio>& frames) {
            return PacketRouter(db).handleBatch(frames);
        };
        pipeline = std::make_unique<FramePipeline>(options);
        spinUntil([&] { return filter.loaded() && settings.ready() && preset.ready(); });
    }

    static std::unique_ptr<AppDatabase> openDb(const QString& path, AppDatabase* app = nullptr) {
        return std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path)), app);
    }

    std::unique_ptr<AppDatabase> appDb;
    std::unique_ptr<AppDatabase> nodeDb;
    LiveSources sources;
    LiveSettings settings;
    AppSettings typed;
    LivePreset preset;
    NodeSettings nodeSettings;
    NodeFilterState filter;
    const SystemClock clock{};
    NodeListModel list;
    std::unique_ptr<FramePipeline> pipeline;
};

// The program's provider container and what it keeps following the stored nodes.
struct Program {
    explicit Program(const QTemporaryDir& temp) {
        ProviderContainer::Options options;
        options.documentsFolder = temp.path();
        options.journalFolder = temp.filePath(QStringLiteral("logs"));
        providers = std::make_unique<ProviderContainer>(options);
        wait(providers->prepareNodeDb());
        LiveSources& sources = providers->liveSources();
        // As once the radio told its own node number (that node is not among the flood's).
        sources.setOwnNodeNum(0x0badf00du);
        NodeProviders& nodes = providers->nodeProviders();
        providers->mapProviders();
        providers->chatProviders();
        chatContext = std::make_unique<ChatContext>(*providers);
        chatUi = std::make_unique<ChatUi>(chatContext.get());
        sources.askStoredNodes();
        wait(providers->appSettings().loaded());
        spinUntil([&] {
            return nodes.filter()->loaded() && providers->liveSettings().ready() && providers->livePreset().ready();
        });
    }
    ~Program() {
        chatUi.reset();
        chatContext.reset();
        providers.reset();
    }

    std::unique_ptr<ProviderContainer> providers;
    std::unique_ptr<ChatContext> chatContext;
    std::unique_ptr<ChatUi> chatUi;
};

// The program in its own window, as a user starts it (no automatic connection, the update check
// off), on a page: the followers and the screens that show them.
struct Window {
    explicit Window(const QString& page) : tiles(home.filePath(QStringLiteral("tiles"))) {
        useHome(home, settings());
        window.resize(1280, 800);
        if (!appMain(engine, window, {})) return;
        window.show();
        if (!spinUntil([&] { return window.isExposed(); })) return;
        ProviderContainer& providers = *ShellServices::current().providers();
        if (page != QLatin1String("start")) ShellServices::current().router().go(QLatin1Char('/') + page);
        // As once the radio told its own node number (that node is not among the flood's).
        providers.liveSources().setOwnNodeNum(0x0badf00du);
        NodeListModel* nodes = providers.nodeProviders().nodes();
        started = spinUntil([&] { return nodes->ready(); });
        // The page settled: drawn, its first tiles (on the map) fetched.
        runUntil([] { return false; }, 2000);
    }

    static QList<std::pair<QString, QString>> settings() {
        return {{QStringLiteral("connection.autoConnect"), QStringLiteral("false")},
                {QStringLiteral("db.nodes"), QStringLiteral("[0]")}};
    }

    QTemporaryDir home;
    LocalTiles tiles;
    QQmlEngine engine;
    QQuickWindow window;
    bool started = false;
};

}  // namespace

// The answers of the window's stand-in over one stretch of the run: a 5 ms timer; the time between
// two of its runs beyond the 5 ms is time the UI thread was busy.
struct Stretch {
    qint64 longestMs = 0;
    double longestCpuMs = 0.0;
    int over50 = 0;
    double mostCpuMs = 0.0;
    double cpuMs = 0.0;
    qint64 wallMs = 0;

    void answer(qint64 gap, double cpu) {
        if (gap > longestMs) {
            longestMs = gap;
            longestCpuMs = cpu;
        }
        mostCpuMs = std::max(mostCpuMs, cpu);
        if (gap > 50) ++over50;
    }
};

int main(int argc, char** argv) {
    offscreenWithoutDisplay();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("dir"), QStringLiteral("Folder of the database files."), QStringLiteral("folder")});
    parser.addOption(
        {QStringLiteral("rate"), QStringLiteral("Frames a second."), QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption(
        {QStringLiteral("seconds"), QStringLiteral("Length of the flood."), QStringLiteral("s"), QStringLiteral("44")});
    parser.addOption({QStringLiteral("list-only"), QStringLiteral("The node list alone follows the nodes.")});
    parser.addOption({QStringLiteral("window"),
                      QStringLiteral("The program in its window on this page (start, nodes or map); under xvfb-run."),
                      QStringLiteral("page")});
    parser.process(app);
    QTemporaryDir temp(parser.isSet(QStringLiteral("dir"))
                           ? parser.value(QStringLiteral("dir")) + QStringLiteral("/flood-XXXXXX")
                           : QString());
    const int rate = parser.value(QStringLiteral("rate")).toInt();
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const bool listOnly = parser.isSet(QStringLiteral("list-only"));
    const QString page = parser.value(QStringLiteral("window"));
    if (!page.isEmpty() &&
        !QStringList{QStringLiteral("start"), QStringLiteral("nodes"), QStringLiteral("map")}.contains(page)) {
        std::fprintf(stderr, "--window takes start, nodes or map\n");
        return 1;
    }
    if (!page.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the window is drawn on an X display: run under xvfb-run\n");
        return 1;
    }

    std::unique_ptr<ListOnly> bare;
    std::unique_ptr<Program> program;
    std::unique_ptr<Window> shown;
    if (listOnly) {
        bare = std::make_unique<ListOnly>(temp);
    } else if (!page.isEmpty()) {
        shown = std::make_unique<Window>(page);
        if (!shown->started) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
    } else {
        program = std::make_unique<Program>(temp);
    }
    ProviderContainer* providers = shown     ? ShellServices::current().providers()
                                   : program ? program->providers.get()
                                             : nullptr;
    FramePipeline& pipeline = bare ? *bare->pipeline : providers->framePipeline();
    LiveSources& sources = bare ? bare->sources : providers->liveSources();
    const NodeListModel& list = bare ? bare->list : *providers->nodeProviders().nodes();
    const MapPointsModel* points = bare ? nullptr : providers->mapProviders().points();
    const double rssBefore = memoryMb("VmRSS:");

    // What each reading of the stored nodes brought.
    int readings = 0;
    qsizetype mostChanged = 0, mostRemoved = 0;
    StoredNodes& stored = sources.storedNodes();
    QObject::connect(&stored, &StoredNodes::rowsChanged, [&] {
        ++readings;
        mostChanged = std::max(mostChanged, stored.changedRows().size());
        mostRemoved = std::max(mostRemoved, stored.removedNums().size());
    });

    // The link: every 10 ms the frames of that time, unless the pipeline holds it back.
    const int total = rate * seconds;
    int sent = 0;
    const quint32 heardAt = quint32(QDateTime::currentSecsSinceEpoch()) - 60;
    QTimer link;
    link.setInterval(10);
    link.setTimerType(Qt::PreciseTimer);
    QObject::connect(&link, &QTimer::timeout, [&] {
        if (pipeline.isReadingPaused()) return;
        for (int i = 0; i < rate / 100 && sent < total; ++i, ++sent) {
            durazodaze::FromRadio frame;
            auto* info = frame.mutable_node_info();
            info->set_num(0x10000000u + quint32(sent));
            info->set_last_heard(heardAt + quint32(sent / rate));
            info->mutable_user()->set_long_name("Flood " + std::to_string(sent));
            info->mutable_user()->set_short_name("F");
            pipeline.push(frame);
        }
        if (sent >= total) link.stop();
    });

    // The window's stand-in: a 5 ms timer, its answers counted in the stretch under way.
    Stretch during, after;
    Stretch* now = &during;
    TurnProbe ticker([&](double gap, double cpu) { now->answer(qint64(gap), cpu); });

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadCpuMs();
    ticker.start();
    link.start();
    runUntil([&] { return sent >= total && pipeline.isIdle(); }, (seconds + 600) * 1000);
    during.wallMs = wall.elapsed();
    const double cpuFlood = threadCpuMs();
    during.cpuMs = cpuFlood - cpuStart;
    now = &after;
    const qint64 storedCount =
        sources.database()
            .runSync([](SqlConnection& c) { return c.queryValue(QStringLiteral("SELECT count(*) FROM nodes")); })
            .toLongLong();
    // The node list catches up with the last write (every stored node shown, the last one sent
    // among them), then two seconds more.
    const qint64 lastNum = 0x10000000LL + total - 1;
    const bool caughtUp =
        runUntil([&] { return list.rowCount() == storedCount && list.rowOfNode(lastNum) >= 0; }, 300000);
    const qint64 caughtUpMs = wall.elapsed() - during.wallMs;
    runUntil([] { return false; }, 2000);
    ticker.stop();
    after.wallMs = wall.elapsed() - during.wallMs;
    after.cpuMs = threadCpuMs() - cpuFlood;
    Stretch whole = during.longestMs >= after.longestMs ? during : after;
    whole.over50 = during.over50 + after.over50;
    whole.mostCpuMs = std::max(during.mostCpuMs, after.mostCpuMs);
    const double cpuTotalS = (during.cpuMs + after.cpuMs) / 1000.0;
    const QString mode = listOnly         ? QStringLiteral("the node list alone")
                         : page.isEmpty() ? QStringLiteral("the program's followers")
                                          : QStringLiteral("the program's window on the %1 page").arg(page);
    std::printf(
        "%d node frames at %d/s: %.1f s; longest UI stall %lld ms (%.1f ms of it the UI thread's own CPU), %d stalls "
        "over 50 ms — goal: none; the UI thread's most CPU between two answers %.1f ms, %.1f s in all; %lld nodes "
        "stored, %d in the list, %d on the map; %d readings of the stored nodes (most changed in one %lld, most "
        "removed %lld); RSS %.0f -> %.0f MB (peak %.0f MB) [%s]\n",
        total, rate, double(during.wallMs) / 1000.0, qlonglong(whole.longestMs), whole.longestCpuMs, whole.over50,
        whole.mostCpuMs, cpuTotalS, qlonglong(storedCount), list.rowCount(), points ? points->rowCount() : -1, readings,
        qlonglong(mostChanged), qlonglong(mostRemoved), rssBefore, memoryMb("VmRSS:"), memoryMb("VmHWM:"),
        qPrintable(mode));
    for (const auto& [name, stretch] : {std::pair{"during the flood", &during}, std::pair{"after it", &after}})
        std::printf(
            "  %s (%.1f s): longest UI stall %lld ms (%.1f ms CPU), %d over 50 ms; UI thread CPU %.2f s (%.0f%%)\n",
            name, double(stretch->wallMs) / 1000.0, qlonglong(stretch->longestMs), stretch->longestCpuMs,
            stretch->over50, stretch->cpuMs / 1000.0,
            stretch->wallMs > 0 ? 100.0 * stretch->cpuMs / double(stretch->wallMs) : 0.0);
    std::printf("  the list showed every stored node %.1f s after the last frame was stored%s\n",
                double(caughtUpMs) / 1000.0, caughtUp ? "" : " (not within the guard)");
    std::fflush(stdout);
    return 0;
}
