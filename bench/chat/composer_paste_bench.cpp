// A very long text pasted into the composer, as a new user tries it: the program in its own window
// (under xvfb-run), linked to the fake radio over TCP, the primary channel's conversation open; a
// text of 525 288 characters (1 MiB as the program holds it; Cyrillic and Latin words in
// paragraphs, the same text every run) put on the clipboard and pasted into «Сообщение» with
// Ctrl+V, five keys typed after it, then Ctrl+A and Delete. Beside it, the same steps in a bare
// Qt Quick Controls TextArea (a window with only that field, as wide as the window, the same
// Material style and the same font), in a process of its own so that the memory figures are not
// mixed.
//
// Reports, for each step, from its key until the field holds the change and the frame that draws
// it was swapped: the longest UI turn (the longest time a 5 ms timer waited between two of its
// runs) with the UI thread's CPU in it, the time until drawn, the UI thread's CPU in all and the
// frames swapped; and the resident memory (RSS) after the paste, after the keys and after clearing, each
// as it is and after the allocator gave its free pages back (malloc_trim), over that before the
// paste.
//
// The goals: each key's UI turn within 1.5 times the bare field's; the memory after the paste and
// after clearing within 50 MiB of the bare field's. The composer's own work is a few milliseconds
// of the UI thread a key (it measures a text only as far as it can still fit in five messages). A
// text edit of this Qt builds and draws the glyphs of every line of its text at each change, not
// only of those in view, unless it is told to watch its viewport: then a key's UI turn is no longer
// spent waiting for the render thread, which no longer keeps hundreds of MiB of glyphs either. The
// composer's field watches it; the bare field, as Qt makes it, does not. A field of one's own
// (--field-qml, e.g. composer_field_alone.qml, the composer's field without that) shows what the
// same field costs without it, alone in its window, over the program's window, or over the
// composer's area (--in-composer).
//
//   taskset -c 0,1 xvfb-run -a composer_paste_bench [--runs N]   N runs of each (default 5), each
//                                                               in a new process; each run's
//                                                               figures, their medians and ranges
//   xvfb-run -a composer_paste_bench --one program|bare         one run, its figures
//   ... --field-qml composer_field_alone.qml [--in-composer]    that field in place of the bare
//                                                               one, and over the program's window
//                                                               (or the composer's area) in place
//                                                               of the composer
//
// The figures of record come from the program's optimised build (build/, g++ -O2).

#include "bench_app.h"
#include "bench_timing.h"

#include "app/provider_container.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace bench;

