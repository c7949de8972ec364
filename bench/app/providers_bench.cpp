// The screens' two busiest lists over large databases on disk:
// - opening a chat: a feed model over a channel of 100 000 messages, from its creation until the
//   first page of 100 rows is in the model (ready for the view);
// - the node list over 3 000 nodes with the default filter: the work on the UI thread after one
//   node changed (filter, sort and row changes), and the whole round trip from the write until the
//   model holds the new order.
//
//   providers_bench [--dir FOLDER] [--messages N] [--nodes N] [--runs N]

#include "bench_nodes.h"
#include "bench_timing.h"
#include "chat/chat_feed_model.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_settings.h"
#include "nodes/system_clock.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_preset.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace bench;

namespace {

constexpr qint64 broadcast = 0xFFFFFFFFll;

std::unique_ptr<AppDatabase> openDb(const QString& path, AppDatabase* app) {
    return std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path)), app);
}

void fillMessages(AppDatabase& db, int count) {
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    wait(db.transaction([count, start](SqlConnection& c) {
        for (int i = 0; i < count; ++i) {
            MessagesCompanion row = MessagesCompanion::insert(
                i + 1, 0x1000 + i % 50, broadcast, QStringLiteral("сообщение номер %1").arg(i), start.addSecs(i * 20));
            row.channelKey = QStringLiteral("longfast");
            row.channel = 0;
            row.heardOnRadio = true;
            MessagesTable::insertOn(c, row);
        }
    }));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("dir"), QStringLiteral("Folder of the database files."), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Messages in the channel."), QStringLiteral("n"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("nodes"), QStringLiteral("Nodes."), QStringLiteral("n"), QStringLiteral("3000")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("Measured runs."), QStringLiteral("n"), QStringLiteral("30")});
    parser.process(app);
    QTemporaryDir temp(parser.isSet(QStringLiteral("dir"))
                           ? parser.value(QStringLiteral("dir")) + QStringLiteral("/providers-XXXXXX")
                           : QString());
    const int messages = parser.value(QStringLiteral("messages")).toInt();
    const int nodeCount = parser.value(QStringLiteral("nodes")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    auto appDb = openDb(temp.filePath(QStringLiteral("durazodaze.sqlite")), nullptr);
    auto nodeDb = openDb(temp.filePath(QStringLiteral("node_1.sqlite")), appDb.get());
    std::printf("filling %d messages and %d nodes in %s\n", messages, nodeCount, qPrintable(temp.path()));
    fillMessages(*nodeDb, messages);
    fillNodes(*nodeDb, nodeCount);

    LiveSources sources([&]() -> AppDatabase& { return *nodeDb; });

    // Opening a chat.
    QList<double> open;
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        ChatFeedModel feed(sources, QStringLiteral("longfast"));
        spinUntil([&] { return feed.rowCount() == ChatFeedModel::pageSize; });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (run > 0)  // the first run warms the file cache
            open.append(ms);
    }
    std::printf("chat feed, %d messages: first page of %d rows in %.2f ms (median of %d, worst %.2f ms)\n", messages,
                ChatFeedModel::pageSize, median(open), int(open.size()), worst(open));

    // The node list after one node update.
    LiveSettings settings(sources);
    AppSettings typed(
        settings, [&](const QString& key, const QString& text) { return sources.database().setSetting(key, text); });
    LivePreset preset(sources);
    NodeSettings nodeSettings(typed);
    NodeFilterState filter(sources, typed);
    const SystemClock clock{};
    NodeListModel list(sources, preset, filter, nodeSettings, clock);
    spinUntil([&] { return filter.loaded() && list.rowCount() == nodeCount && settings.ready() && preset.ready(); });
    QElapsedTimer work;
    double cpuStart = 0.0;
    QList<double> resort, resortCpu, roundTrip;
    QObject::connect(&list, &NodeListModel::allNodesChanged, [&] {
        work.start();
        cpuStart = threadCpuMs();
    });
    QObject::connect(&list, &NodeListModel::nodesChanged, [&] {
        resort.append(double(work.nsecsElapsed()) / 1e6);
        resortCpu.append(threadCpuMs() - cpuStart);
    });
    for (int run = 0; run < runs; ++run) {
        // The oldest node is heard again and moves to the top.
        const qint64 num = list.nodeAt(list.count() - 1).num;
        NodesCompanion change;
        change.lastHeard = QDateTime::currentDateTime();
        QElapsedTimer timer;
        timer.start();
        wait(nodeDb->nodes().update(change, SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)})));
        spinUntil([&] { return list.nodeAt(0).num == num; });
        roundTrip.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "node list, %d nodes: re-sorted after one update in %.2f ms on the UI thread (%.2f ms of CPU; median "
        "of %d, worst %.2f ms); write to new order %.2f ms\n",
        nodeCount, median(resort), median(resortCpu), int(resort.size()), worst(resort), median(roundTrip));
    return 0;
}
