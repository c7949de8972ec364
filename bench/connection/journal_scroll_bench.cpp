// The journal scrolled with PageDown held, as the user reads through a node download: the program
// in its own window (under xvfb-run), its journal filled with 4 000 lines like those of a node
// download (node information, packets with and without text, the radio's own log; about one line
// in six wraps on the 1 280 px window), the page "/connection/journal" opened and its list given
// the keys, then Home and PageDown held at 30 presses a second for 160 presses (the first press,
// then the key's repeats; X queues the repeats while the program is busy, so a press that is due
// is sent even when the one before it has not been handled yet): from the first line through every
// line to the end. Twice: the first scroll meets every line for the first time, the second shows
// what a scroll costs after it. Then the page is closed, opened again later and scrolled through
// once more, as a user comes back to the journal.
//
// Reports, for each scroll, from the first press until the last one is handled and drawn: the
// longest UI turn (the longest time a 5 ms timer waited between two of its runs: the time the UI
// thread did not get to it) with the UI thread's own CPU time in it (the rest it waited, for a
// core or for the render thread), how many turns were longer than 50 ms, the frames swapped, the
// UI thread's CPU time in all and a press; and the resident memory (RSS) the scroll grew the
// process by and kept (once the allocator gave its free pages back, as the program does once a
// minute while it draws). Also the memory with the page open, after the scrolls and with the page
// closed again, over that with the page closed before it was opened; and for the later visit, the
// memory after its full scroll and with the page closed again, over the page closed before it.
//
// The goals: no UI turn over 50 ms on two cores, the frames of plain text lines, and no memory
// left behind by a scroll beyond what plain text lines leave (within 1 MiB). What the first scroll
// of a run keeps (about 7 MiB) is not the lines': it is the render thread's, the scene graph
// renderer's upload buffers and the software GL driver's buffers, grown to the fullest screenful
// of glyphs drawn and kept for the frames after. Plain text items without reuse keep as much (and
// with the software scene graph, QT_QUICK_BACKEND=software, about 2 MiB). A later scroll keeps
// nothing lasting: its figure goes up or down by about 1 MiB as the render thread's buffers are
// made again, and a whole later visit holds about 1 to 2 MiB, as plain text lines do.
//
//   taskset -c 0,1 xvfb-run -a journal_scroll_bench [--runs N]   N processes (default 5), each
//                                                                 run's figures and their median
//                                                                 and range
//   xvfb-run -a journal_scroll_bench --one                       one run, its figures
//
// The figures of record come from the program's optimised build (build/, g++ -O2).

#include "bench_app.h"
#include "bench_timing.h"

#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace bench;

namespace {

constexpr int journalLines = 4000;
constexpr int presses = 160;
constexpr int pressesPerSecond = 30;

// A line of a node download, as the radio session journals it: its kind ("radio" for frames,
// "node" for the radio's own log) and its screen text. The same seed gives the same lines.
std::pair<JournalKind, QString> downloadLine(QRandomGenerator& random) {
    const auto nodeId = [&] { return QStringLiteral("!%1").arg(random.bounded(0x10000000u, 0xffffffffu), 8, 16); };
    static const QStringList names = {QStringLiteral("Дача у реки"),       QStringLiteral("Base Station 2"),
                                      QStringLiteral("Ретранслятор Гора"), QStringLiteral("Мобильный 🚗"),
                                      QStringLiteral("Node Lisa"),         QStringLiteral("Метеостанция")};
    static const QStringList texts = {
        QStringLiteral("Всем привет!"),
        QStringLiteral("Кто слышит меня на частоте?"),
        QStringLiteral("Проверка связи 👍"),
        QStringLiteral("Завтра в 10 утра собираемся у старой водонапорной башни, берите с собой запасные "
                       "аккумуляторы, антенны и что-нибудь поесть, до вечера далеко 🔋📡"),
        QStringLiteral("ok"),
        QStringLiteral("Сигнал отличный, до ретранслятора на горе 14 км по прямой, SNR 6.25 и rssi около -97 "
                       "на высоте пятого этажа"),
    };
    static const QStringList ports = {QStringLiteral("POSITION_APP"), QStringLiteral("TELEMETRY_APP"),
                                      QStringLiteral("NODEINFO_APP"), QStringLiteral("ROUTING_APP"),
                                      QStringLiteral("NEIGHBORINFO_APP")};
    switch (random.bounded(10)) {
        case 0:
        case 1:
        case 2:
            return {JournalKind::radio, QStringLiteral("%1 %2 %3 (%4)")
                                            .arg(nodeId(), names.at(random.bounded(int(names.size()))),
                                                 QString::number(random.bounded(0x1000), 16),
                                                 QString::number(random.bounded(0x10000), 16).toUpper())};
        case 3:
        case 4:
            return {JournalKind::radio, QStringLiteral("%1 → ^all TEXT_MESSAGE_APP: %2 rssi %3")
                                            .arg(nodeId(), texts.at(random.bounded(int(texts.size()))))
                                            .arg(-60 - random.bounded(60))};
        case 5:
        case 6:
            return {JournalKind::radio, QStringLiteral("%1 → %2 %3 rssi %4")
                                            .arg(nodeId(), nodeId(), ports.at(random.bounded(int(ports.size()))))
                                            .arg(-60 - random.bounded(60))};
        case 7:
            return {JournalKind::node,
                    QStringLiteral("DEBUG [Router] Received routing from=0x%1, id=0x%2, portnum=5, payloadlen=2, "
                                   "hop_limit=3, hop_start=3, via MQTT=0, rx_snr=%3, rx_rssi=%4")
                        .arg(random.bounded(0x10000000u, 0xffffffffu), 8, 16)
                        .arg(random.bounded(0x10000000u, 0xffffffffu), 8, 16)
                        .arg(double(random.bounded(-80, 40)) / 4.0)
                        .arg(-60 - random.bounded(60))};
        case 8:
            return {JournalKind::node, QStringLiteral("INFO  [RadioIf] Lora RX (id=0x%1 fr=0x%2 to=0xffffffff)")
                                           .arg(random.bounded(0x10000000u, 0xffffffffu), 8, 16)
                                           .arg(random.bounded(0x10000000u, 0xffffffffu), 8, 16)};
        default:
            return {JournalKind::radio, QStringLiteral("очередь: свободно %1/16").arg(random.bounded(17))};
    }
}

// The program in its own window, as a user starts it (no automatic connection, the update check
// off), at the connection page, with the journal filled.
struct Program {
    Program() {
        useHome(home, {{QStringLiteral("connection.autoConnect"), QStringLiteral("false")}});
        window.resize(1280, 800);
        if (!appMain(engine, window, {QStringLiteral("/connection")})) return;
        window.show();
        window.requestActivate();
        if (!spinUntil([&] { return window.isExposed(); })) return;
        // The keys go to the active window (a window manager would make it so).
        spinUntil([&] { return window.isActive(); }, 5000);
        Journal& journal = ShellServices::current().providers()->journalProvider();
        QRandomGenerator random(7);
        for (int i = 0; i < journalLines; ++i) {
            const auto [kind, text] = downloadLine(random);
            journal.add(kind, text);
        }
        started = true;
    }

