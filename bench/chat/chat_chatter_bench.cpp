// A chat left open while its channel chatters, drawn by the application under an X display (run
// under xvfb-run): the frames the window draws and the memory the process holds, period by period,
// while one message a second arrives (each stored as the radio's pipeline stores a received text,
// from one of 300 senders), and then how soon the window is at rest after a burst of messages.
//
// Goals: a frame only when something on screen changed (a message arriving draws a few frames,
// not a stream); memory flat within 2 MiB from the 5th to the 30th minute; after a burst, no frame
// and no CPU within 2 s of the last row shown.
//
//   xvfb-run -a chat_chatter_bench                      the real case: 1 message a second, 30 minutes
//   xvfb-run -a chat_chatter_bench --rate 20 --minutes 3 --period 15 --burst 50000
//   xvfb-run -a chat_chatter_bench --rate 20 --minutes 5 --trim --gc     where the memory goes
//
// `--rate N` messages a second; `--minutes M` of chatter; `--period S` seconds a printed line;
// `--burst N` messages stored at once after the chatter (0: none); `--route /nodes` leaves the chat
// for that route once it is open, for the same figures without a chat on screen. `--trim` gives the
// allocator's free memory back to the system and `--gc` collects the script engine's garbage before
// each line: what they take off the resident figure was held, not used. `--maps` names, at the end,
// the memory mappings whose resident part grew most from the second line to the last. `--leave`
// ends the process right after the chatter without taking the window down, so that a heap profiler
// counts as not freed what the process held at that moment (compare a short run with a long one).
#include "bench_app.h"
#include "bench_timing.h"

