// A node-database download through the frame pipeline and the packet router, the frames arriving
// back to back as they do from a radio: once with every frame a batch of its own (a commit per
// frame), once with the waiting frames handed on together in batches of up to G frames. Both runs write to fresh files
// in the same folder, by default the system's temporary folder (on disk, so that each commit waits for the disk as it
// does on a user's machine).
//
//   frame_pipeline_bench [--dir FOLDER] [--nodes N] [--group G]

#include "app/frame_pipeline.h"
#include "core/proto/messages.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/sql/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace durazodaze;

namespace {

constexpr quint32 ownNode = 0x12345678;

QList<FromRadio> downloadFrames(int nodes) {
    QList<FromRadio> frames;
    FromRadio frame;
    frame.mutable_my_info()->set_my_node_num(ownNode);
    frames.append(frame);
    for (int i = 0; i < 8; ++i) {
        frame.Clear();
        frame.mutable_channel()->set_index(i);
        frame.mutable_channel()->set_role(i == 0 ? Channel_Role_PRIMARY : Channel_Role_DISABLED);
        frames.append(frame);
    }
    frame.Clear();
    frame.mutable_config()->mutable_lora()->set_use_preset(true);
    frames.append(frame);
    const quint32 base = quint32(QDateTime::currentSecsSinceEpoch()) - 86400;
    for (int i = 0; i < nodes; ++i) {
        frame.Clear();
        NodeInfo* info = frame.mutable_node_info();
        const quint32 num = i == 0 ? ownNode : 0x10000000u + quint32(i) * 7919u;
        info->set_num(num);
        info->mutable_user()->set_long_name(QStringLiteral("Узел %1").arg(i).toStdString());
        info->mutable_user()->set_short_name(QStringLiteral("N%1").arg(i % 100).toStdString());
        info->mutable_device_metrics()->set_battery_level(quint32(i % 101));
        info->set_last_heard(base + quint32(i) * 7);
        info->set_snr(float(i % 40) / 4 - 5);
        frames.append(frame);
    }
    return frames;
}

// Milliseconds until every frame is stored; -1 on a failure.
qint64 run(const QString& folder, const QList<FromRadio>& frames, int group) {
    AppDatabase appDb(std::make_unique<Database>(AppDatabase::defaultOptions(folder + QStringLiteral("/app.sqlite"))));
    AppDatabase nodeDb(std::make_unique<Database>(AppDatabase::nodeDbOptions(folder + QStringLiteral("/node.sqlite"))),
                       &appDb);
    appDb.runSync([](SqlConnection&) {});
    nodeDb.runSync([](SqlConnection&) {});

    int failures = 0;
    FramePipeline::Options options;
    options.switchNodeDb = [](quint32) { return QtFuture::makeReadyFuture(); };
    options.database = [&nodeDb]() -> AppDatabase& { return nodeDb; };
    options.route = [](AppDatabase& db, const QList<FromRadio>& frames) {
        return PacketRouter(db).handleBatch(frames);
    };
    options.onFailure = [&failures](const QString& error, const std::optional<FromRadio>&) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(error));
        ++failures;
    };
    options.maxGroup = group;
    // A commit per frame: each frame is handed over once the one before it is stored (frames in
    // flight would share the database's group commit).
    if (group == 1) options.framesInFlight = 0;
    FramePipeline pipeline(std::move(options));

    QEventLoop loop;
    QObject::connect(&pipeline, &FramePipeline::idle, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    for (const FromRadio& frame : frames) pipeline.push(frame);
    loop.exec();
    const qint64 ms = qMax<qint64>(clock.elapsed(), 1);
    return failures == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder for the database files."),
                                       QStringLiteral("folder"), QDir::tempPath());
    const QCommandLineOption nodesOption(QStringLiteral("nodes"), QStringLiteral("Node entries of the download."),
                                         QStringLiteral("n"), QStringLiteral("3000"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Most frames in one batch."),
                                         QStringLiteral("g"), QStringLiteral("200"));
    parser.addOptions({dirOption, nodesOption, groupOption});
    parser.process(app);

    const QList<FromRadio> frames = downloadFrames(qMax(1, parser.value(nodesOption).toInt()));
    const int group = qMax(2, parser.value(groupOption).toInt());
    QTemporaryDir single(parser.value(dirOption) + QStringLiteral("/frame_pipeline_bench-XXXXXX"));
    QTemporaryDir grouped(parser.value(dirOption) + QStringLiteral("/frame_pipeline_bench-XXXXXX"));
    if (!single.isValid() || !grouped.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(parser.value(dirOption)));
        return 1;
    }
    std::printf("frame_pipeline_bench: %lld frames back to back, files in %s\n", static_cast<long long>(frames.size()),
                qPrintable(parser.value(dirOption)));
    const qint64 oneByOne = run(single.path(), frames, 1);
    const qint64 shared = run(grouped.path(), frames, group);
    if (oneByOne < 0 || shared < 0) return 1;
    std::printf("a commit per frame:          %lld ms, %.0f frames/s\n", static_cast<long long>(oneByOne),
                double(frames.size()) * 1000.0 / double(oneByOne));
    std::printf("up to %d frames per batch:  %lld ms, %.0f frames/s\n", group, static_cast<long long>(shared),
                double(frames.size()) * 1000.0 / double(shared));
    std::printf("ratio:                       %.1f\n", double(oneByOne) / double(shared));
    return 0;
}