    QQuickItem* list() { return findNamed(window.contentItem(), QStringLiteral("journalList")); }

    QTemporaryDir home;
    QQmlEngine engine;
    QQuickWindow window;
    bool started = false;
};

// The page settled: drawn, the journal file written (its writes wait 2 s).
void settle() {
    runUntil([] { return false; }, 2500);
}

// Posts a key press (or its repeat) or release to the window, as X delivers a key's events.
void postKey(QQuickWindow& window, QEvent::Type type, Qt::Key key, bool repeat = false) {
    QCoreApplication::postEvent(&window, new QKeyEvent(type, key, Qt::NoModifier, QString(), repeat));
}

// Home, then PageDown held from the first line to the end; its figures told under `name`.
bool holdPageDown(QQuickWindow& window, QQuickItem* list, QObject* selection, const QString& name, Figures& figures) {
    postKey(window, QEvent::KeyPress, Qt::Key_Home);
    postKey(window, QEvent::KeyRelease, Qt::Key_Home);
    if (!runUntil([&] { return selection->property("currentRow").toInt() == 0; }, 10000)) return false;
    settle();
    const double before = trimmedMb();

    // The frames swapped (told on the render thread) and the presses handled.
    std::atomic<int> frames = 0;
    const QMetaObject::Connection swaps = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; }, Qt::DirectConnection);
    struct PressCounter : QObject {
        int handled = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_PageDown)
                ++handled;
            return false;
        }
    } counter;
    window.installEventFilter(&counter);

    // The window's stand-in: the UI thread's turns.
    double longest = 0, longestCpu = 0;
    int over50 = 0;
    TurnProbe turns([&](double wall, double cpu) {
        if (wall > longest) {
            longest = wall;
            longestCpu = cpu;
        }
        over50 += wall > 50;
    });

    // The key held: each press posted when it is due.
    QElapsedTimer clock;
    int sent = 0;
    QTimer keys;
    keys.setInterval(5);
    keys.setTimerType(Qt::PreciseTimer);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        for (; sent < presses && clock.elapsed() >= qint64(sent) * 1000 / pressesPerSecond; ++sent)
            postKey(window, QEvent::KeyPress, Qt::Key_PageDown, sent > 0);
        if (sent == presses) {
            postKey(window, QEvent::KeyRelease, Qt::Key_PageDown);
            keys.stop();
        }
    });

    const int framesBefore = frames;
    clock.start();
    const double cpuStart = threadCpuMs();
    turns.start();
    keys.start();
    const bool handled = runUntil([&] { return counter.handled >= presses; }, 120000);
    // The last press drawn.
    const int framesHandled = frames;
    runUntil([&] { return frames > framesHandled; }, 1000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double cpuMs = threadCpuMs() - cpuStart;
    turns.stop();
    window.removeEventFilter(&counter);
    QObject::disconnect(swaps);
    const int drawn = frames - framesBefore;
    const int cursor = selection->property("currentRow").toInt();
    settle();
    const double after = memoryMb("VmRSS:");
    const double kept = trimmedMb();

    const auto tell = [&](const char* figure, double value) {
        figures.tell(name + QLatin1Char(' ') + QString::fromUtf8(figure), value);
    };
    tell("longest UI turn (ms; goal ≤ 50)", longest);
    tell("its UI thread CPU (ms)", longestCpu);
    tell("UI turns over 50 ms (goal 0)", over50);
    tell("frames swapped", drawn);
    tell("time (ms)", ms);
    tell("UI thread CPU (ms)", cpuMs);
    tell("UI thread CPU a press (ms)", cpuMs / presses);
    tell("RSS grown (MiB)", after - before);
    tell("RSS kept (MiB)", kept - before);
    tell("the cursor's line at the end", cursor);
    return handled && cursor == list->property("count").toInt() - 1;
}