#include "app/provider_container.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/read_marker.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/messages_companion.h"
#include "store/tables/messages_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Resident memory of the process, in MiB.
double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident KiB of each memory mapping, by its address and what it maps. Read a line at a time
// into a buffer of its own: the file is megabytes of text, and holding it would itself move the
// figures it is read for.
QHash<QString, qint64> residentByMapping() {
    QHash<QString, qint64> result;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return result;
    result.reserve(4096);
    QString mapping;
    char line[1024];
    qint64 length = 0;
    while ((length = smaps.readLine(line, sizeof line)) > 0) {
        const QByteArray text = QByteArray::fromRawData(line, length);
        const qsizetype colon = text.indexOf(':');
        const qsizetype space = text.indexOf(' ');
        if (space >= 0 && (colon < 0 || space < colon)) {
            // "start-end perms offset dev inode path"
            const QList<QByteArray> fields = text.simplified().split(' ');
            mapping = QString::fromLatin1(fields.value(0).split('-').value(0)) + u' ' +
                      QString::fromUtf8(fields.value(1)) + u' ' +
                      (fields.size() > 5 ? QString::fromUtf8(fields.mid(5).join(' ')) : QStringLiteral("[anon]"));
        } else if (text.startsWith("Rss:")) {
            result[mapping] += text.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return result;
}

// Memory the allocator has handed out and not had back, in MiB.
double heapInUseMiB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// CPU time of the whole process (every thread), in milliseconds.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double argument(const QString& name, double fallback) {
    const QStringList arguments = QCoreApplication::arguments();
    const int at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toDouble() : fallback;
}

QString textArgument(const QString& name, const QString& fallback) {
    const QStringList arguments = QCoreApplication::arguments();
    const int at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

// Runs the application's event loop for `ms` milliseconds as the program's own loop runs it:
// sleeping until an event or a timer is due. (Polling for events meanwhile would keep the process
// busy by itself and count that as the application's CPU.)
void idle(qint64 ms) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, ms)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // What was deleted later from outside any loop (by the bench's own code between the waits).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr int senders = 300;
constexpr qint64 firstSender = 0x20000000LL;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the chat is drawn on an X display: run under xvfb-run\n");
        return 1;
    }
    QApplication app(argc, argv);
    const double rate = std::max(0.01, argument(QStringLiteral("--rate"), 1));
    const double minutes = std::max(0.0, argument(QStringLiteral("--minutes"), 30));
    const double period = std::max(1.0, argument(QStringLiteral("--period"), 60));
    const int burst = std::max(0, int(argument(QStringLiteral("--burst"), 0)));
    const QString route = textArgument(QStringLiteral("--route"), QString());

    // A channel with a short history, all of it read, stored before the application starts.
    const QString key = QStringLiteral("bench");
    const QDateTime now = QDateTime::currentDateTime();
    QTemporaryDir home;
    bench::useHome(home, {{QStringLiteral("connection.autoConnect"), QStringLiteral("false")},
                          {QStringLiteral("db.nodes"), QStringLiteral("[0]")},
                          {AppSettingKeys::channelRead(key), readMarkText(now)}});
    const QString insert = QStringLiteral(
        "INSERT INTO \"messages\" (\"packet_id\", \"from_num\", \"to_num\", \"channel\", \"channel_key\", "
        "\"body\", \"rx_time\", \"heard_on_radio\", \"rx_snr\", \"rx_rssi\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto rowValues = [&](qint64 i, const QDateTime& at) {
        return QVariantList{qlonglong(1000000 + i),
                            qlonglong(firstSender + i % senders),
                            4294967295LL,
                            qlonglong(0),
                            key,
                            QStringLiteral("Сообщение %1%2").arg(i).arg(i % 4 == 0 ? "\nи вторая строка" : ""),
                            at,
                            true,
                            double(i % 13) - 6.5,
                            qlonglong(-60 - i % 50)};
    };
    {
        auto nodeDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::nodeDbName(0)));
        bench::wait(nodeDb->transaction([&](SqlConnection& t) {
            const SqlConnection::Prepared statement = t.prepare(insert);
            for (int i = 0; i < 50; ++i) t.exec(statement, rowValues(i - 50, now.addSecs(i - 50)));
        }));
        bench::wait(nodeDb->close());
    }

    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1280, 720);
    if (!appMain(engine, window, {})) return 1;
    window.show();
    if (!bench::spinUntil([&] { return window.isExposed(); })) return 1;
    std::atomic<qint64> frames = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; }, Qt::DirectConnection);

    ProviderContainer& providers = *ShellServices::current().providers();
    AppRouter& router = ShellServices::current().router();
    router.go(QStringLiteral("/chat/bench"));
    ChatFeedModel* feed = providers.chatProviders().feed(key);
    if (!bench::spinUntil([&] { return feed->ready() && feed->count() > 0; })) return 1;
    bench::spinUntil([] { return false; }, 3000);
    if (!route.isEmpty()) {
        router.go(route);
        bench::spinUntil([] { return false; }, 3000);
    }
    std::printf("open: %s, %.2f messages a second for %.1f minutes, a line every %.0f s\n",
                route.isEmpty() ? "the chat" : qPrintable(route), rate, minutes, period);
    std::printf("%8s %8s %10s %12s %10s %10s %8s\n", "time s", "stored", "frames", "frames/min", "RSS MiB", "heap MiB",
                "CPU %");
    const bool trim = QCoreApplication::arguments().contains(QStringLiteral("--trim"));
    const bool collect = QCoreApplication::arguments().contains(QStringLiteral("--gc"));
    const bool maps = QCoreApplication::arguments().contains(QStringLiteral("--maps"));
    QHash<QString, qint64> mapsFrom;
    QHash<QString, qint64> mapsLast;

    AppDatabase& db = providers.databaseProvider();
    qint64 stored = 0;
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(minutes * 60 * rate);
    double lineAt = period;
    // `--why`: what runs, four times a second (a diagnosis, not a figure).
    const bool why = QCoreApplication::arguments().contains(QStringLiteral("--why"));
    qint64 whyAt = 0;
    qint64 framesAt = frames;
    double cpuAt = processCpuMs();
    QList<double> rates;
    QList<double> memory;
    QList<double> trimMs;
    while (stored < total || clock.elapsed() < minutes * 60000) {
        const double dueMs = double(stored) * 1000.0 / rate;
        if (stored < total && clock.elapsed() >= dueMs) {
            MessagesCompanion row = MessagesCompanion::insert(
                1000000 + stored, firstSender + stored % senders, 4294967295LL,
                QStringLiteral("Сообщение %1%2").arg(stored).arg(stored % 4 == 0 ? "\nи вторая строка" : ""),
                QDateTime::currentDateTime());
            row.channel = qint64(0);
            row.channelKey = key;
            row.heardOnRadio = true;
            db.messages().insert(row);
            ++stored;
        }
        // Until the next message, line or look at what runs is due.
        qint64 wake = qint64(lineAt * 1000);
        if (stored < total) wake = std::min(wake, qint64(std::ceil(double(stored) * 1000.0 / rate)));
        if (why) wake = std::min(wake, whyAt);
        if (stored >= total) wake = std::min(wake, qint64(minutes * 60000));
        idle(wake - clock.elapsed());
        if (why && clock.elapsed() >= whyAt) {
            // What runs now: every object of the window whose `running` is true.
            whyAt += 250;
            QStringList running;
            for (QObject* object : window.contentItem()->findChildren<QObject*>()) {
                const QVariant value = object->property("running");
                if (value.isValid() && value.toBool())
                    running << QStringLiteral("%1(%2, parent %3 %4)")
                                   .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(),
                                        object->parent()
                                            ? QString::fromLatin1(object->parent()->metaObject()->className())
                                            : QString(),
                                        object->parent() ? object->parent()->objectName() : QString());
            }
            std::printf("%6lld ms, %lld frames: %s\n", static_cast<long long>(clock.elapsed()),
                        static_cast<long long>(frames.load()), qPrintable(running.join(QStringLiteral("; "))));
        }
        if (clock.elapsed() >= lineAt * 1000) {
            const qint64 drawn = frames - framesAt;
            const double cpu = processCpuMs();
            const double perMinute = double(drawn) * 60.0 / period;
            if (collect) engine.collectGarbage();
            if (trim) {
                QElapsedTimer took;
                took.start();
                malloc_trim(0);
                trimMs.append(double(took.nsecsElapsed()) / 1e6);
            }
            const double rss = residentMiB();
            std::printf("%8.0f %8lld %10lld %12.0f %10.1f %10.1f %8.1f\n", lineAt, static_cast<long long>(stored),
                        static_cast<long long>(drawn), perMinute, rss, heapInUseMiB(), (cpu - cpuAt) / (period * 10.0));
            std::fflush(stdout);
            if (maps) (memory.size() == 1 ? mapsFrom : mapsLast) = residentByMapping();
            rates.append(perMinute);
            memory.append(rss);
            framesAt = frames;
            cpuAt = cpu;
            lineAt += period;
        }
    }
    if (!rates.isEmpty()) {
        // The first line is left out of the memory's growth: it holds the start's own growth.
        const double from = memory.size() > 1 ? memory.at(1) : memory.front();
        std::printf(
            "chatter: frames per minute median %.0f (range %.0f-%.0f, %d periods); memory %.1f -> %.1f MiB "
            "(%+.2f MiB from the second period on, %+.0f KiB a minute)\n",
            bench::median(rates), *std::min_element(rates.begin(), rates.end()), bench::worst(rates), int(rates.size()),
            memory.front(), memory.back(), memory.back() - from,
            memory.size() > 2 ? (memory.back() - from) * 1024.0 / ((memory.size() - 2) * period / 60.0) : 0.0);
    }

    if (!trimMs.isEmpty())
        std::printf("trim: %.2f ms median (range %.2f-%.2f)\n", bench::median(trimMs),
                    *std::min_element(trimMs.begin(), trimMs.end()), bench::worst(trimMs));
    if (maps && !mapsLast.isEmpty()) {
        // The mappings whose resident part changed most, grown or shrunk.
        QList<std::pair<qint64, QString>> changes;
        QSet<QString> names(mapsFrom.keyBegin(), mapsFrom.keyEnd());
        for (auto it = mapsLast.cbegin(); it != mapsLast.cend(); ++it) names.insert(it.key());
        for (const QString& name : names)
            if (const qint64 change = mapsLast.value(name) - mapsFrom.value(name); change != 0)
                changes.append({change, name});
        std::sort(changes.begin(), changes.end(),
                  [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
        qint64 sum = 0;
        for (const auto& change : changes) sum += change.first;
        std::printf("mappings changed from the second line to the last: %+lld KiB in all\n",
                    static_cast<long long>(sum));
        for (int i = 0; i < std::min<qsizetype>(20, changes.size()); ++i)
            std::printf("  %+8lld KiB  %s (now %lld KiB)\n", static_cast<long long>(changes.at(i).first),
                        qPrintable(changes.at(i).second), static_cast<long long>(mapsLast.value(changes.at(i).second)));
    }

    if (QCoreApplication::arguments().contains(QStringLiteral("--leave"))) {
        std::fflush(stdout);
        std::exit(0);
    }

    if (burst > 0) {
        // Recent messages arriving all at once (as a radio hands over what it kept), then the
        // window left alone: how long it goes on drawing after the last row is shown.
        QElapsedTimer burstClock;
        burstClock.start();
        const QDateTime at = QDateTime::currentDateTime();
        bench::wait(db.run([&](SqlConnection& t) {
            const SqlConnection::Prepared statement = t.prepare(insert);
            for (int i = 0; i < burst; ++i) t.exec(statement, rowValues(2000000 + i, at.addMSecs(i - burst)));
            t.notifyTablesChanged({QStringLiteral("messages")});
        }));
        const qint64 newestPacket = 1000000 + 2000000 + burst - 1;
        const bool shown = bench::spinUntil(
            [&] {
                return feed->count() > 0 &&
                       qint64(feed->index(0, 0).data(ChatFeedModel::PacketIdRole).toLongLong()) == newestPacket;
            },
            300000);
        const qint64 shownMs = burstClock.elapsed();
        // The frames and the CPU second by second after the newest row is shown.
        std::printf("burst of %d messages: the newest shown after %lld ms%s\n", burst, static_cast<long long>(shownMs),
                    shown ? "" : " (not shown within the guard)");
        qint64 lastFrames = frames;
        double lastCpu = processCpuMs();
        double restAfter = -1;
        for (int second = 1; second <= 20; ++second) {
            idle(1000);
            const qint64 drawn = frames - lastFrames;
            const double cpu = processCpuMs();
            std::printf("  second %2d after: %3lld frames, CPU %.0f ms\n", second, static_cast<long long>(drawn),
                        cpu - lastCpu);
            if (drawn == 0 && cpu - lastCpu < 20 && restAfter < 0) restAfter = second - 1;
            if (drawn != 0 || cpu - lastCpu >= 20) restAfter = -1;
            lastFrames = frames;
            lastCpu = cpu;
        }
        std::printf("burst: at rest (no frame, under 2%% CPU) from second %.0f after the newest row was shown%s\n",
                    restAfter, restAfter < 0 ? " (never within 20 s)" : "");
    }
    return 0;
}
