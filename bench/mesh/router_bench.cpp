// Received frames through the frame pipeline and the packet router, delivered as a radio delivers
// them (bursts of frames per socket read, back to back): a node-database download (own node,
// metadata, configuration, 8 channels and N node entries), then M text packets. Compared in the
// same run with a bulk insert of the rows the router stored, through prepared statements in one
// transaction on a fresh file in the same folder (statements prepared and file opened before the
// clock starts). Then M texts from senders among the first S nodes, the same frames on two fresh
// node databases, one that knows S nodes (300) and one that knows L (30000), to show that the cost
// of a frame does not grow with the number of known nodes; and beside them M texts from senders
// spread over all L nodes (each commit then changes pages all over the node table, which the
// rollback journal copies).
//
// The spread case has a bulk of its own: the writes that run made, as prepared statements in one
// transaction on a fresh copy of the same L-node database (copied after the download, before the
// texts): an insert of every message row the run stored, and an update of every node row whose
// stored values the run changed to the values it left there (all columns but the number). The file
// is opened, its tables read once (its page cache as warm as the router's) and the statements
// prepared before the clock starts; "spread / its bulk" is the median of the rounds' ratios.
//
//   router_bench [--dir FOLDER] [--nodes N] [--texts M] [--burst B] [--small S] [--large L] [--rounds R]
//                [--group G] [--in-flight F] [--spread-only] [--pipeline-only]
//
// The pipeline runs as the program runs it: batches of at most the program's own batch size
// (ProviderContainer::Options::maxFrameGroup) and the pipeline's own frames in flight. --group and
// --in-flight try other values (--in-flight 0 hands a batch over only once the one before it is
// stored). --spread-only runs the spread texts and their bulk once
// and nothing else (to profile them); --pipeline-only runs the rounds of the download and texts
// and their bulk insert only (the first figure), e.g. to count their instructions:
//   valgrind --tool=callgrind router_bench --pipeline-only --rounds 1
// Under callgrind each side's instructions (all threads) land in a file of their own: the counts
// are dumped when a side starts and when it ends, so the files whose trigger names "pipeline" or
// "bulk" (`grep -e Trigger -e totals callgrind.out.*`) hold exactly one side of one round each
// (round 0 is the warm-up).
//
// Beside the times, each side's CPU time (all threads of the process together) is printed: what a
// side costs when its threads cannot run side by side, and far steadier than the time on a busy
// machine.
//
// A warm-up round runs first (not counted), then R counted rounds (5 by default), each side of a
// round on fresh files, the small and large node databases taking turns going first; the figures
// of every round and their medians are printed (the ratios are medians of the rounds' ratios, each
// measured side by side).
//
// The files live in a temporary folder made inside FOLDER, which defaults to /dev/shm when present
// (the program's own cost, without the disk's sync time per commit); give a folder on disk to see
// what a download costs there.
//
// The pipeline's goal against the bulk insert, measured with the default 3000 nodes and 20000 texts
// (an -O2 build, files in /dev/shm, SQLite's own rollback journal): 1.46 by instructions
// (callgrind, --pipeline-only --rounds 1: 1501 M for the pipeline against 1026 M for the bulk) and a
// median of 1.26 by time (medians of six runs of --pipeline-only --rounds 9 on a shared machine,
// whose runs ranged from 1.21 to 1.65). Most of what the pipeline does beyond the bulk insert is
// the sender's row it refreshes for every packet (about a quarter of its instructions) and the
// frames handed between the threads. The instructions leave out the kernel's share of each commit
// (the journal file made, written, synced and deleted again, and the pages written into the file),
// which the time keeps: the pipeline commits each time the database's queue runs dry or its group's
// time is up, the bulk once.

#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "core/proto/message_builders.h"
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/schema/schema.h"
#include "store/sql/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace durazodaze;