namespace {

constexpr qsizetype pastedLength = 525288;
const QSize windowSize(1280, 800);
// The composer's font: the application's family at the theme's bodyLarge size.
constexpr int fieldPixelSize = 16;

// Cyrillic and Latin words, a few numbers and signs, in sentences and paragraphs of 20 to 200
// words; always the same text of exactly `pastedLength` characters.
QString pastedText() {
    static const QStringList cyrillic = {
        QStringLiteral("привет"),
        QStringLiteral("связь"),
        QStringLiteral("антенна"),
        QStringLiteral("гора"),
        QStringLiteral("ретранслятор"),
        QStringLiteral("завтра"),
        QStringLiteral("вечером"),
        QStringLiteral("сигнал"),
        QStringLiteral("частота"),
        QStringLiteral("проверка"),
        QStringLiteral("хорошо"),
        QStringLiteral("слышно"),
        QStringLiteral("километров"),
        QStringLiteral("Москва"),
        QStringLiteral("дача"),
        QStringLiteral("ёлка"),
        QStringLiteral("щука"),
        QStringLiteral("Журнал"),
        QStringLiteral("шесть"),
        QStringLiteral("и"),
        QStringLiteral("в"),
        QStringLiteral("на"),
        QStringLiteral("что"),
        QStringLiteral("мы"),
    };
    static const QStringList latin = {
        QStringLiteral("LoRa"), QStringLiteral("mesh"),  QStringLiteral("node"),    QStringLiteral("SNR"),
        QStringLiteral("rssi"), QStringLiteral("the"),   QStringLiteral("channel"), QStringLiteral("LongFast"),
        QStringLiteral("GPS"),  QStringLiteral("hello"), QStringLiteral("router"),  QStringLiteral("ok"),
    };
    static const QStringList signs = {QStringLiteral(","), QStringLiteral("."), QStringLiteral(" —"),
                                      QStringLiteral("!"), QStringLiteral("?"), QStringLiteral(":")};
    QRandomGenerator random(11);
    QString text;
    text.reserve(pastedLength + 64);
    while (text.size() < pastedLength) {
        const int words = 20 + int(random.bounded(181));
        for (int w = 0; w < words; ++w) {
            if (w > 0) text.append(QLatin1Char(' '));
            const quint32 pick = random.bounded(10);
            if (pick < 6)
                text.append(cyrillic.at(random.bounded(int(cyrillic.size()))));
            else if (pick < 9)
                text.append(latin.at(random.bounded(int(latin.size()))));
            else
                text.append(QString::number(random.bounded(1000)));
            if (random.bounded(8) == 0) text.append(signs.at(random.bounded(int(signs.size()))));
        }
        text.append(QLatin1Char('\n'));
    }
    text.truncate(pastedLength);
    return text;
}

// The memory settled: what was posted handled, a few frames drawn.
void settle(int ms = 1500) {
    runUntil([] { return false; }, ms);
}

void postKey(QQuickWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString()) {
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

int lengthOf(QQuickItem* field) { return field->property("length").toInt(); }

// One step: the keys posted, then the event loop run until `done` and a frame swapped after it;
// its longest UI turn, that turn's CPU and the time until drawn told under `name`.
bool step(QQuickWindow& window, const QString& name, const std::function<void()>& keys,
          const std::function<bool()>& done, Figures& figures) {
    // The frame that draws the change is the first swapped after the synchronisation that took the
    // window's state once the change was made: a frame already on its way then does not show it,
    // and the next one may come only with the cursor's blink.
    std::atomic<int> frames = 0, syncs = 0, swappedSync = 0;
    int changedAtSync = -1;
    const QMetaObject::Connection synced = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { ++syncs; }, Qt::DirectConnection);
    const QMetaObject::Connection swaps = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            ++frames;
            swappedSync = syncs.load();
        },
        Qt::DirectConnection);
    const QMetaObject::Connection animated = QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] {
        if (changedAtSync < 0 && done()) changedAtSync = syncs;
    });
    double longest = 0, longestCpu = 0;
    TurnProbe turns([&](double wall, double cpu) {
        if (wall > longest) {
            longest = wall;
            longestCpu = cpu;
        }
    });
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    turns.start();
    keys();
    const bool reached = runUntil(done, 60000);
    runUntil([&] { return changedAtSync >= 0 && swappedSync > changedAtSync; }, 5000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double cpuMs = threadCpuMs() - cpuStart;
    turns.stop();
    QObject::disconnect(synced);
    QObject::disconnect(swaps);
    QObject::disconnect(animated);
    figures.tell(name + QStringLiteral(": longest UI turn (ms)"), longest);
    figures.tell(name + QStringLiteral(": its UI thread CPU (ms)"), longestCpu);
    figures.tell(name + QStringLiteral(": until drawn (ms)"), ms);
    figures.tell(name + QStringLiteral(": UI thread CPU until drawn (ms)"), cpuMs);
    figures.tell(name + QStringLiteral(": frames swapped"), frames);
    return reached;
}

// The same steps in either window: paste, five keys, select all and delete.
bool runSteps(QQuickWindow& window, QQuickItem* field, Figures& figures) {
    const QString text = pastedText();
    QGuiApplication::clipboard()->setText(text);
    field->forceActiveFocus();
    if (!runUntil([&] { return field->hasActiveFocus(); }, 5000)) return false;
    settle();
    const double start = memoryMb("VmRSS:");
    const double startTrimmed = trimmedMb();
    figures.tell(QStringLiteral("RSS before the paste (MiB)"), start);

    const auto memory = [&](const QString& when) {
        figures.tell(QStringLiteral("RSS grown, ") + when + QStringLiteral(" (MiB)"), memoryMb("VmRSS:") - start);
        figures.tell(QStringLiteral("RSS grown, ") + when + QStringLiteral(", trimmed (MiB)"),
                     trimmedMb() - startTrimmed);
    };

    if (!step(
            window, QStringLiteral("paste"), [&] { postKey(window, Qt::Key_V, Qt::ControlModifier); },
            [&] { return lengthOf(field) == text.size(); }, figures))
        return false;
    settle();
    memory(QStringLiteral("after the paste"));

    const QString typed = QStringLiteral("ж z.ё");
    QList<double> keyTurns;
    for (qsizetype k = 0; k < typed.size(); ++k) {
        const int before = lengthOf(field);
        Figures one;
        if (!step(
                window, QStringLiteral("key %1").arg(k + 1),
                [&] { postKey(window, Qt::Key_unknown, Qt::NoModifier, typed.mid(k, 1)); },
                [&] { return lengthOf(field) == before + 1; }, one))
            return false;
        for (const auto& [name, value] : one.told()) figures.tell(name, value);
        keyTurns.append(one.told().first().second);
        settle(500);
    }
    figures.tell(QStringLiteral("keys: median UI turn (ms)"), median(keyTurns));
    figures.tell(QStringLiteral("keys: longest UI turn (ms)"), worst(keyTurns));
    settle();
    memory(QStringLiteral("after the keys"));

    if (!step(
            window, QStringLiteral("select all"), [&] { postKey(window, Qt::Key_A, Qt::ControlModifier); },
            [&] {
                return field->property("selectionEnd").toInt() - field->property("selectionStart").toInt() ==
                       lengthOf(field);
            },
            figures))
        return false;
    if (!step(
            window, QStringLiteral("delete"), [&] { postKey(window, Qt::Key_Delete); },
            [&] { return lengthOf(field) == 0; }, figures))
        return false;
    settle(3000);
    memory(QStringLiteral("after clearing"));
    return true;
}

