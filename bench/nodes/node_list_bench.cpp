// The node list of the running application over 3 000 nodes, drawn in a window:
// - one node heard again (it moves to the top of the default order): the work on the UI thread
//   from the new node table until the model holds the new order — filter, sort and the row
//   changes, with the list view following them — and the row changes it sent (never a reset);
// - scrolling the whole list a page at a time: the delegates that exist at each step (the rows in
//   view and the view's cache buffer; everything else is never built) and the time of each step's
//   layout.
//
//   node_list_bench [--nodes N] [--runs N]
//
// Runs on the offscreen platform unless a display is given. The goal: one node heard again costs
// the UI thread at most 1.5 ms.
//
// Where wall time is noisy, count the instructions of the updates alone:
//   valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes node_list_bench --runs 10
// instruments only the UI thread's work of each update (the database's thread goes to files of
// its own); the total of the UI thread's file (callgrind.out.<pid>-01) divided by the runs is the
// instructions of one update.

#include "app/provider_container.h"
#include "bench_app.h"
#include "bench_nodes.h"
#include "bench_timing.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/tables/nodes_table.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace bench;

namespace {

// The delegates of the list that exist now (shown, or kept in the view's cache buffer), and those
// of them inside the visible area.
struct Delegates {
    int alive = 0;
    int inView = 0;
};

Delegates delegates(QQuickItem* list, QSet<QQuickItem*>& everBuilt) {
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const double top = list->property("contentY").toDouble();
    const double bottom = top + list->height();
    Delegates counted;
    for (QQuickItem* child : content->childItems()) {
        if (!child->property("nodeNum").isValid()) continue;
        everBuilt.insert(child);
        if (!child->isVisible()) continue;  // parked in the reuse pool
        ++counted.alive;
        if (child->y() + child->height() > top && child->y() < bottom) ++counted.inView;
    }
    return counted;
}

}  // namespace

int main(int argc, char** argv) {
    offscreenWithoutDisplay();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("nodes"), QStringLiteral("Nodes."), QStringLiteral("n"), QStringLiteral("3000")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("Measured updates."), QStringLiteral("n"), QStringLiteral("30")});
    parser.process(app);
    const int nodeCount = parser.value(QStringLiteral("nodes")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    QTemporaryDir home;
    useHome(home);
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = startApp(engine, window, QSize(1280, 720), QStringLiteral("/nodes"));
    if (!root) return 1;
    ProviderContainer& providers = *ShellServices::current().providers();
    NodeListModel& model = *providers.nodeProviders().nodes();

    // The nodes, heard in the last 17 hours: the default filter (heard within 24 h) keeps them all.
    fillNodes(providers.databaseProvider(), nodeCount, [](NodesCompanion& row, int i) {
        row.rssi = -90 - i % 40;
        row.publicKey = QByteArray(32, char(i));
    });
    QQuickItem* list = nullptr;
    if (!spinUntil([&] {
            list = findNamed(root, QStringLiteral("nodeList"));
            return list && model.rowCount() == nodeCount && list->property("count").toInt() == nodeCount;
        })) {
        std::fprintf(stderr, "the node list did not fill: %d rows\n", model.rowCount());
        return 1;
    }

    // --- One node heard again. ---
    int resets = 0, moves = 0, inserts = 0, removals = 0, changes = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++moves; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    QElapsedTimer work;
    double cpuStart = 0.0;
    QList<double> resort, resortCpu;
    QObject::connect(&model, &NodeListModel::allNodesChanged, [&] {
        CALLGRIND_START_INSTRUMENTATION;
        work.start();
        cpuStart = threadCpuMs();
    });
    QObject::connect(&model, &NodeListModel::nodesChanged, [&] {
        if (!work.isValid()) return;
        resort.append(double(work.nsecsElapsed()) / 1e6);
        resortCpu.append(threadCpuMs() - cpuStart);
        work.invalidate();
        CALLGRIND_STOP_INSTRUMENTATION;
    });
    for (int run = 0; run < runs; ++run) {
        const qint64 num = model.nodeAt(model.count() - 1).num;
        NodesCompanion change;
        change.lastHeard = QDateTime::currentDateTime();
        change.snr = 9.5;
        wait(providers.databaseProvider().nodes().update(change,
                                                         SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)})));
        spinUntil([&] { return model.nodeAt(0).num == num; });
    }
    std::printf(
        "node list, %d nodes: filter, sort and row changes after one node was heard again: %.2f ms on the "
        "UI thread (%.2f ms of CPU; median of %d, worst %.2f ms) — goal ≤ 1.5 ms\n",
        nodeCount, median(resort), median(resortCpu), int(resort.size()), worst(resort));
    std::printf("  row changes for %d updates: %d moves, %d changed rows, %d inserts, %d removals, %d resets\n", runs,
                moves, changes, inserts, removals, resets);

    // --- Scrolling the whole list, a page at a time. ---
    QSet<QQuickItem*> everBuilt;
    list->setProperty("contentY", 0.0);
    QMetaObject::invokeMethod(list, "forceLayout");
    const double page = list->height();
    const double cacheBuffer = list->property("cacheBuffer").toDouble();
    QList<double> steps;
    int mostAlive = 0, mostInView = 0, steps0 = 0;
    for (;;) {
        const double contentY = list->property("contentY").toDouble();
        const double end = list->property("contentHeight").toDouble() - page;
        if (contentY >= end) break;
        QElapsedTimer timer;
        timer.start();
        list->setProperty("contentY", std::min(end, contentY + page));
        QMetaObject::invokeMethod(list, "forceLayout");
        steps.append(double(timer.nsecsElapsed()) / 1e6);
        const Delegates now = delegates(list, everBuilt);
        mostAlive = std::max(mostAlive, now.alive);
        mostInView = std::max(mostInView, now.inView);
        ++steps0;
    }
    QCoreApplication::processEvents();
    const double rowHeight = list->property("contentHeight").toDouble() / nodeCount;
    std::printf("scrolling %d rows (%.0f px each) in %d pages of %.0f px: %.2f ms per page (median, worst %.2f ms)\n",
                nodeCount, rowHeight, steps0, page, median(steps), worst(steps));
    std::printf(
        "  delegates: at most %d at a time, %d of them in view (cache buffer %.0f px ≈ %.0f rows a side); "
        "%d delegate items built over the whole scroll (reused as they leave the view)\n",
        mostAlive, mostInView, cacheBuffer, cacheBuffer / rowHeight, int(everBuilt.size()));
    return 0;
}
