// A radio that floods its link with empty frames (zero-length payloads, 4 bytes each on the wire) as
// fast as TCP carries them: the frames come over a socket of 127.0.0.1 into the program's radio
// session, which reads them through its TCP transport and stream framer, journals them (the journal
// file too) and publishes them to the frame pipeline and the packet router, while the connection
// screen's models (its status and the journal's rows) follow the session and the journal. The radio
// is connected and ready, and the journal holds its most lines (as after a long session), before the
// flood starts.
//
// Reports, per round: the longest single event the UI thread handled (a turn of the event loop, in
// which nothing else, no input, no painting, gets a look in) with its CPU time, how many events took
// longer than 50 ms, the longest time a 5 ms timer waited beyond its period (how late the window
// answers at worst) and how long it was late by more than 50 ms in all, the UI thread's CPU time over
// the whole flood and the wall time until every frame was handled. Then the median, the range and
// the number of rounds. The goal: no event over 50 ms.
//
// `--session-only` leaves the program out: the session over a journal alone, to see the share of
// the link, the framer and the session. Every frame is a line of its own in the journal, so a full
// journal drops its oldest line at every frame; the empty frames' lines all read the same, and
// `--distinct` makes every line read differently (a configuration-complete id that counts up, 6 or
// 7 bytes on the wire).
//
//   frame_flood_bench [--frames N] [--rounds R] [--journal-lines L] [--session-only] [--distinct]
//
// Profile one round with, for instance:
//   perf record -g frame_flood_bench --rounds 1        valgrind --tool=callgrind frame_flood_bench --rounds 1

#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "bench_timing.h"
#include "connection/ui/connection_model.h"
#include "connection/ui/journal_model.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

using namespace bench;

namespace {

// The application that times every event it hands out at the outermost level: one such event is
// one piece of work of the event loop, between which input and painting are taken.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0 || !timing) return QGuiApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMs();
        const bool result = QGuiApplication::notify(receiver, event);
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        --_depth;
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestEventCpuMs = threadCpuMs() - cpu;
        }
        if (ms > 50.0) ++eventsOver50;
        return result;
    }

    void reset() {
        longestEventMs = 0;
        longestEventCpuMs = 0;
        eventsOver50 = 0;
    }

    bool timing = false;
    double longestEventMs = 0;
    double longestEventCpuMs = 0;
    int eventsOver50 = 0;

private:
    int _depth = 0;
};

// A 5 ms timer that notes how late it comes.
struct AnswerProbe {
    AnswerProbe() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            const double late = now - last - 5.0;
            last = now;
            if (late > longestLateMs) longestLateMs = late;
            if (late > 50.0) lateMs += late;
        });
    }
    void start() {
        clock.start();
        last = 0;
        longestLateMs = 0;
        lateMs = 0;
        timer.start();
    }
    void stop() { timer.stop(); }

    QTimer timer;
    QElapsedTimer clock;
    double last = 0;
    double longestLateMs = 0;
    double lateMs = 0;
};

struct Round {
    double longestEventMs = 0;
    double longestEventCpuMs = 0;
    int eventsOver50 = 0;
    double longestLateMs = 0;
    double lateMs = 0;
    double cpuMs = 0;
    double wallMs = 0;
};

// What receives the frames: the program's providers with the connection screen's models, or a
// session over a journal alone.
struct Receiver {
    Receiver(const QTemporaryDir& temp, bool sessionOnly) {
        if (sessionOnly) {
            journal = std::make_unique<Journal>();
            session = std::make_unique<RadioSession>(*journal);
            return;
        }
        ProviderContainer::Options options;
        options.documentsFolder = temp.path();
        options.journalFolder = temp.filePath(QStringLiteral("logs"));
        providers = std::make_unique<ProviderContainer>(options);
        wait(providers->prepareNodeDb());
        connection = std::make_unique<ConnectionModel>(*providers, ConnectionBackends{});
        journalRows = std::make_unique<JournalModel>(providers->journalProvider());
    }
    ~Receiver() {
        if (providers) wait(providers->radioProvider().disconnectRadio(true));
        if (session) wait(session->disconnectRadio(true));
        journalRows.reset();
        connection.reset();
        providers.reset();
        session.reset();
    }

    RadioSession& radio() { return providers ? providers->radioProvider() : *session; }
    Journal& log() { return providers ? providers->journalProvider() : *journal; }
    bool settled() { return !providers || providers->framePipeline().isIdle(); }

    std::unique_ptr<ProviderContainer> providers;
    std::unique_ptr<ConnectionModel> connection;
    std::unique_ptr<JournalModel> journalRows;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<RadioSession> session;
};

// One framed FromRadio: empty, or with a configuration-complete id of its own (one that no request
// of the session's ever had).
void appendFrame(QByteArray& flood, int index, bool distinct) {
    if (!distinct) {
        flood.append("\x94\xC3\x00\x00", 4);
        return;
    }
    QByteArray payload(1, char(0x38));  // field 7, a varint
    for (quint32 id = 1000000u + quint32(index);; id >>= 7) {
        if (id < 0x80) {
            payload.append(char(id));
            break;
        }
        payload.append(char((id & 0x7F) | 0x80));
    }
    flood.append("\x94\xC3", 2);
    flood.append(char(0));
    flood.append(char(payload.size()));
    flood.append(payload);
}