// A field of one's own (--field-qml): made from the file in the window's engine. Its item, or the
// item of object name "composerField" in it; null when it was not made.
QQuickItem* fieldFromFile(QQmlEngine& engine, const QString& file, std::unique_ptr<QObject>& made) {
    QQmlComponent component(&engine, QUrl::fromLocalFile(file));
    made.reset(component.create());
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item)
        std::fprintf(stderr, "the field of %s was not made: %s\n", qPrintable(file),
                     qPrintable(component.errorString()));
    return item;
}

QQuickItem* namedOrItself(QQuickItem* item) {
    QQuickItem* named = findNamed(item, QStringLiteral("composerField"));
    return named ? named : item;
}

// The program in its own window, linked to the fake radio, the primary channel open. With a field
// of one's own, that field lies over the program's window (or over the composer's area) and takes
// the steps instead of the composer: what the program's window costs any field there.
bool runProgram(const QString& fieldQml, bool inComposer, Figures& figures) {
    QTemporaryDir home;
    useHome(home, {{QStringLiteral("connection.autoConnect"), QStringLiteral("false")}});
    FakeRadio radio(6);
    FakeRadioServer server(radio);
    if (!server.listen()) return false;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = startApp(engine, window, windowSize, QStringLiteral("/chat"));
    if (!root) return false;
    window.requestActivate();
    if (!spinUntil([&] { return window.isExposed(); })) return false;
    spinUntil([&] { return window.isActive(); }, 5000);
    ProviderContainer& providers = *ShellServices::current().providers();
    RadioSession& session = providers.radioProvider();
    (void)session.connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
    if (!spinUntil([&] { return session.state() == RadioState::ready; })) {
        std::fprintf(stderr, "the fake radio did not connect\n");
        return false;
    }
    ShellServices::current().router().go(QStringLiteral("/chat/longfast"));
    QQuickItem* field = nullptr;
    if (!runUntil(
            [&] {
                field = findNamed(window.contentItem(), QStringLiteral("composerField"));
                return field && field->isVisible() && field->isEnabled() &&
                       field->property("placeholderText").toString() == QStringLiteral("Сообщение");
            },
            30000)) {
        std::fprintf(stderr, "no composer that can send in the primary channel\n");
        return false;
    }
    std::unique_ptr<QObject> own;
    if (!fieldQml.isEmpty()) {
        // Over the window, or over the composer's area in the conversation's page.
        QQuickItem* host = window.contentItem();
        if (inComposer) {
            host = field;
            while (host && host->property("field").value<QQuickItem*>() != field) host = host->parentItem();
            if (!host) return false;
        }
        QQuickItem* item = fieldFromFile(engine, fieldQml, own);
        if (!item) return false;
        item->setParentItem(host);
        item->setZ(1);
        field = namedOrItself(item);
    }
    settle(3000);
    figures.tell(QStringLiteral("field width (px)"), field->width());
    return runSteps(window, field, figures);
}

