// A node-database download as the radio delivers it: 3000 node rows and 20000 message rows,
// each written as one upsert in arrival order, while five live queries of the screens watch the
// tables: once each write awaited before the next, once all issued without awaiting each other
// (they share commits on the database's thread). Compared in the same run with a plain bulk
// insert of the same rows through prepared statements in one transaction.
//
//   store_bench [--dir FOLDER] [--nodes N] [--messages N] [--watches N] [--rounds N]
//
// The issued and the bulk writes run ROUNDS times (default 5), side by side on fresh files; each
// round gives a ratio of its own, and the round of the median ratio gives the figures (another
// program's burst on a shared machine then decides no figure).
//
// FOLDER defaults to /dev/shm when present (the layer's own cost, without the disk's sync time
// per commit); give a folder on disk to see what a real download costs there.

#include "bench_timing.h"
#include "store/app_database.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr qlonglong broadcast = 4294967295LL;
constexpr qlonglong ownNode = 305419896;

QString insertSql(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
        .arg(table, columns.join(QStringLiteral("\", \"")), marks.join(QStringLiteral(", ")));
}

// The rows of the download, as partial rows for the row-by-row writes and as values in column
// order for the bulk insert.
const QStringList nodeColumns = {
    QStringLiteral("num"),           QStringLiteral("user_id"),    QStringLiteral("long_name"),
    QStringLiteral("short_name"),    QStringLiteral("hw_model"),   QStringLiteral("role"),
    QStringLiteral("public_key"),    QStringLiteral("last_heard"), QStringLiteral("snr"),
    QStringLiteral("hops_away"),     QStringLiteral("latitude"),   QStringLiteral("longitude"),
    QStringLiteral("battery_level"), QStringLiteral("voltage"),    QStringLiteral("on_radio")};
const QStringList messageColumns = {
    QStringLiteral("packet_id"), QStringLiteral("from_num"),    QStringLiteral("to_num"),
    QStringLiteral("channel"),   QStringLiteral("channel_key"), QStringLiteral("body"),
    QStringLiteral("rx_time"),   QStringLiteral("rx_snr"),      QStringLiteral("rx_rssi"),
    QStringLiteral("hop_start"), QStringLiteral("hop_limit"),   QStringLiteral("heard_on_radio")};

struct Download {
    QList<NodesCompanion> nodes;
    QList<MessagesCompanion> messages;
    QList<QVariantList> nodeValues;
    QList<QVariantList> messageValues;
};

Download makeDownload(int nodeCount, int messageCount) {
    Download d;
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < nodeCount; ++i) {
        const qint64 num = 0x10000000LL + i * 7919;
        NodesCompanion n;
        n.num = num;
        n.userId = QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0'));
        n.longName = QStringLiteral("Узел номер %1").arg(i);
        n.shortName = QStringLiteral("N%1").arg(i % 100);
        n.hwModel = qint64(i % 90);
        n.role = qint64(i % 12);
        n.publicKey = QByteArray(32, char(i));
        n.lastHeard = base.addSecs(i * 17);
        n.snr = double(i % 40) / 4 - 5;
        n.hopsAway = qint64(i % 7);
        n.latitude = 55.0 + i * 0.0001;
        n.longitude = 37.0 + i * 0.0001;
        n.batteryLevel = qint64(i % 101);
        n.voltage = 3.3 + (i % 10) * 0.1;
        n.onRadio = true;
        d.nodes.append(n);
        d.nodeValues.append({n.num.value(), n.userId.value(), n.longName.value(), n.shortName.value(),
                             n.hwModel.value(), n.role.value(), n.publicKey.value(), n.lastHeard.value(), n.snr.value(),
                             n.hopsAway.value(), n.latitude.value(), n.longitude.value(), n.batteryLevel.value(),
                             n.voltage.value(), true});
    }
    const QString keys[] = {QStringLiteral("longfast"), QStringLiteral("дача")};
    for (int i = 0; i < messageCount; ++i) {
        const qint64 from = 0x10000000LL + (i % qMax(nodeCount, 1)) * 7919;
        const bool direct = i % 5 == 0;
        MessagesCompanion m =
            MessagesCompanion::insert(1000000 + i, from, direct ? ownNode : broadcast,
                                      QStringLiteral("Сообщение %1: как слышно?").arg(i), base.addSecs(i * 3));
        m.channel = qint64(direct ? 0 : i % 2);
        m.channelKey = direct ? QString(QLatin1String("")) : keys[i % 2];
        m.rxSnr = double(i % 20) / 2;
        m.rxRssi = qint64(-60 - i % 50);
        m.hopStart = qint64(3);
        m.hopLimit = qint64(i % 4);
        m.heardOnRadio = true;
        d.messages.append(m);
        d.messageValues.append({m.packetId.value(), m.fromNum.value(), m.toNum.value(), m.channel.value(),
                                m.channelKey.value(), m.body.value(), m.rxTime.value(), m.rxSnr.value(),
                                m.rxRssi.value(), m.hopStart.value(), m.hopLimit.value(), true});
    }
    return d;
}

