// A link that floods the node database with ever new nodes (node information frames with new
// numbers, as many a second as the link delivers): the frames go through the frame pipeline and
// the packet router into a node database on disk while the node list follows it on the UI thread,
// as in the program. Reports the longest time the UI thread did not get to a 5 ms timer (the
// window's longest stall), how many of those waits passed 50 ms, the nodes stored and the memory.
// The goal: the window answers within 50 ms throughout.
//
// On a busy machine a stall can be time the UI thread waited for a core: beside each figure of
// wall time stands the UI thread's own CPU time — in the longest stall, the most between two
// answers, and in all over the flood.
//
//   node_flood_bench [--dir FOLDER] [--rate FRAMES_PER_SECOND] [--seconds S]

#include "app/frame_pipeline.h"
#include "bench_timing.h"
#include "core/proto/messages.h"
#include "mesh/packet_router.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_settings.h"
#include "nodes/system_clock.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_preset.h"
#include "store/live_settings.h"
#include "store/live_sources.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace bench;

namespace {

// "VmRSS" or "VmHWM" of this process in MB.
double memoryMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("dir"), QStringLiteral("Folder of the database files."), QStringLiteral("folder")});
    parser.addOption(
        {QStringLiteral("rate"), QStringLiteral("Frames a second."), QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption(
        {QStringLiteral("seconds"), QStringLiteral("Length of the flood."), QStringLiteral("s"), QStringLiteral("44")});
    parser.process(app);
    QTemporaryDir temp(parser.isSet(QStringLiteral("dir"))
                           ? parser.value(QStringLiteral("dir")) + QStringLiteral("/flood-XXXXXX")
                           : QString());
    const int rate = parser.value(QStringLiteral("rate")).toInt();
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();

    auto appDb = std::make_unique<AppDatabase>(
        std::make_unique<Database>(AppDatabase::defaultOptions(temp.filePath(QStringLiteral("durazodaze.sqlite")))));
    auto nodeDb = std::make_unique<AppDatabase>(
        std::make_unique<Database>(AppDatabase::defaultOptions(temp.filePath(QStringLiteral("node_5.sqlite")))),
        appDb.get());

    LiveSources sources([&]() -> AppDatabase& { return *nodeDb; });
    LiveSettings settings(sources);
    AppSettings typed(
        settings, [&](const QString& key, const QString& text) { return sources.database().setSetting(key, text); });
    LivePreset preset(sources);
    NodeSettings nodeSettings(typed);
    NodeFilterState filter(sources, typed);
    const SystemClock clock{};
    NodeListModel list(sources, preset, filter, nodeSettings, clock);
    spinUntil([&] { return filter.loaded() && settings.ready() && preset.ready(); });
    const double rssBefore = memoryMb("VmRSS:");

    FramePipeline::Options options;
    options.switchNodeDb = [](quint32) { return QtFuture::makeReadyFuture(); };
    options.database = [&]() -> AppDatabase& { return *nodeDb; };
    options.route = [](AppDatabase& db, const QList<durazodaze::FromRadio>& frames) {
        return PacketRouter(db).handleBatch(frames);
    };
    FramePipeline pipeline(options);

    // The link: every 10 ms the frames of that time, unless the pipeline holds it back.
    const int total = rate * seconds;
    int sent = 0;
    const quint32 heardAt = quint32(QDateTime::currentSecsSinceEpoch()) - 60;
    QTimer link;
    link.setInterval(10);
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

    // The window's stand-in: a 5 ms timer; the time between two of its runs beyond the 5 ms is
    // time the UI thread was busy.
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    int over50 = 0;
    double cpuAtTick = 0.0, longestCpuMs = 0.0, mostCpuMs = 0.0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        const double cpuNow = threadCpuMs();
        const double cpu = cpuNow - cpuAtTick;
        cpuAtTick = cpuNow;
        if (gap > longestMs) {
            longestMs = gap;
            longestCpuMs = cpu;
        }
        mostCpuMs = std::max(mostCpuMs, cpu);
        if (gap > 50) ++over50;
    });

    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    cpuAtTick = threadCpuMs();
    const double cpuStart = cpuAtTick;
    ticker.start();
    link.start();
    spinUntil([&] { return sent >= total && pipeline.isIdle(); }, (seconds + 600) * 1000);
    // The node list catches up with the last write.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ticker.stop();
    const double cpuTotalS = (threadCpuMs() - cpuStart) / 1000.0;
    const qint64 stored =
        nodeDb->runSync([](SqlConnection& c) { return c.queryValue(QStringLiteral("SELECT count(*) FROM nodes")); })
            .toLongLong();
    std::printf(
        "%d node frames at %d/s: %.1f s; longest UI stall %lld ms (%.1f ms of it the UI thread's own CPU), %d stalls "
        "over 50 ms — goal: none; the UI thread's most CPU between two answers %.1f ms, %.1f s in all; %lld nodes "
        "stored, %d in the list; RSS %.0f -> %.0f MB (peak %.0f MB)\n",
        total, rate, double(wall.elapsed()) / 1000.0, qlonglong(longestMs), longestCpuMs, over50, mostCpuMs, cpuTotalS,
        qlonglong(stored), list.rowCount(), rssBefore, memoryMb("VmRSS:"), memoryMb("VmHWM:"));
    return 0;
}