namespace {

constexpr quint32 ownNode = 0x12345678;
constexpr quint32 broadcast = 0xFFFFFFFFu;
// The goal: all frames through the pipeline in at most this many times the bulk insert's time;
// the same for the spread texts against the bulk of their writes.
constexpr double ratioGoal = 1.5;
// With every thread on one core (taskset -c 0) the ratio is at most this; the CPU time of all
// threads (printed beside the times) shows the same cost on a machine whose cores are shared.
constexpr double oneCoreGoal = 2.0;

// The pipeline's batch size (the program's unless given) and frames in flight (below 0: the
// pipeline's own).
int frameGroup = ProviderContainer::Options{}.maxFrameGroup;
int framesInFlight = -1;

// The round being run (0: the warm-up), for the names of the instruction counts.
int roundNumber = 0;

// Under callgrind: dumps the instructions counted since the last mark, named "round R: `what`"
// (what ran since then). Nothing otherwise.
void countMark(const char* what) {
    const QByteArray label = QStringLiteral("round %1: %2").arg(roundNumber).arg(QLatin1String(what)).toUtf8();
    CALLGRIND_DUMP_STATS_AT(label.constData());
    Q_UNUSED(label);
}

quint32 nodeNum(int i) { return 0x10000000u + quint32(i) * 7919u; }

// CPU time in milliseconds of the whole process (all threads) or of the calling thread.
double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QList<FromRadio> downloadFrames(int nodes, QRandomGenerator& random) {
    QList<FromRadio> frames;
    FromRadio frame;
    frame.mutable_my_info()->set_my_node_num(ownNode);
    frames.append(frame);
    frame.Clear();
    frame.mutable_metadata()->set_firmware_version("2.6.1.bench");
    frames.append(frame);
    frame.Clear();
    frame.mutable_config()->mutable_lora()->set_use_preset(true);
    frames.append(frame);
    frame.Clear();
    frame.mutable_config()->mutable_device()->set_role(Config_DeviceConfig_Role_CLIENT);
    frames.append(frame);
    frame.Clear();
    frame.mutable_module_config()->mutable_mqtt()->set_enabled(false);
    frames.append(frame);
    for (int i = 0; i < 8; ++i) {
        frame.Clear();
        const Channel_Role role =
            i == 0 ? Channel_Role_PRIMARY : (i == 1 ? Channel_Role_SECONDARY : Channel_Role_DISABLED);
        *frame.mutable_channel() =
            makeChannel(i, role, makeChannelSettings(i == 1 ? QStringLiteral("Дача") : QString(), QByteArray(1, 1)));
        frames.append(frame);
    }
    const quint32 base = quint32(QDateTime::currentSecsSinceEpoch()) - 86400;
    for (int i = 0; i < nodes; ++i) {
        frame.Clear();
        NodeInfo* info = frame.mutable_node_info();
        const quint32 num = i == 0 ? ownNode : nodeNum(i);
        info->set_num(num);
        if (random.bounded(100) < 70) {
            *info->mutable_user() = makeUser({.id = QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0')),
                                              .longName = QStringLiteral("Узел номер %1").arg(i),
                                              .shortName = QStringLiteral("N%1").arg(i % 100),
                                              .hwModel = HardwareModel(43),
                                              .publicKey = QByteArray(32, char(i))});
        }
        if (random.bounded(100) < 50) {
            *info->mutable_position() = makePosition({.latitudeI = 550000000 + random.bounded(10000000),
                                                      .longitudeI = 370000000 + random.bounded(10000000),
                                                      .altitude = 150,
                                                      .time = base + quint32(i % 80000)});
        }
        if (random.bounded(100) < 60) {
            info->mutable_device_metrics()->set_battery_level(quint32(random.bounded(101)));
            info->mutable_device_metrics()->set_voltage(3.7f);
        }
        info->set_last_heard(base + quint32(i % 12000) * 7);
        info->set_snr(float(random.bounded(40)) / 4 - 5);
        info->set_hops_away(quint32(random.bounded(4)));
        frames.append(frame);
    }
    return frames;
}

QList<FromRadio> textFrames(int texts, int nodes, QRandomGenerator& random) {
    QList<FromRadio> frames;
    const quint32 base = quint32(QDateTime::currentSecsSinceEpoch()) - 3600;
    for (int i = 0; i < texts; ++i) {
        const bool direct = i % 5 == 0;
        MeshPacket packet = makeMeshPacket(
            {.to = direct ? ownNode : broadcast,
             .id = 1000000u + quint32(i),
             .decoded = makeData(
                 {.portnum = TEXT_MESSAGE_APP, .payload = QStringLiteral("Сообщение %1: как слышно?").arg(i).toUtf8()}),
             .channel = direct ? 0u : quint32(i % 2)});
        packet.set_from(nodeNum(1 + random.bounded(qMax(nodes - 1, 1))));
        packet.set_rx_time(base + quint32(i) / 10);
        packet.set_rx_snr(float(random.bounded(40)) / 4 - 5);
        packet.set_rx_rssi(-60 - random.bounded(50));
        packet.set_hop_start(3);
        packet.set_hop_limit(quint32(random.bounded(4)));
        FromRadio frame;
        *frame.mutable_packet() = packet;
        frames.append(frame);
    }
    return frames;
}

// A node database (and its application database) in `folder`, fed through a frame pipeline.
class Receiver {
public:
    explicit Receiver(const QString& folder)
        : _appDb(std::make_unique<Database>(AppDatabase::defaultOptions(folder + QStringLiteral("/app.sqlite")))),
          _nodeDb(std::make_unique<Database>(AppDatabase::nodeDbOptions(folder + QStringLiteral("/node.sqlite"))),
                  &_appDb) {
        _appDb.runSync([](SqlConnection&) {});  // open both files before any clock starts
        _nodeDb.runSync([](SqlConnection&) {});
        FramePipeline::Options options;
        options.switchNodeDb = [](quint32) { return QtFuture::makeReadyFuture(); };
        options.database = [this]() -> AppDatabase& { return _nodeDb; };
        options.route = [](AppDatabase& db, const QList<FromRadio>& frames) {
            return PacketRouter(db).handleBatch(frames);
        };
        options.onFailure = [this](const QString& error, const std::optional<FromRadio>&) {
            if (_failures++ == 0) std::fprintf(stderr, "frame failed: %s\n", qPrintable(error));
        };
        options.maxGroup = frameGroup;
        if (framesInFlight >= 0) options.framesInFlight = framesInFlight;
        _pipeline = std::make_unique<FramePipeline>(std::move(options));
    }

