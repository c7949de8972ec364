// The message list over a chat of 100 000 messages, drawn by the application under an X display
// (run under xvfb-run): how much work the first frame at the first unread message takes once the
// feed holds every row, and how many message rows exist at once while 2 000 messages scroll by.
//
// Beside the placing's frame, the floors it is held against, measured in the same run: the chat's
// own still frame (the same window drawn again with nothing changed) and a bare window's still
// frame of the same size (what the platform takes for any frame). The goals: a placing's frame at
// most the chat's still frame + 1 ms; a placing's own work (the UI thread, before its frame) at
// most 4 ms of CPU and 7 M instructions.
//
// Where wall time is noisy, count instructions of the placings alone:
//   xvfb-run -a valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes
//     message_list_bench --rounds 5 --placing-only   (one command line)
// instruments only each placing (the list placed at the first unread message, the rows let go
// deleted); the totals of the first thread (the UI thread, callgrind.out.<pid>-01) divided by the
// rounds are the instructions of one placing. The other threads' files hold what the render thread
// and the rasterizer did meanwhile (a frame still drawn when a placing began), not the placing's.
// A run of the script engine's garbage collection falls into some placings and not others (about
// 6 M instructions when it does): compare runs of the same number of collections (runGC).
// The synchronization of the placings' frames alone (the render thread's file, the one that
// holds QQuickWindowPrivate::syncSceneGraph), with `--frames`, which instruments each placing's
// frame instead of the placing:
//   xvfb-run -a valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes
//     --toggle-collect='QQuickWindowPrivate::syncSceneGraph()' message_list_bench --rounds 5
//     --placing-only --frames   (one command line)
// `--placing-only` stops after the placings and the still frames (the cost of a row and the
// scrolling are left out).
#include "bench_app.h"
#include "bench_timing.h"

#include "app/provider_container.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/read_marker.h"
#include "chat/ui/feed_filter_model.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/messages_companion.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

constexpr int messageCount = 100000;
constexpr int unread = 30;
constexpr int scrolled = 2000;

bool settle(const std::function<bool()>& done, int seconds = 300) { return bench::spinUntil(done, seconds * 1000); }

template <class T>
T await(QFuture<T> future) {
    return bench::wait(future);
}

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name && item->isVisible()) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, found);
}

// The message rows in use (on screen or in the cache buffer), and the rows made, counting those
// kept hidden for reuse.
struct Rows {
    int inUse = 0;
    int made = 0;
};
Rows rowsOf(QQuickItem* list) {
    auto* content = list->property("contentItem").value<QQuickItem*>();
    Rows rows;
    for (QQuickItem* child : content->childItems()) {
        if (!child->property("packetId").isValid()) continue;
        ++rows.made;
        if (child->isVisible()) ++rows.inUse;
    }
    return rows;
}
int builtRows(QQuickItem* list) { return rowsOf(list).inUse; }