// The five watched queries of the screens during a download: the node list, a channel feed,
// its unread count, the direct messages and the channel keys.
class Watches {
public:
    explicit Watches(AppDatabase& db) : _db(db) {}

    // Times the deliveries on `clock` from now on.
    void startClock(const QElapsedTimer* clock) { _clock = clock; }

    template <class R>
    void add(std::function<R(SqlConnection&)> query) {
        auto last = std::make_shared<std::optional<R>>();
        auto lastAt = std::make_shared<qint64>(0);
        auto final = std::make_shared<std::optional<R>>();
        // Each run counted on the database's thread, where the query runs.
        auto runs = std::make_shared<std::atomic<int>>(0);
        _runs.push_back(runs);
        const auto counted = [query, runs](SqlConnection& c) {
            runs->fetch_add(1);
            return query(c);
        };
        _queries.push_back(_db.watch({}, counted, &_context, [this, last, lastAt](const R& r) {
            *last = r;
            *lastAt = _clock ? _clock->elapsed() : 0;
        }));
        _lastAt.push_back(lastAt);
        _takeFinal.push_back([this, query, final] { *final = _db.runSync(query); });
        _settled.push_back([last, final] { return last->has_value() && **last == **final; });
    }

    bool allDelivered() const {
        return std::all_of(_queries.begin(), _queries.end(), [](auto& q) { return q->deliveryCount() > 0; });
    }
    // Waits until every watch shows the state the database has now, and gives the time (on the
    // clock) of the last delivery that brought a screen there. The state is read once the live
    // queries went quiet, so reading it adds nothing to that time.
    // `onQuiet` runs once the live queries went quiet, before the state is read.
    qint64 waitUntilSettled(const std::function<void()>& onQuiet = {}) {
        bool first = true;
        for (;;) {
            // Quiet: no live query ran for longer than the longest delay of a re-run (250 ms).
            QList<int> runs = runCounts();
            QDeadlineTimer quiet(400);
            while (!quiet.hasExpired()) {
                // A short sleep between the rounds of events: waiting costs no CPU time, and a
                // delivery is timed at most that late.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                QThread::msleep(1);
                if (runCounts() != runs) {
                    runs = runCounts();
                    quiet.setRemainingTime(400);
                }
            }
            if (first && onQuiet) onQuiet();
            first = false;
            for (auto& take : _takeFinal) take();
            if (std::all_of(_settled.begin(), _settled.end(), [](auto& settled) { return settled(); })) break;
        }
        qint64 at = 0;
        for (const auto& lastAt : _lastAt) at = std::max(at, *lastAt);
        return at;
    }
    QList<int> runCounts() const {
        QList<int> runs;
        for (const auto& count : _runs) runs.append(count->load());
        return runs;
    }
    QObject* context() { return &_context; }

private:
    AppDatabase& _db;
    QObject _context;
    std::vector<std::shared_ptr<std::atomic<int>>> _runs;
    std::vector<std::unique_ptr<LiveQuery>> _queries;
    std::vector<std::function<void()>> _takeFinal;
    std::vector<std::function<bool()>> _settled;
    std::vector<std::shared_ptr<qint64>> _lastAt;
    const QElapsedTimer* _clock = nullptr;
};