std::optional<Round> runRound(TimedApplication& app, int frames, int journalLines, bool sessionOnly, bool distinct) {
    QTemporaryDir temp;
    FakeRadio radio(3);
    FakeRadioServer server(radio);
    if (!server.listen()) return std::nullopt;
    Receiver receiver(temp, sessionOnly);
    RadioSession& session = receiver.radio();
    session.connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("flood")).toTarget());
    if (!spinUntil([&] { return session.state() == RadioState::ready && receiver.settled(); })) return std::nullopt;

    // A journal as full as after a long session.
    for (int i = 0; i < journalLines; ++i)
        receiver.log().add(JournalKind::radio,
                           QStringLiteral("!%1 → ^all TEXT_MESSAGE_APP: строка %2").arg(i, 8, 16).arg(i));
    spinUntil([&] { return receiver.settled(); });

    QByteArray flood;
    flood.reserve(qsizetype(frames) * 8);
    for (int i = 0; i < frames; ++i) appendFrame(flood, i, distinct);
    const qint64 target = session.framesReceived() + frames;

    AnswerProbe probe;
    app.reset();
    probe.start();
    app.timing = true;
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    radio.sendRaw(flood);
    const bool done = spinUntil([&] { return session.framesReceived() >= target && receiver.settled(); }, 600000);
    Round round;
    round.wallMs = double(wall.nsecsElapsed()) / 1e6;
    round.cpuMs = threadCpuMs() - cpu;
    app.timing = false;
    probe.stop();
    if (!done) {
        std::fprintf(stderr, "frames handled: %lld of %lld\n", static_cast<long long>(session.framesReceived()),
                     static_cast<long long>(target));
        return std::nullopt;
    }
    round.longestEventMs = app.longestEventMs;
    round.longestEventCpuMs = app.longestEventCpuMs;
    round.eventsOver50 = app.eventsOver50;
    round.longestLateMs = probe.longestLateMs;
    round.lateMs = probe.lateMs;
    return round;
}

void printSummary(const char* name, const QList<double>& values, const char* unit) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-36s median %8.1f %s, range %.1f–%.1f, %lld rounds\n", name, median(values), unit, *low, *high,
                static_cast<long long>(values.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("frames"), QStringLiteral("Empty frames in the flood."), QStringLiteral("n"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds."), QStringLiteral("r"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("journal-lines"), QStringLiteral("Lines in the journal before the flood."),
                      QStringLiteral("n"), QString::number(Journal::maxLines)});
    parser.addOption({QStringLiteral("session-only"), QStringLiteral("The session over a journal alone.")});
    parser.addOption({QStringLiteral("distinct"), QStringLiteral("Every frame's journal line reads differently.")});
    parser.process(app);
    const int frames = qMax(1, parser.value(QStringLiteral("frames")).toInt());
    const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());
    const bool sessionOnly = parser.isSet(QStringLiteral("session-only"));
    const bool distinct = parser.isSet(QStringLiteral("distinct"));
    const int journalLines = qMax(0, parser.value(QStringLiteral("journal-lines")).toInt());

    std::printf("frame_flood_bench: %d %s frames over TCP into %s, %d lines in the journal before\n", frames,
                distinct ? "distinct" : "empty",
                sessionOnly ? "the radio session alone" : "the program's providers and the connection screen's models",
                journalLines);
    QList<double> longest, longestCpu, over, late, lateAll, cpu, wallTimes;
    for (int r = 1; r <= rounds; ++r) {
        const std::optional<Round> round = runRound(app, frames, journalLines, sessionOnly, distinct);
        if (!round) {
            std::fprintf(stderr, "round %d failed\n", r);
            return 1;
        }
        std::printf(
            "round %d: longest event %.1f ms (CPU %.1f ms), %d events over 50 ms; timer late by %.1f ms at most, "
            "%.0f ms in all; UI thread CPU %.0f ms; all frames handled in %.0f ms\n",
            r, round->longestEventMs, round->longestEventCpuMs, round->eventsOver50, round->longestLateMs,
            round->lateMs, round->cpuMs, round->wallMs);
        std::fflush(stdout);
        longest.append(round->longestEventMs);
        longestCpu.append(round->longestEventCpuMs);
        over.append(round->eventsOver50);
        late.append(round->longestLateMs);
        lateAll.append(round->lateMs);
        cpu.append(round->cpuMs);
        wallTimes.append(round->wallMs);
    }
    printSummary("longest event (goal ≤ 50 ms):", longest, "ms");
    printSummary("its CPU time:", longestCpu, "ms");
    printSummary("events over 50 ms:", over, "");
    printSummary("timer late at most:", late, "ms");
    printSummary("timer late by over 50 ms, in all:", lateAll, "ms");
    printSummary("UI thread CPU over the flood:", cpu, "ms");
    printSummary("wall time until all are handled:", wallTimes, "ms");
    return 0;
}
