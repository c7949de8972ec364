// The window while a node database is imported or exported: the longest turn of the UI thread's
// event loop (what freezes the window) and the whole operation, for node databases of 20 000 and
// 100 000 messages. An import checks the file and rebuilds it row by row; exporting a database
// that is not active copies it whole ("VACUUM INTO").
//
//     node_db_bench [runs]
#include "bench_timing.h"
#include "store/app_database.h"
#include "store/node_dbs/node_db_store.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr quint32 importedNum = 42;

// A node database of node 42 with `messages` texts from 200 senders.
QByteArray makeNodeDb(const QString& dir, int messages) {
    const QString path = dir + QStringLiteral("/source.sqlite");
    {
        std::unique_ptr<AppDatabase> db = AppDatabase::onFile(path, nullptr);
        db->runSync([messages](SqlConnection& c) {
            c.transaction([messages](SqlConnection& t) {
                t.exec(QStringLiteral("INSERT INTO my_node (id, my_node_num) VALUES (0, %1)").arg(importedNum));
                for (int n = 0; n < 200; ++n)
                    t.exec(QStringLiteral("INSERT INTO nodes (num, long_name, short_name) VALUES (?, ?, ?)"),
                           {1000 + n, QStringLiteral("Нода номер %1").arg(n), QStringLiteral("N%1").arg(n)});
                for (int i = 0; i < messages; ++i)
                    t.exec(QStringLiteral("INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, "
                                          "rx_time) VALUES (?, ?, ?, ?, ?, ?)"),
                           {i + 1, 1000 + i % 200, 4294967295LL, QStringLiteral("ch:0"),
                            QStringLiteral("Сообщение номер %1 о погоде и о дороге до перевала").arg(i),
                            QStringLiteral("2026-12-01T10:%1:%2.000 +03:00")
                                .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'))});
                return 0;
            });
        });
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    return bytes;
}

struct Turns {
    double longest = 0;     // ms of the clock on the wall
    double longestCpu = 0;  // ms of the UI thread's CPU time: what other programs on the machine leave out
    double total = 0;       // ms
};

// Starts the operation and spins the event loop until its future is done, timing every turn: the
// call that starts it is the first.
template <class Start>
auto measure(Start start, Turns& turns) {
    QElapsedTimer all;
    all.start();
    QElapsedTimer first;
    first.start();
    double cpu = bench::threadCpuMs();
    auto future = start();
    turns.longest = double(first.nsecsElapsed()) / 1e6;
    turns.longestCpu = bench::threadCpuMs() - cpu;
    while (!future.isFinished()) {
        QElapsedTimer turn;
        turn.start();
        cpu = bench::threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        turns.longest = std::max(turns.longest, double(turn.nsecsElapsed()) / 1e6);
        turns.longestCpu = std::max(turns.longestCpu, bench::threadCpuMs() - cpu);
    }
    turns.total = double(all.nsecsElapsed()) / 1e6;
    future.waitForFinished();
    return future;
}

void report(const char* what, int messages, const QList<Turns>& runs) {
    QList<double> longest;
    QList<double> longestCpu;
    QList<double> total;
    for (const Turns& t : runs) {
        longest.append(t.longest);
        longestCpu.append(t.longestCpu);
        total.append(t.total);
    }
    const auto least = [](const QList<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf(
        "%-7s %6d messages: longest UI turn median %.1f ms on the clock (range %.1f-%.1f), %.1f ms of CPU "
        "(range %.1f-%.1f); whole %.1f ms (range %.1f-%.1f); runs %lld\n",
        what, messages, bench::median(longest), least(longest), bench::worst(longest), bench::median(longestCpu),
        least(longestCpu), bench::worst(longestCpu), bench::median(total), least(total), bench::worst(total),
        static_cast<long long>(runs.size()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    AppDatabase appDb(std::make_unique<Database>(AppDatabase::defaultOptions(dir.filePath("durazodaze.sqlite"))));
    AppDatabase active(std::make_unique<Database>(AppDatabase::nodeDbOptions(dir.filePath("node_0.sqlite"))), &appDb);
    NodeDbStore store(dir.path(), appDb);

    for (int messages : {20000, 100000}) {
        const QByteArray bytes = makeNodeDb(dir.path(), messages);
        QList<Turns> imports;
        QList<Turns> exports;
        for (int run = 0; run < runs; ++run) {
            Turns importTurns;
            const QFuture<std::optional<quint32>> imported = measure(
                [&] {
                    return store.importDb(
                        bytes, [] { return quint32(0); }, [](quint32) { return QtFuture::makeReadyFuture(true); });
                },
                importTurns);
            imports.append(importTurns);
            if (imported.result() != importedNum) {
                std::fprintf(stderr, "the import failed\n");
                return 1;
            }
            Turns exportTurns;
            measure([&] { return store.exportDb(importedNum, 0, active); }, exportTurns);
            exports.append(exportTurns);
            bench::wait(store.deleteDb(importedNum, 0));
        }
        report("import", messages, imports);
        report("export", messages, exports);
    }
    return 0;
}