void addWatches(Watches& w, int count) {
    if (count > 0)
        w.add<QList<Node>>([](SqlConnection& c) {
            return NodesTable::selectOn(c, SqlExpr(QStringLiteral("on_radio = 1")),
                                        QStringLiteral("is_favorite DESC, last_heard DESC NULLS LAST"));
        });
    if (count > 1)
        w.add<QList<Message>>([](SqlConnection& c) {
            return MessagesTable::selectOn(
                c,
                SqlExpr(QStringLiteral("channel_key = ? AND to_num = ? AND (heard_on_radio = 1 OR is_outgoing = 1)"),
                        {QStringLiteral("longfast"), broadcast}),
                QStringLiteral("rx_time DESC"), 50);
        });
    if (count > 2)
        w.add<qlonglong>([](SqlConnection& c) {
            return c
                .queryValue(QStringLiteral("SELECT count(id) FROM messages WHERE channel_key = ? AND to_num = ? "
                                           "AND is_outgoing = 0 AND (heard_on_radio = 1 OR is_outgoing = 1)"),
                            {QStringLiteral("дача"), broadcast})
                .toLongLong();
        });
    if (count > 3)
        w.add<QList<Message>>([](SqlConnection& c) {
            return MessagesTable::selectOn(c, SqlExpr(QStringLiteral("to_num <> ?"), {broadcast}),
                                           QStringLiteral("rx_time DESC"));
        });
    if (count > 4)
        w.add<QStringList>([](SqlConnection& c) {
            QStringList keys;
            for (const SqlRow& row : c.query(QStringLiteral("SELECT DISTINCT channel_key FROM messages WHERE "
                                                            "to_num = ? AND channel_key <> '' AND "
                                                            "(heard_on_radio = 1 OR is_outgoing = 1)"),
                                             {broadcast}))
                keys.append(row.value(u"channel_key").toString());
            return keys;
        });
}

struct IssuedFigures {
    bool ok = false;
    qint64 issuingMs = 0;
    qint64 writesMs = 0;
    qint64 settledMs = 0;
    double databaseCpuMs = 0;  // CPU time of the database's thread until the screens settled
    double callerCpuMs = 0;    // and of the caller's thread (issuing, then taking the results)
    QList<int> runsBefore;
    QList<int> runsAfter;
};

// The download's partial-row upserts issued all at once, none awaiting another (as the writes of
// several callers meet on the database's thread), on a fresh file under the screens' watches.
IssuedFigures runIssued(const Download& download, const QString& path, int watchCount) {
    IssuedFigures out;
    AppDatabase issued(std::make_unique<Database>(AppDatabase::defaultOptions(path)));
    issued.runSync([](SqlConnection&) {});
    Watches issuedWatches(issued);
    addWatches(issuedWatches, watchCount);
    while (!issuedWatches.allDelivered()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out.runsBefore = issuedWatches.runCounts();
    auto databaseCpu = [&issued] { return issued.runSync([](SqlConnection&) { return bench::threadCpuMs(); }); };
    const double databaseCpuBefore = databaseCpu();
    const double callerCpuBefore = bench::threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    issuedWatches.startClock(&clock);
    QList<QFuture<qint64>> pending;
    pending.reserve(download.nodes.size() + download.messages.size());
    for (const NodesCompanion& n : download.nodes) pending.append(issued.nodes().upsert(n));
    for (const MessagesCompanion& m : download.messages)
        pending.append(issued.messages().upsert(m, MessagesTable::packetKey()));
    out.issuingMs = clock.elapsed();
    // Futures of one handle finish in arrival order: the last one finishing means all did (and
    // the checks below then wait for none of them).
    pending.last().waitForFinished();
    for (QFuture<qint64>& f : pending) {
        try {
            f.waitForFinished();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "write failed: %s\n", e.what());
            return out;
        }
    }
    out.writesMs = clock.elapsed();
    const qint64 settledAt = issuedWatches.waitUntilSettled([&] {
        // (the caller's time includes the wait for quiet, a few ms of its event loop)
        out.callerCpuMs = bench::threadCpuMs() - callerCpuBefore;
        out.databaseCpuMs = databaseCpu() - databaseCpuBefore;
    });
    out.settledMs = std::max(out.writesMs, settledAt);
    out.runsAfter = issuedWatches.runCounts();
    out.ok = true;
    return out;
}