    AppDatabase& nodeDb() { return _nodeDb; }

    // Delivers the frames `burst` at a time, one burst per turn of the event loop (a socket read
    // each), and waits until every frame is stored. Milliseconds, or -1 when a frame failed; the
    // CPU time all threads spent meanwhile is left in lastCpuMs().
    qint64 feed(const QList<FromRadio>& frames, int burst) {
        const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        qsizetype next = 0;
        QTimer reader;
        reader.setInterval(0);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            const qsizetype end = std::min(frames.size(), next + burst);
            for (; next < end; ++next) _pipeline->push(frames.at(next));
            if (next == frames.size()) reader.stop();
        });
        const QMetaObject::Connection done = QObject::connect(_pipeline.get(), &FramePipeline::idle, &loop, [&] {
            if (next == frames.size()) loop.quit();
        });
        reader.start();
        loop.exec();
        QObject::disconnect(done);
        const qint64 ms = std::max<qint64>(clock.elapsed(), 1);
        _lastCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        return _failures == 0 ? ms : -1;
    }

    double lastCpuMs() const { return _lastCpuMs; }

private:
    AppDatabase _appDb;
    AppDatabase _nodeDb;
    std::unique_ptr<FramePipeline> _pipeline;
    int _failures = 0;
    double _lastCpuMs = 0;
};

// The rows of a table as insert statements.
QList<std::pair<QString, QVariantList>> tableRows(AppDatabase& db, const QString& table) {
    return db.runSync([table](SqlConnection& c) {
        QList<std::pair<QString, QVariantList>> out;
        for (const SqlRow& row : c.query(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
            const QStringList columns = row.columns();
            QStringList marks;
            QVariantList values;
            for (const QString& column : columns) {
                marks.append(QStringLiteral("?"));
                values.append(row.value(column));
            }
            out.append({QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral("\", \"")), marks.join(QStringLiteral(", "))),
                        values});
        }
        return out;
    });
}