// A frame's time and four of its stages, in milliseconds.
struct Frame {
    double ms = 0;
    // From the animations advanced to the synchronization begun: the items' polish.
    double polishMs = 0;
    double syncMs = 0;
    double renderMs = 0;
    double swapMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the list is drawn on an X display: run under xvfb-run\n");
        return 1;
    }
    QApplication app(argc, argv);
    // The history is on disk before the application starts, as a user's is: 100 000 messages of
    // one channel, from a few senders, one every 30 seconds, and a small chat to open first. Stored
    // while the application runs, they would be new messages to it, and its watchers would read
    // them all through the rounds.
    const QString key = QStringLiteral("bench");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-qint64(messageCount) * 30);
    QTemporaryDir home;
    // The node database of radio 0 is the one a profile without a radio list opens.
    bench::useHome(home, {{QStringLiteral("connection.autoConnect"), QStringLiteral("false")},
                          {QStringLiteral("db.nodes"), QStringLiteral("[0]")},
                          {AppSettingKeys::channelRead(key),
                           readMarkText(start.addSecs(qint64(messageCount - unread - 1) * 30))}});
    {
        const QString insert = QStringLiteral(
            "INSERT INTO \"messages\" (\"packet_id\", \"from_num\", \"to_num\", \"channel\", \"channel_key\", "
            "\"body\", \"rx_time\", \"heard_on_radio\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        QElapsedTimer clock;
        clock.start();
        auto nodeDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::nodeDbName(0)));
        await(nodeDb->transaction([&](SqlConnection& t) {
            const SqlConnection::Prepared statement = t.prepare(insert);
            for (int i = 0; i < messageCount; ++i)
                t.exec(statement,
                       {qlonglong(100000 + i), qlonglong(0x10000000LL + (i / 3) % 7), 4294967295LL, qlonglong(0), key,
                        QStringLiteral("Сообщение %1%2").arg(i).arg(i % 4 == 0 ? "\nи вторая строка" : ""),
                        start.addSecs(qint64(i) * 30), true});
            for (int i = 0; i < 50; ++i)
                t.exec(statement, {qlonglong(900000 + i), qlonglong(0x10000000LL), 4294967295LL, qlonglong(1),
                                   QStringLiteral("warm"), QStringLiteral("Разминка %1").arg(i),
                                   start.addSecs(qint64(i) * 30), true});
        }));
        std::printf("stored %d messages in %lld ms\n", messageCount, static_cast<long long>(clock.elapsed()));
        await(nodeDb->close());
    }

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 720);
    if (!appMain(engine, window, {})) return 1;
    window.show();
    if (!settle([&] { return window.isExposed(); }, 60)) return 1;
    QQuickItem* root = window.contentItem()->childItems().value(0);
    ProviderContainer& providers = *ShellServices::current().providers();
    QElapsedTimer clock;

    ChatFeedModel* feed = providers.chatProviders().feed(key);
    feed->setLimit(messageCount);
    clock.restart();
    if (!settle([&] { return feed->ready() && feed->count() == messageCount; })) return 1;
    std::printf("feed of %d rows ready in %lld ms (query and rows, before any drawing)\n", feed->count(),
                static_cast<long long>(clock.elapsed()));

    // The rows the list shows, taken from the feed (ignored nodes, the word filter, reactions).
    {
        clock.restart();
        FeedFilterModel shown;
        shown.setFeed(feed);
        std::printf("shown rows over the feed: %d rows in %lld ms\n", shown.rowCount(),
                    static_cast<long long>(clock.elapsed()));
    }

    AppRouter& router = ShellServices::current().router();
    const auto placedList = [&]() -> QQuickItem* {
        QVariant page;
        QMetaObject::invokeMethod(root, "currentPage", Q_RETURN_ARG(QVariant, page));
        auto* item = page.value<QQuickItem*>();
        QList<QQuickItem*> lists;
        if (item) collect(item, QStringLiteral("messageList"), lists);
        QQuickItem* found = lists.value(0);
        return found && found->property("reporting").toBool() ? found : nullptr;
    };
    // A small chat first: the conversation's page is made and its code compiled before the
    // figures are taken.
    router.go(QStringLiteral("/chat/warm"));
    if (!settle([&] { return placedList() && placedList()->property("chatId").toString() == QLatin1String("warm"); }))
        return 1;

    // Opening the chat: the list over every row, placed at the first unread message.
    clock.restart();
    router.go(QStringLiteral("/chat/bench"));
    QQuickItem* list = nullptr;
    settle([&] {
        list = placedList();
        return list && list->property("chatId").toString() == QLatin1String("bench");
    });
    if (!list) return 1;
    const qint64 toPlaced = clock.elapsed();
    const int dividerRow = list->property("dividerRow").toInt();
    std::printf("route to the placed list: %lld ms (the page, reading the read mark and the unread count, the list)\n",
                static_cast<long long>(toPlaced));

    // The list's own work once its rows are there: placing it at the first unread message (from
    // the newest end, building the rows on the way) and drawing that frame.
    // The frame is the one begun after the request: a frame still drawn on the render thread
    // when it came (one the list asked for on its own) swaps first, and its swap is not this one's.
    // The render thread takes frames one after another, so the frame synchronized after the begin
    // is this frame.
    // The stages of the frame are timed as well: the scene graph synchronized with the items
    // (both threads stopped), the scene rendered, then swapped (where a software rasterizer does
    // most of its drawing).
    const auto frameOf = [&](QQuickWindow& target) {
        QElapsedTimer timer;
        std::atomic<bool> begun = false;
        // Milliseconds from the begin: synchronizing begun and done, rendering begun and done, swapped.
        std::array<std::atomic<double>, 5> at;
        for (auto& stage : at) stage = -1;
        const auto stamp = [&](int stage) {
            if (at[stage] >= 0 || (stage > 0 && at[stage - 1] < 0)) return;
            at[stage] = double(timer.nsecsElapsed()) / 1e6;
        };
        QList<QMetaObject::Connection> connections;
        connections << QObject::connect(
            &target, &QQuickWindow::afterAnimating, &target,
            [&] {
                if (begun) return;
                timer.start();
                begun = true;
            },
            Qt::DirectConnection);
        connections << QObject::connect(
            &target, &QQuickWindow::beforeSynchronizing, &target,
            [&] {
                if (begun) stamp(0);
            },
            Qt::DirectConnection);
        connections << QObject::connect(
            &target, &QQuickWindow::afterSynchronizing, &target, [&] { stamp(1); }, Qt::DirectConnection);
        connections << QObject::connect(
            &target, &QQuickWindow::beforeRendering, &target, [&] { stamp(2); }, Qt::DirectConnection);
        connections << QObject::connect(
            &target, &QQuickWindow::afterRendering, &target, [&] { stamp(3); }, Qt::DirectConnection);
        connections << QObject::connect(
            &target, &QQuickWindow::frameSwapped, &target, [&] { stamp(4); }, Qt::DirectConnection);
        target.requestUpdate();
        settle([&] { return at[4] >= 0; });
        for (const QMetaObject::Connection& connection : std::as_const(connections)) QObject::disconnect(connection);
        return Frame{at[4], at[0], at[1] - at[0], at[3] - at[2], at[4] - at[3]};
    };
    const auto frameWork = [&] { return frameOf(window); };
    QList<double> placingMs;
    QList<double> placingCpuMs;
    QList<double> frameMs;
    QList<Frame> frames;
    QList<double> sumMs;
    // More rounds for a profile of the placing: `--rounds N`.
    const int roundsAt = QCoreApplication::arguments().indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 ? std::max(1, QCoreApplication::arguments().value(roundsAt + 1).toInt()) : 30;
    // `--frames`: callgrind counts the placings' frames instead of the placings (see the head of
    // this file).
    const bool countFrames = QCoreApplication::arguments().contains(QStringLiteral("--frames"));
    for (int round = 0; round < rounds; ++round) {
        QMetaObject::invokeMethod(list, "toNewestEnd");
        frameWork();
        QElapsedTimer timer;
        const double cpu = bench::threadCpuMs();
        timer.start();
        if (!countFrames) CALLGRIND_START_INSTRUMENTATION;
        QMetaObject::invokeMethod(list, "position");
        // The rows let go on the way are deleted before the frame, as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!countFrames) CALLGRIND_STOP_INSTRUMENTATION;
        const double placed = double(timer.nsecsElapsed()) / 1e6;
        placingCpuMs.append(bench::threadCpuMs() - cpu);
        if (countFrames) CALLGRIND_START_INSTRUMENTATION;
        const Frame drawn = frameWork();
        if (countFrames) CALLGRIND_STOP_INSTRUMENTATION;
        placingMs.append(placed);
        frameMs.append(drawn.ms);
        frames.append(drawn);
        sumMs.append(placed + drawn.ms);
    }
    QVariant top;
    QMetaObject::invokeMethod(list, "builtRow", Q_RETURN_ARG(QVariant, top), Q_ARG(QVariant, false));
    std::printf(
        "opened at row %d (the first unread; the top row on screen %d), medians of %d rounds: placing %.1f ms "
        "(rows let go deleted; UI thread CPU %.1f ms), its frame %.1f ms (polish, sync, render and swap), together "
        "%.1f ms, worst "
        "together %.1f ms; %d rows built\n",
        dividerRow, top.toInt(), rounds, bench::median(placingMs), bench::median(placingCpuMs), bench::median(frameMs),
        bench::median(sumMs), bench::worst(sumMs), builtRows(list));
    std::printf("placing and its frame together: median %.1f ms, range %.1f-%.1f ms\n", bench::median(sumMs),
                *std::min_element(sumMs.begin(), sumMs.end()), bench::worst(sumMs));

    // The floors, in this run: the chat drawn again with nothing changed, then a bare window of the
    // same size alone on the screen, as the application's window was.
    QList<double> stillMs;
    QList<Frame> stillFrames;
    for (int round = 0; round < rounds; ++round) {
        stillFrames.append(frameWork());
        stillMs.append(stillFrames.back().ms);
    }
    QList<double> bareMs;
    {
        window.hide();
        QQuickWindow bare;
        bare.setColor(window.color());
        bare.resize(window.size());
        bare.show();
        if (!settle([&] { return bare.isExposed(); }, 60)) return 1;
        frameOf(bare);
        for (int round = 0; round < rounds; ++round) bareMs.append(frameOf(bare).ms);
        bare.hide();
        window.show();
        if (!settle([&] { return window.isExposed(); }, 60)) return 1;
        frameWork();
    }
    const auto range = [](const QList<double>& values) {
        return QString::asprintf("%.1f-%.1f", *std::min_element(values.begin(), values.end()), bench::worst(values));
    };
    const double still = bench::median(stillMs);
    std::printf("the chat's still frame (drawn again, nothing changed): median %.1f ms (%s, %d frames)\n", still,
                qPrintable(range(stillMs)), int(stillMs.size()));
    std::printf("a bare window's still frame of the same size (the platform's floor): median %.1f ms (%s, %d frames)\n",
                bench::median(bareMs), qPrintable(range(bareMs)), int(bareMs.size()));
    const double frame = bench::median(frameMs);
    std::printf("goal: a placing's frame <= the chat's still frame + 1 ms: %.1f ms against %.1f ms (%+.1f ms) - %s\n",
                frame, still + 1, frame - still, frame <= still + 1 ? "met" : "not met");
    // Where the placing's frame takes more than the still frame: the new rows' scene-graph nodes
    // made and filled at the synchronization, their geometry and pictures uploaded as it renders,
    // the rasterizer's drawing at the swap.
    const auto stage = [&](double Frame::*part) {
        QList<double> placingStage;
        QList<double> stillStage;
        for (const Frame& f : std::as_const(frames)) placingStage.append(f.*part);
        for (const Frame& f : std::as_const(stillFrames)) stillStage.append(f.*part);
        return bench::median(placingStage) - bench::median(stillStage);
    };
    std::printf(
        "the placing's frame above the still frame, stage by stage (medians): polishing %+.2f ms, synchronizing "
        "%+.2f ms, rendering %+.2f ms, swapping %+.2f ms\n",
        stage(&Frame::polishMs), stage(&Frame::syncMs), stage(&Frame::renderMs), stage(&Frame::swapMs));
    const double cpu = bench::median(placingCpuMs);
    std::printf(
        "goal: a placing's own work <= 4 ms of UI-thread CPU: %.1f ms (%s) - %s; and <= 7 M instructions "
        "(callgrind, see the head of this file)\n",
        cpu, qPrintable(range(placingCpuMs)), cpu <= 4 ? "met" : "not met");

    if (QCoreApplication::arguments().contains(QStringLiteral("--placing-only"))) return 0;

    // What one row costs: a viewport far from any row in use, without the cache buffer; taken
    // from the rows kept for reuse, then made anew with reuse off. And the frame that shows such a
    // viewport: every row in it shows other messages than before (texts, times and footers new).
    struct RowCost {
        double rows = 0;
        double perRow = 0;
        QList<double> frames;
    };
    const auto rowCost = [&] {
        list->setProperty("cacheBuffer", 0);
        QMetaObject::invokeMethod(list, "forceLayout");
        QList<double> perRow;
        RowCost cost;
        int rows = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 5000 + (round * 1000) % 90000),
                                      Q_ARG(int, 0));
            QMetaObject::invokeMethod(list, "forceLayout");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const double spent = double(timer.nsecsElapsed()) / 1e6;
            const int built = builtRows(list);
            rows += built;
            perRow.append(spent / std::max(1, built));
            cost.frames.append(frameWork().ms);
        }
        list->setProperty("cacheBuffer", 600);
        cost.rows = double(rows) / rounds;
        cost.perRow = bench::median(perRow);
        return cost;
    };
    {
        const RowCost reused = rowCost();
        list->setProperty("reuseItems", false);
        const RowCost made = rowCost();
        list->setProperty("reuseItems", true);
        std::printf(
            "a viewport of %.1f rows far away: %.2f ms a row given to rows kept for reuse, %.2f ms a row made anew "
            "(medians of %d rounds)\n",
            reused.rows, reused.perRow, made.perRow, rounds);
        std::printf(
            "its frame (polish, sync, render and swap): median %.1f ms (%s) with rows kept for reuse, %.1f ms (%s) "
            "with rows made anew\n",
            bench::median(reused.frames), qPrintable(range(reused.frames)), bench::median(made.frames),
            qPrintable(range(made.frames)));
    }

    // Scrolling through 2 000 messages towards older ones, a viewport at a time.
    const double height = list->height();
    const double cache = list->property("cacheBuffer").toDouble();
    int most = 0;
    int least = 1 << 30;
    int mostMade = 0;
    clock.restart();
    int steps = 0;
    QVariant first;
    QMetaObject::invokeMethod(list, "builtRow", Q_RETURN_ARG(QVariant, first), Q_ARG(QVariant, true));
    while (true) {
        QVariant row;
        QMetaObject::invokeMethod(list, "builtRow", Q_RETURN_ARG(QVariant, row), Q_ARG(QVariant, true));
        if (row.toInt() >= first.toInt() + scrolled) break;
        list->setProperty("contentY", list->property("contentY").toDouble() - height / 2);
        QMetaObject::invokeMethod(list, "forceLayout");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Rows rows = rowsOf(list);
        most = std::max(most, rows.inUse);
        least = std::min(least, rows.inUse);
        mostMade = std::max(mostMade, rows.made);
        ++steps;
    }
    const qint64 scrollMs = clock.elapsed();
    // Rows that fit in the viewport and the cache buffer above and below it, at the smallest row.
    std::printf(
        "scrolled %d messages in %d steps (%lld ms): at most %d rows in use at once, at least %d; at most %d rows "
        "made, those kept for reuse included; viewport %.0f px, cache buffer %.0f px each side\n",
        scrolled, steps, static_cast<long long>(scrollMs), most, least, mostMade, height, cache);
    return 0;
}