// A window with only a Qt Quick Controls TextArea as wide as the window, the Material style and
// the composer's font; or only the field of one's own.
bool runBare(const QString& fieldQml, Figures& figures) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(windowSize);
    std::unique_ptr<QObject> made;
    QQuickItem* field = nullptr;
    if (fieldQml.isEmpty()) {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\n"
                                         "import QtQuick.Controls\n"
                                         "TextArea { font.pixelSize: %1 }\n")
                              .arg(fieldPixelSize)
                              .toUtf8(),
                          QUrl(QStringLiteral("bare.qml")));
        made.reset(component.create());
        field = qobject_cast<QQuickItem*>(made.get());
        if (!field) {
            std::fprintf(stderr, "the bare field was not made: %s\n", qPrintable(component.errorString()));
            return false;
        }
        field->setParentItem(window.contentItem());
        field->setWidth(window.width());
    } else {
        QQuickItem* item = fieldFromFile(engine, fieldQml, made);
        if (!item) return false;
        item->setParentItem(window.contentItem());
        field = namedOrItself(item);
    }
    window.show();
    window.requestActivate();
    if (!spinUntil([&] { return window.isExposed(); })) return false;
    spinUntil([&] { return window.isActive(); }, 5000);
    settle(3000);
    figures.tell(QStringLiteral("field width (px)"), field->width());
    return runSteps(window, field, figures);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each, each a new process."), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("one"),
                      QStringLiteral("One run in this process of the program or the bare field."),
                      QStringLiteral("program|bare")});
    parser.addOption(
        {QStringLiteral("field-qml"),
         QStringLiteral("A field of one's own, in place of the bare TextArea and over the program's window."),
         QStringLiteral("file")});
    parser.addOption({QStringLiteral("in-composer"),
                      QStringLiteral("The field of one's own over the composer's area, not over the window.")});
    parser.process(app);
    const QString fieldQml = parser.value(QStringLiteral("field-qml"));
    const bool inComposer = parser.isSet(QStringLiteral("in-composer"));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the window is drawn on an X display: run under xvfb-run\n");
        return 1;
    }

    if (parser.isSet(QStringLiteral("one"))) {
        const QString which = parser.value(QStringLiteral("one"));
        Figures figures;
        const bool ran =
            which == QLatin1String("bare") ? runBare(fieldQml, figures) : runProgram(fieldQml, inComposer, figures);
        if (!ran) {
            std::fprintf(stderr, "the run did not finish\n");
            return 1;
        }
        for (const auto& [name, value] : figures.told()) std::printf("%s\t%.2f\n", qPrintable(name), value);
        return 0;
    }

    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    std::printf("composer_paste_bench: %lld characters pasted, 5 keys, select all and delete; %d runs of each\n",
                static_cast<long long>(pastedLength), runs);
    const QStringList subjects = {QStringLiteral("program"), QStringLiteral("bare")};
    QStringList names;
    QHash<QString, QHash<QString, QList<double>>> values;
    for (int run = 0; run < runs; ++run) {
        for (const QString& subject : subjects) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments = {QStringLiteral("--one"), subject};
            if (!fieldQml.isEmpty()) arguments << QStringLiteral("--field-qml") << fieldQml;
            if (inComposer) arguments << QStringLiteral("--in-composer");
            child.start(QCoreApplication::applicationFilePath(), arguments);
            if (!child.waitForFinished(300000) || child.exitCode() != 0) {
                std::fprintf(stderr, "run %d of the %s failed\n", run + 1, qPrintable(subject));
                return 1;
            }
            QStringList line;
            for (const QString& told :
                 QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
                const QString name = told.section('\t', 0, 0);
                const double value = told.section('\t', 1).toDouble();
                if (!names.contains(name)) names.append(name);
                values[subject][name].append(value);
                line.append(QString::number(value, 'f', 1));
            }
            std::printf("run %d, %s: %s\n", run + 1, qPrintable(subject), qPrintable(line.join(QLatin1Char(' '))));
            std::fflush(stdout);
        }
    }
    std::printf("%-44s %-26s %s\n", "", "program: median (range)", "bare field: median (range)");
    for (const QString& name : names) {
        QString cells;
        for (const QString& subject : subjects) {
            const QList<double> list = values.value(subject).value(name);
            if (list.isEmpty()) continue;
            const auto [low, high] = std::minmax_element(list.begin(), list.end());
            cells += QStringLiteral("%1 (%2–%3)")
                         .arg(median(list), 0, 'f', 1)
                         .arg(*low, 0, 'f', 1)
                         .arg(*high, 0, 'f', 1)
                         .leftJustified(27);
        }
        std::printf("%-44s %s\n", qPrintable(name), qPrintable(cells));
    }
    return 0;
}