// Milliseconds for the texts on a fresh node database that already knows `known` nodes.
// The download is the same for every count up to its length, so the first nodes are the same nodes.
qint64 textsWithKnownNodes(const QString& base, int known, const QList<FromRadio>& texts, int burst) {
    QTemporaryDir dir(base + QStringLiteral("/router_bench-XXXXXX"));
    Receiver receiver(dir.path());
    QRandomGenerator random(20240502);
    if (receiver.feed(downloadFrames(known, random), burst) < 0) return -1;
    return receiver.feed(texts, burst);
}

// Milliseconds for running the statements `rows` on the file at `path` (a fresh one is made when
// none is there): each distinct statement is prepared, the file opened and every table's rows read
// once before the clock starts, then every row is bound and run in one transaction. The CPU time
// of that transaction goes to `cpu` when given; `side` names its instruction count.
qint64 bulkWrite(const QString& path, const QList<std::pair<QString, QVariantList>>& rows, double* cpu = nullptr,
                 const char* side = "bulk") {
    // Opened as a node database is (its page cache and journal), so that both sides write alike.
    Database bulk(AppDatabase::nodeDbOptions(path));
    bulk.runSync([](SqlConnection& c) {  // opens the file and brings its pages into the page cache
        for (const QString& table : Schema::allTables()) c.query(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    });
    // Alone: the transaction and its commit are the bulk insert's own, inside the clock.
    QFuture<qint64> future = bulk.runAlone([&rows, cpu, side](SqlConnection& c) {
        QHash<QString, SqlConnection::Prepared> prepared;
        std::vector<SqlConnection::Prepared> statements;
        statements.reserve(size_t(rows.size()));
        for (const auto& [sql, values] : rows) {
            auto found = prepared.find(sql);
            if (found == prepared.end()) found = prepared.insert(sql, c.prepare(sql));
            statements.push_back(*found);
        }
        countMark("before the bulk");
        const double cpuBefore = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer clock;
        clock.start();
        c.transaction([&](SqlConnection& t) {
            for (qsizetype i = 0; i < rows.size(); ++i) t.exec(statements[size_t(i)], rows.at(i).second);
        });
        if (cpu) *cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
        const qint64 ms = std::max<qint64>(clock.elapsed(), 1);
        countMark(side);
        return ms;
    });
    try {
        future.waitForFinished();
        return future.result();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bulk insert failed: %s\n", e.what());
        return -1;
    }
}

// The rows of the node table by number, all columns but the number, and those columns' names.
struct NodeRows {
    QStringList columns;
    QHash<qint64, QVariantList> byNum;
};

NodeRows nodeRows(AppDatabase& db) {
    return db.runSync([](SqlConnection& c) {
        NodeRows out;
        for (const SqlRow& row : c.query(QStringLiteral("SELECT * FROM nodes"))) {
            if (out.columns.isEmpty()) {
                out.columns = row.columns();
                out.columns.removeAll(QStringLiteral("num"));
            }
            QVariantList values;
            for (const QString& column : std::as_const(out.columns)) values.append(row.value(column));
            out.byNum.insert(row.value(u"num").toLongLong(), values);
        }
        return out;
    });
}

// The writes that took the node table from `before` to `after`: an update of each changed row to
// its values after, an insert of each new one.
QList<std::pair<QString, QVariantList>> nodeWrites(const NodeRows& before, const NodeRows& after) {
    QStringList sets;
    for (const QString& column : after.columns) sets.append(QStringLiteral("\"%1\" = ?").arg(column));
    const QString update = QStringLiteral("UPDATE nodes SET %1 WHERE num = ?").arg(sets.join(QStringLiteral(", ")));
    const QString insert =
        QStringLiteral("INSERT INTO nodes (\"%1\", num) VALUES (%2?)")
            .arg(after.columns.join(QStringLiteral("\", \"")), QStringLiteral("?, ").repeated(after.columns.size()));
    QList<std::pair<QString, QVariantList>> out;
    for (auto it = after.byNum.constBegin(); it != after.byNum.constEnd(); ++it) {
        const auto old = before.byNum.constFind(it.key());
        if (old != before.byNum.constEnd() && *old == it.value()) continue;
        out.append({old == before.byNum.constEnd() ? insert : update, it.value() + QVariantList{qlonglong(it.key())}});
    }
    return out;
}

// The spread texts on a fresh node database that knows `known` nodes, and the bulk of the writes
// they made on a copy of that database taken before them: milliseconds of both (-1 when either
// failed) and how many writes the bulk made.
struct SpreadFigures {
    qint64 spreadMs = -1;
    qint64 bulkMs = -1;
    qsizetype writes = 0;
};

SpreadFigures spreadWithItsBulk(const QString& base, int known, const QList<FromRadio>& texts, int burst) {
    QTemporaryDir dir(base + QStringLiteral("/router_bench-XXXXXX"));
    const QString copy = dir.path() + QStringLiteral("/spread-bulk.sqlite");
    QList<std::pair<QString, QVariantList>> writes;
    qint64 spreadMs = -1;
    {
        Receiver receiver(dir.path());
        QRandomGenerator random(20240502);
        if (receiver.feed(downloadFrames(known, random), burst) < 0) return {};
        // Every write is committed and the worker waits: the file alone is the whole database.
        if (!QFile::copy(receiver.nodeDb().path(), copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(receiver.nodeDb().path()));
            return {};
        }
        const NodeRows before = nodeRows(receiver.nodeDb());
        spreadMs = receiver.feed(texts, burst);
        if (spreadMs < 0) return {};
        writes = tableRows(receiver.nodeDb(), QStringLiteral("messages"));
        writes.append(nodeWrites(before, nodeRows(receiver.nodeDb())));
    }
    return {spreadMs, bulkWrite(copy, writes, nullptr, "spread bulk"), writes.size()};
}

// The download and the texts through the pipeline, then the bulk insert of the rows they stored,
// on fresh files in `folder`; fills the round's pipeline and bulk figures. False when a side failed.
struct Round;
bool pipelineWithItsBulk(const QString& folder, const QList<FromRadio>& download, const QList<FromRadio>& texts,
                         int burst, Round& round);

// The figures of one round, each side on fresh files.
struct Round {
    qint64 downloadMs = 0;
    qint64 textsMs = 0;
    qint64 bulkMs = 0;
    double routerCpuMs = 0;  // download and texts, all threads
    double bulkCpuMs = 0;
    qint64 smallMs = 0;
    qint64 largeMs = 0;
    qint64 spreadMs = 0;
    qint64 spreadBulkMs = 0;
    qsizetype rows = 0;
    qsizetype spreadWrites = 0;

    qint64 routerMs() const { return downloadMs + textsMs; }
    double ratio() const { return double(routerMs()) / double(bulkMs); }
    double cpuRatio() const { return routerCpuMs / std::max(bulkCpuMs, 0.001); }
    double spreadRatio() const { return double(spreadMs) / double(spreadBulkMs); }
    double growth() const { return 100.0 * double(largeMs - smallMs) / double(smallMs); }
};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 == 1 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

bool pipelineWithItsBulk(const QString& folder, const QList<FromRadio>& download, const QList<FromRadio>& texts,
                         int burst, Round& round) {
    Receiver receiver(folder);
    countMark("before the pipeline");
    round.downloadMs = receiver.feed(download, burst);
    if (round.downloadMs < 0) return false;
    round.routerCpuMs = receiver.lastCpuMs();
    round.textsMs = receiver.feed(texts, burst);
    if (round.textsMs < 0) return false;
    round.routerCpuMs += receiver.lastCpuMs();
    countMark("pipeline");
    // The baseline: the rows the router stored.
    QList<std::pair<QString, QVariantList>> rows;
    for (const QString& table : {QStringLiteral("my_node"), QStringLiteral("config_blobs"), QStringLiteral("channels"),
                                 QStringLiteral("nodes"), QStringLiteral("messages")})
        rows.append(tableRows(receiver.nodeDb(), table));
    round.rows = rows.size();
    round.bulkMs = bulkWrite(folder + QStringLiteral("/bulk.sqlite"), rows, &round.bulkCpuMs);
    return round.bulkMs >= 0;
}

template <class F>
double medianOf(const QList<Round>& rounds, F figure) {
    QList<double> values;
    for (const Round& round : rounds) values.append(double(figure(round)));
    return median(values);
}

template <class F>
double minOf(const QList<Round>& rounds, F figure) {
    double least = figure(rounds.first());
    for (const Round& round : rounds) least = std::min(least, double(figure(round)));
    return least;
}

template <class F>
double maxOf(const QList<Round>& rounds, F figure) {
    double most = figure(rounds.first());
    for (const Round& round : rounds) most = std::max(most, double(figure(round)));
    return most;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder for the database files."),
                                       QStringLiteral("folder"));
    const QCommandLineOption nodesOption(QStringLiteral("nodes"), QStringLiteral("Node entries of the download."),
                                         QStringLiteral("n"), QStringLiteral("3000"));
    const QCommandLineOption textsOption(QStringLiteral("texts"), QStringLiteral("Text packets after the download."),
                                         QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption burstOption(QStringLiteral("burst"), QStringLiteral("Frames per socket read."),
                                         QStringLiteral("n"), QStringLiteral("256"));
    const QCommandLineOption smallOption(QStringLiteral("small"), QStringLiteral("Known nodes, small database."),
                                         QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption largeOption(QStringLiteral("large"), QStringLiteral("Known nodes, large database."),
                                         QStringLiteral("n"), QStringLiteral("30000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Counted rounds (medians are printed)."), QStringLiteral("n"),
                                          QStringLiteral("5"));
    const QCommandLineOption groupOption(QStringLiteral("group"),
                                         QStringLiteral("Most frames per batch (the program's own when not given)."),
                                         QStringLiteral("n"));
    const QCommandLineOption inFlightOption(QStringLiteral("in-flight"),
                                            QStringLiteral("Frames in flight (the pipeline's own when not given)."),
                                            QStringLiteral("n"));
    const QCommandLineOption pipelineOnlyOption(
        QStringLiteral("pipeline-only"),
        QStringLiteral("Only the rounds of the download and texts and their bulk insert (to profile them)."));
    const QCommandLineOption spreadOnlyOption(
        QStringLiteral("spread-only"),
        QStringLiteral("Only the spread texts and the bulk of their writes, each once (to profile them)."));
    parser.addOptions({dirOption, nodesOption, textsOption, burstOption, smallOption, largeOption, roundsOption,
                       groupOption, inFlightOption, spreadOnlyOption, pipelineOnlyOption});
    parser.process(app);

    QString base = parser.value(dirOption);
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/router_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    const int nodeCount = qMax(1, parser.value(nodesOption).toInt());
    const int textCount = qMax(1, parser.value(textsOption).toInt());
    const int burst = qMax(1, parser.value(burstOption).toInt());
    if (parser.isSet(groupOption)) frameGroup = qMax(1, parser.value(groupOption).toInt());
    framesInFlight = parser.isSet(inFlightOption) ? qMax(0, parser.value(inFlightOption).toInt()) : -1;
    QRandomGenerator random(20240501);
    const QList<FromRadio> download = downloadFrames(nodeCount, random);
    const QList<FromRadio> texts = textFrames(textCount, nodeCount, random);
    std::printf(
        "router_bench: download of %lld frames (%d node entries), then %d text packets, %d frames per read, "
        "batches of at most %d frames%s; files in %s\n",
        static_cast<long long>(download.size()), nodeCount, textCount, burst, frameGroup,
        parser.isSet(groupOption) ? "" : " (the program's)", qPrintable(base));

    const int small = qMax(2, parser.value(smallOption).toInt());
    const int large = qMax(2, parser.value(largeOption).toInt());
    const int roundCount = qMax(1, parser.value(roundsOption).toInt());
    // The same texts for both node databases, from senders both know; and, for comparison, texts
    // from senders spread over all nodes of the large one (each commit then changes pages all over
    // the node table, and the rollback journal copies every page a commit changes).
    QRandomGenerator textRandom(20240503);
    const QList<FromRadio> sameTexts = textFrames(textCount, small, textRandom);
    const QList<FromRadio> spreadTexts = textFrames(textCount, large, textRandom);

    if (parser.isSet(spreadOnlyOption)) {
        const SpreadFigures spread = spreadWithItsBulk(dir.path(), large, spreadTexts, burst);
        if (spread.spreadMs < 0 || spread.bulkMs < 0) return 1;
        std::printf("senders spread %lld ms, its bulk %lld ms (%lld writes), ratio %.2f\n",
                    static_cast<long long>(spread.spreadMs), static_cast<long long>(spread.bulkMs),
                    static_cast<long long>(spread.writes), double(spread.spreadMs) / double(spread.bulkMs));
        return 0;
    }

    // A warm-up round first (not counted): code, allocator and the system's caches are warm for
    // both sides when the counted rounds run. Each side of a round runs on fresh files; the
    // small and large node databases take turns going first.
    const bool pipelineOnly = parser.isSet(pipelineOnlyOption);
    QList<Round> rounds;
    for (int r = -1; r < roundCount; ++r) {
        roundNumber = r + 1;
        QTemporaryDir roundDir(dir.path() + QStringLiteral("/round-XXXXXX"));
        Round round;
        if (!pipelineWithItsBulk(roundDir.path(), download, texts, burst, round)) return 1;
        if (pipelineOnly) {
            std::printf(
                "%s pipeline %5lld ms (download %4lld, texts %4lld), bulk %4lld ms, ratio %.2f (CPU %.0f / %.0f "
                "ms, %.2f)\n",
                r < 0 ? "warm-up:" : qPrintable(QStringLiteral("round %1:").arg(r + 1, 2)),
                static_cast<long long>(round.routerMs()), static_cast<long long>(round.downloadMs),
                static_cast<long long>(round.textsMs), static_cast<long long>(round.bulkMs), round.ratio(),
                round.routerCpuMs, round.bulkCpuMs, round.cpuRatio());
            std::fflush(stdout);
            if (r >= 0) rounds.append(round);
            continue;
        }
        if (r % 2 == 0) {
            round.smallMs = textsWithKnownNodes(roundDir.path(), small, sameTexts, burst);
            round.largeMs = textsWithKnownNodes(roundDir.path(), large, sameTexts, burst);
        } else {
            round.largeMs = textsWithKnownNodes(roundDir.path(), large, sameTexts, burst);
            round.smallMs = textsWithKnownNodes(roundDir.path(), small, sameTexts, burst);
        }
        const SpreadFigures spread = spreadWithItsBulk(roundDir.path(), large, spreadTexts, burst);
        round.spreadMs = spread.spreadMs;
        round.spreadBulkMs = spread.bulkMs;
        round.spreadWrites = spread.writes;
        if (round.smallMs < 0 || round.largeMs < 0 || round.spreadMs < 0 || round.spreadBulkMs < 0) return 1;
        std::printf(
            "%s pipeline %5lld ms (download %4lld, texts %4lld), bulk %4lld ms, ratio %.2f (CPU %.0f / %.0f ms, "
            "%.2f); texts with %d nodes %4lld ms, with %d nodes %4lld ms, %+.0f %%; senders spread %4lld ms, its "
            "bulk %4lld ms, ratio %.2f\n",
            r < 0 ? "warm-up:" : qPrintable(QStringLiteral("round %1:").arg(r + 1, 2)),
            static_cast<long long>(round.routerMs()), static_cast<long long>(round.downloadMs),
            static_cast<long long>(round.textsMs), static_cast<long long>(round.bulkMs), round.ratio(),
            round.routerCpuMs, round.bulkCpuMs, round.cpuRatio(), small, static_cast<long long>(round.smallMs), large,
            static_cast<long long>(round.largeMs), round.growth(), static_cast<long long>(round.spreadMs),
            static_cast<long long>(round.spreadBulkMs), round.spreadRatio());
        std::fflush(stdout);
        if (r >= 0) rounds.append(round);
    }

    const qsizetype frameCount = download.size() + texts.size();
    const double downloadMs = medianOf(rounds, [](const Round& r) { return r.downloadMs; });
    const double textsMs = medianOf(rounds, [](const Round& r) { return r.textsMs; });
    const double routerMs = medianOf(rounds, [](const Round& r) { return r.routerMs(); });
    const double bulkMs = medianOf(rounds, [](const Round& r) { return r.bulkMs; });
    const double smallMs = medianOf(rounds, [](const Round& r) { return r.smallMs; });
    const double largeMs = medianOf(rounds, [](const Round& r) { return r.largeMs; });
    const double spreadMs = medianOf(rounds, [](const Round& r) { return r.spreadMs; });
    std::printf("medians of %d rounds:\n", roundCount);
    std::printf("download through the pipeline: %.0f ms, %.0f frames/s\n", downloadMs,
                double(download.size()) * 1000.0 / downloadMs);
    std::printf("texts through the pipeline:    %.0f ms, %.0f frames/s\n", textsMs,
                double(texts.size()) * 1000.0 / textsMs);
    std::printf("all frames:                    %.0f ms, %.0f frames/s\n", routerMs,
                double(frameCount) * 1000.0 / routerMs);
    std::printf("prepared bulk insert of the %lld stored rows in one transaction: %.0f ms, %.0f rows/s\n",
                static_cast<long long>(rounds.first().rows), bulkMs, double(rounds.first().rows) * 1000.0 / bulkMs);
    std::printf("ratio (pipeline / bulk, median of the rounds' ratios): %.2f (%.2f–%.2f) — goal ≤ %.1f\n",
                medianOf(rounds, [](const Round& r) { return r.ratio(); }),
                minOf(rounds, [](const Round& r) { return r.ratio(); }),
                maxOf(rounds, [](const Round& r) { return r.ratio(); }), ratioGoal);
    std::printf(
        "CPU time of all threads, pipeline %.0f ms, bulk %.0f ms: ratio %.2f (%.2f–%.2f), what the pipeline costs when "
        "its threads cannot run side by side — goal ≤ %.1f\n",
        medianOf(rounds, [](const Round& r) { return r.routerCpuMs; }),
        medianOf(rounds, [](const Round& r) { return r.bulkCpuMs; }),
        medianOf(rounds, [](const Round& r) { return r.cpuRatio(); }),
        minOf(rounds, [](const Round& r) { return r.cpuRatio(); }),
        maxOf(rounds, [](const Round& r) { return r.cpuRatio(); }), oneCoreGoal);
    if (pipelineOnly) return 0;
    std::printf("the same %d texts (senders among the first %d nodes) with %d known nodes: %.0f ms, %.0f frames/s\n",
                textCount, small, small, smallMs, double(textCount) * 1000.0 / smallMs);
    std::printf("the same %d texts (senders among the first %d nodes) with %d known nodes: %.0f ms, %.0f frames/s\n",
                textCount, small, large, largeMs, double(textCount) * 1000.0 / largeMs);
    std::printf("difference (large vs small, median of the rounds' differences): %+.0f %%\n",
                medianOf(rounds, [](const Round& r) { return r.growth(); }));
    std::printf(
        "%d texts from senders spread over all %d known nodes: %.0f ms, %.0f frames/s (%+.0f %% on the "
        "small case)\n",
        textCount, large, spreadMs, double(textCount) * 1000.0 / spreadMs,
        medianOf(rounds, [](const Round& r) { return 100.0 * double(r.spreadMs - r.smallMs) / double(r.smallMs); }));
    std::printf(
        "bulk of the spread texts' writes (%lld message inserts and node updates) on a copy of the database: "
        "%.0f ms\n",
        static_cast<long long>(rounds.first().spreadWrites),
        medianOf(rounds, [](const Round& r) { return r.spreadBulkMs; }));
    std::printf("spread / its bulk (median of the rounds' ratios): %.2f (%.2f–%.2f) — goal ≤ %.1f\n",
                medianOf(rounds, [](const Round& r) { return r.spreadRatio(); }),
                minOf(rounds, [](const Round& r) { return r.spreadRatio(); }),
                maxOf(rounds, [](const Round& r) { return r.spreadRatio(); }), ratioGoal);
    return 0;
}