// Opens the journal's page and gives its list the keys; the list and its selection.
bool openJournal(Program& program, QQuickItem*& list, QObject*& selection) {
    ShellServices::current().router().go(QStringLiteral("/connection/journal"));
    if (!runUntil(
            [&] {
                list = program.list();
                return list && list->property("count").toInt() >= journalLines;
            },
            30000))
        return false;
    selection = nullptr;
    for (QQuickItem* item = list; item && !selection; item = item->parentItem())
        selection = item->findChild<QObject*>(QStringLiteral("journalSelection"));
    if (!selection) return false;
    settle();
    list->forceActiveFocus();
    return runUntil([&] { return list->hasActiveFocus(); }, 5000);
}

// Back to the connection page, the journal's page gone.
bool closeJournal(Program& program) {
    ShellServices::current().router().go(QStringLiteral("/connection"));
    if (!runUntil([&] { return !program.list(); }, 10000)) return false;
    settle();
    return true;
}

bool runOnce(Figures& figures) {
    Program program;
    if (!program.started) return false;
    QQuickWindow& window = program.window;
    settle();
    const double closed = trimmedMb();

    QQuickItem* list = nullptr;
    QObject* selection = nullptr;
    if (!openJournal(program, list, selection)) return false;
    figures.tell(QStringLiteral("lines listed"), list->property("count").toInt());
    figures.tell(QStringLiteral("RSS with the page open over the page closed (MiB)"), trimmedMb() - closed);

    // The first scroll meets every line for the first time; the second one, after it, shows what
    // a scroll costs once whatever the first one left is there.
    if (!holdPageDown(window, list, selection, QStringLiteral("first scroll:"), figures)) return false;
    if (!holdPageDown(window, list, selection, QStringLiteral("second scroll:"), figures)) return false;
    figures.tell(QStringLiteral("RSS after the scrolls over the page closed (MiB)"), trimmedMb() - closed);

    if (!closeJournal(program)) return false;
    const double closedAgain = trimmedMb();
    figures.tell(QStringLiteral("RSS with the page closed again over before (MiB)"), closedAgain - closed);

    // A later visit, as the user comes back to the journal: the page opened again and scrolled
    // through every line; what the visit holds over the page closed before it.
    if (!openJournal(program, list, selection)) return false;
    if (!holdPageDown(window, list, selection, QStringLiteral("later visit:"), figures)) return false;
    figures.tell(QStringLiteral("later visit: RSS after a full scroll over the page closed (MiB)"),
                 trimmedMb() - closedAgain);
    if (!closeJournal(program)) return false;
    figures.tell(QStringLiteral("later visit: RSS with the page closed again over before it (MiB)"),
                 trimmedMb() - closedAgain);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs, each a new process."), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("one"), QStringLiteral("One run in this process; its figures, one a line.")});
    parser.process(app);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the window is drawn on an X display: run under xvfb-run\n");
        return 1;
    }

    if (parser.isSet(QStringLiteral("one"))) {
        Figures figures;
        if (!runOnce(figures)) {
            std::fprintf(stderr, "the run did not finish\n");
            return 1;
        }
        for (const auto& [name, value] : figures.told()) std::printf("%s\t%.2f\n", qPrintable(name), value);
        return 0;
    }

    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    std::printf("journal_scroll_bench: %d lines, Home and then PageDown held at %d/s for %d presses, twice; %d runs\n",
                journalLines, pressesPerSecond, presses, runs);
    QStringList names;
    QHash<QString, QList<double>> values;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one")});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        QStringList line;
        for (const QString& told : QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QString name = told.section('\t', 0, 0);
            const double value = told.section('\t', 1).toDouble();
            if (!values.contains(name)) names.append(name);
            values[name].append(value);
            line.append(QString::number(value, 'f', 1));
        }
        std::printf("run %d: %s\n", run + 1, qPrintable(line.join(QLatin1Char(' '))));
        std::fflush(stdout);
    }
    for (const QString& name : names) {
        const QList<double>& list = values.value(name);
        const auto [low, high] = std::minmax_element(list.begin(), list.end());
        std::printf("%-60s median %8.1f, range %.1f–%.1f\n", qPrintable(name), median(list), *low, *high);
    }
    return 0;
}