struct BulkFigures {
    qint64 ms = 1;
    double cpuMs = 0;  // CPU time of the database's thread
};

// The same rows as plain inserts through one prepared statement per table, in one transaction.
BulkFigures runBulk(const Download& download, const QString& path) {
    Database bulk(AppDatabase::defaultOptions(path));
    bulk.runSync([](SqlConnection&) {});
    const QString nodeInsert = insertSql(QStringLiteral("nodes"), nodeColumns);
    const QString messageInsert = insertSql(QStringLiteral("messages"), messageColumns);
    BulkFigures out;
    QElapsedTimer clock;
    clock.start();
    out.cpuMs = bulk.runSync([&](SqlConnection& c) {
        const double before = bench::threadCpuMs();
        c.transaction([&](SqlConnection& t) {
            const SqlConnection::Prepared nodeStatement = t.prepare(nodeInsert);
            const SqlConnection::Prepared messageStatement = t.prepare(messageInsert);
            for (const QVariantList& n : download.nodeValues) t.exec(nodeStatement, n);
            for (const QVariantList& m : download.messageValues) t.exec(messageStatement, m);
        });
        return bench::threadCpuMs() - before;
    });
    out.ms = qMax<qint64>(clock.elapsed(), 1);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder for the database files."),
                                       QStringLiteral("folder"));
    const QCommandLineOption nodesOption(QStringLiteral("nodes"), QStringLiteral("Node rows."), QStringLiteral("n"),
                                         QStringLiteral("3000"));
    const QCommandLineOption messagesOption(QStringLiteral("messages"), QStringLiteral("Message rows."),
                                            QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption watchesOption(QStringLiteral("watches"), QStringLiteral("Live queries watching (0 to 5)."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption roundsOption(
        QStringLiteral("rounds"), QStringLiteral("Rounds of the issued and the bulk writes (the median counts)."),
        QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({dirOption, nodesOption, messagesOption, watchesOption, roundsOption});
    parser.process(app);

    QString base = parser.value(dirOption);
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/store_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    // A count option as a whole number of at least `least`; anything else ends the run.
    const auto count = [&](const QCommandLineOption& option, int least) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < least) {
            std::fprintf(stderr, "--%s wants a whole number of at least %d, not \"%s\"\n",
                         qPrintable(option.names().constFirst()), least, qPrintable(parser.value(option)));
            std::exit(2);
        }
        return value;
    };
    const int nodeCount = count(nodesOption, 1);
    const int messageCount = count(messagesOption, 1);
    const int watchCount = std::clamp(count(watchesOption, 0), 0, 5);
    const int rounds = count(roundsOption, 1);
    const Download download = makeDownload(nodeCount, messageCount);
    const qsizetype writes = download.nodes.size() + download.messages.size();
    std::printf("store_bench: %d node rows, %d message rows, files in %s\n", nodeCount, messageCount,
                qPrintable(dir.path()));

    // 1. One partial-row upsert at a time, each awaited before the next (as the frames of a
    //    download arrive), while the live queries watch.
    AppDatabase live(
        std::make_unique<Database>(AppDatabase::defaultOptions(dir.filePath(QStringLiteral("live.sqlite")))));
    live.runSync([](SqlConnection&) {});  // open and create the schema before the clock starts
    Watches watches(live);
    addWatches(watches, watchCount);
    while (!watches.allDelivered()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QList<int> runsBefore = watches.runCounts();

    QElapsedTimer clock;
    clock.start();
    watches.startClock(&clock);
    QEventLoop loop;
    std::function<void(qsizetype)> step = [&](qsizetype i) {
        if (i == writes) {
            loop.quit();
            return;
        }
        QFuture<qint64> written =
            i < download.nodes.size()
                ? live.nodes().upsert(download.nodes.at(i))
                : live.messages().upsert(download.messages.at(i - download.nodes.size()), MessagesTable::packetKey());
        written.then(watches.context(), [&step, i](qint64) { step(i + 1); })
            .onFailed(watches.context(), [&loop](const std::exception& e) {
                std::fprintf(stderr, "write failed: %s\n", e.what());
                loop.exit(1);
            });
    };
    step(0);
    if (loop.exec() != 0) return 1;
    const qint64 writesMs = clock.elapsed();
    const qint64 settledMs = std::max(writesMs, watches.waitUntilSettled());
    const QList<int> runsAfter = watches.runCounts();

    // 2. and 3., side by side, `rounds` times on fresh files; the round of the median ratio counts.
    struct Round {
        IssuedFigures issued;
        BulkFigures bulk;
        double ratio() const { return double(issued.settledMs) / double(bulk.ms); }
        double cpuRatio() const { return (issued.databaseCpuMs + issued.callerCpuMs) / std::max(bulk.cpuMs, 0.001); }
    };
    QList<Round> all;
    QList<double> cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        Round r;
        r.issued = runIssued(download, dir.filePath(QStringLiteral("issued-%1.sqlite").arg(round)), watchCount);
        if (!r.issued.ok) return 1;
        r.bulk = runBulk(download, dir.filePath(QStringLiteral("bulk-%1.sqlite").arg(round)));
        std::printf(
            "round %d: issued without awaiting %lld ms until the screens settled, bulk insert %lld ms, "
            "ratio %.1f; CPU time %.0f ms against %.0f ms, ratio %.1f\n",
            round + 1, static_cast<long long>(r.issued.settledMs), static_cast<long long>(r.bulk.ms), r.ratio(),
            r.issued.databaseCpuMs + r.issued.callerCpuMs, r.bulk.cpuMs, r.cpuRatio());
        all.append(r);
        cpuRatios.append(r.cpuRatio());
    }
    std::sort(all.begin(), all.end(), [](const Round& a, const Round& b) { return a.ratio() < b.ratio(); });
    const IssuedFigures best = all.at(all.size() / 2).issued;
    const qint64 bulkMs = all.at(all.size() / 2).bulk.ms;
    const qint64 issuingMs = best.issuingMs;
    const qint64 issuedMs = best.writesMs;
    const qint64 issuedSettledMs = best.settledMs;
    const QList<int> issuedRunsBefore = best.runsBefore;
    const QList<int> issuedRunsAfter = best.runsAfter;

    std::printf("row-by-row upserts with %d live queries: %lld ms for the writes, %lld ms until the screens settled\n",
                watchCount, static_cast<long long>(writesMs), static_cast<long long>(settledMs));
    std::printf(
        "the same upserts issued without awaiting: %lld ms to issue them, %lld ms for the writes, %lld ms until "
        "the screens settled\n",
        static_cast<long long>(issuingMs), static_cast<long long>(issuedMs), static_cast<long long>(issuedSettledMs));
    std::printf("issuing cost on the caller's thread: %.1f µs per write\n",
                1000.0 * double(issuingMs) / double(qMax<qsizetype>(writes, 1)));
    std::printf("bulk insert in one transaction (same round): %lld ms\n", static_cast<long long>(bulkMs));
    std::printf("ratio awaited one by one (settled / bulk): %.1f\n", double(settledMs) / double(bulkMs));
    std::printf("ratio issued without awaiting (writes / bulk): %.1f\n", double(issuedMs) / double(bulkMs));
    std::printf("ratio issued without awaiting (settled / bulk): %.1f (goal: at most 3; median of %d rounds)\n",
                double(issuedSettledMs) / double(bulkMs), rounds);
    std::printf("ratio of CPU time, issued without awaiting (both threads) / bulk: %.1f (median of %d rounds)\n",
                bench::median(cpuRatios), rounds);
    int issuedReRuns = 0;
    for (qsizetype i = 0; i < issuedRunsAfter.size(); ++i) issuedReRuns += issuedRunsAfter[i] - issuedRunsBefore[i];
    std::printf("live query re-runs while issued without awaiting: %d in total\n", issuedReRuns);
    int reRuns = 0;
    QStringList perQuery;
    for (qsizetype i = 0; i < runsAfter.size(); ++i) {
        reRuns += runsAfter[i] - runsBefore[i];
        perQuery.append(QString::number(runsAfter[i] - runsBefore[i]));
    }
    std::printf("live query re-runs: %d in total for %lld writes (per query: %s)\n", reRuns,
                static_cast<long long>(writes), qPrintable(perQuery.join(QStringLiteral(", "))));
    return 0;
}
