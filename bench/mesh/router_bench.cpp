// Received frames through the frame pipeline and the packet router, delivered as a radio delivers
// them (bursts of frames per socket read, back to back): a node-database download (own node,
// metadata, configuration, 8 channels and N node entries), then M text packets. Compared in the
// same run with a bulk insert of the rows the router stored, through prepared statements in one
// transaction on a fresh file in the same folder. Then the same M texts once more on two fresh
// node databases, one that knows 300 nodes and one that knows 30000, to show that the cost of a
// frame does not grow with the number of known nodes.
//
//   router_bench [--dir FOLDER] [--nodes N] [--texts M] [--burst B] [--small S] [--large L]
//
// The files live in a temporary folder made inside FOLDER, which defaults to /dev/shm when present
// (the program's own cost, without the disk's sync time per commit); give a folder on disk to see
// what a download costs there.

#include "app/frame_pipeline.h"
#include "core/proto/message_builders.h"
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "mesh/packet_router.h"
#include "store/app_database.h"
#include "store/schema/schema_migration.h"
#include "store/sql/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace durazodaze;

namespace {

constexpr quint32 ownNode = 0x12345678;
constexpr quint32 broadcast = 0xFFFFFFFFu;

quint32 nodeNum(int i) { return 0x10000000u + quint32(i) * 7919u; }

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
          _nodeDb(std::make_unique<Database>(AppDatabase::defaultOptions(folder + QStringLiteral("/node.sqlite"))),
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
        _pipeline = std::make_unique<FramePipeline>(std::move(options));
    }

    AppDatabase& nodeDb() { return _nodeDb; }

    // Delivers the frames `burst` at a time, one burst per turn of the event loop (a socket read
    // each), and waits until every frame is stored. Milliseconds, or -1 when a frame failed.
    qint64 feed(const QList<FromRadio>& frames, int burst) {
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
        return _failures == 0 ? ms : -1;
    }

private:
    AppDatabase _appDb;
    AppDatabase _nodeDb;
    std::unique_ptr<FramePipeline> _pipeline;
    int _failures = 0;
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
qint64 textsWithKnownNodes(const QString& base, int known, int texts, int burst) {
    QTemporaryDir dir(base + QStringLiteral("/router_bench-XXXXXX"));
    Receiver receiver(dir.path());
    QRandomGenerator random(20240502);
    if (receiver.feed(downloadFrames(known, random), burst) < 0) return -1;
    return receiver.feed(textFrames(texts, known, random), burst);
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
    parser.addOptions({dirOption, nodesOption, textsOption, burstOption, smallOption, largeOption});
    parser.process(app);

    QString base = parser.value(dirOption);
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/router_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    AppDatabase::setDocumentsFolder(dir.path());
    const int nodeCount = qMax(1, parser.value(nodesOption).toInt());
    const int textCount = qMax(1, parser.value(textsOption).toInt());
    const int burst = qMax(1, parser.value(burstOption).toInt());
    QRandomGenerator random(20240501);
    const QList<FromRadio> download = downloadFrames(nodeCount, random);
    const QList<FromRadio> texts = textFrames(textCount, nodeCount, random);
    std::printf(
        "router_bench: download of %lld frames (%d node entries), then %d text packets, %d frames per read; "
        "files in %s\n",
        static_cast<long long>(download.size()), nodeCount, textCount, burst, qPrintable(base));

    Receiver receiver(dir.path());
    const qint64 downloadMs = receiver.feed(download, burst);
    if (downloadMs < 0) return 1;
    const qint64 textsMs = receiver.feed(texts, burst);
    if (textsMs < 0) return 1;

    // The baseline: the rows the router stored, inserted in one transaction into a fresh file.
    QList<std::pair<QString, QVariantList>> rows;
    for (const QString& table : {QStringLiteral("my_node"), QStringLiteral("config_blobs"), QStringLiteral("channels"),
                                 QStringLiteral("nodes"), QStringLiteral("messages")})
        rows.append(tableRows(receiver.nodeDb(), table));
    Database::Options options;
    options.path = dir.filePath(QStringLiteral("bulk.sqlite"));
    options.onOpen = &SchemaMigration::openCheck;
    Database bulk(options);
    bulk.runSync([](SqlConnection&) {});
    QElapsedTimer clock;
    clock.start();
    bulk.runSync([&rows](SqlConnection& c) {
        c.transaction([&rows](SqlConnection& t) {
            QHash<QString, SqlConnection::Prepared> prepared;
            for (const auto& [sql, values] : rows) {
                auto found = prepared.find(sql);
                if (found == prepared.end()) found = prepared.insert(sql, t.prepare(sql));
                t.exec(*found, values);
            }
        });
    });
    const qint64 bulkMs = qMax<qint64>(clock.elapsed(), 1);

    // The same texts with few and with many known nodes, each on fresh files.
    const int small = qMax(2, parser.value(smallOption).toInt());
    const int large = qMax(2, parser.value(largeOption).toInt());
    const qint64 smallMs = textsWithKnownNodes(base, small, textCount, burst);
    const qint64 largeMs = textsWithKnownNodes(base, large, textCount, burst);
    if (smallMs < 0 || largeMs < 0) return 1;

    const qsizetype frameCount = download.size() + texts.size();
    const qint64 routerMs = downloadMs + textsMs;
    std::printf("download through the pipeline: %lld ms, %.0f frames/s\n", static_cast<long long>(downloadMs),
                double(download.size()) * 1000.0 / double(downloadMs));
    std::printf("texts through the pipeline:    %lld ms, %.0f frames/s\n", static_cast<long long>(textsMs),
                double(texts.size()) * 1000.0 / double(textsMs));
    std::printf("all frames:                    %lld ms, %.0f frames/s\n", static_cast<long long>(routerMs),
                double(frameCount) * 1000.0 / double(routerMs));
    std::printf("prepared bulk insert of the %lld stored rows in one transaction: %lld ms, %.0f rows/s\n",
                static_cast<long long>(rows.size()), static_cast<long long>(bulkMs),
                double(rows.size()) * 1000.0 / double(bulkMs));
    std::printf("ratio (pipeline / bulk):       %.1f\n", double(routerMs) / double(bulkMs));
    std::printf("%d texts with %d known nodes:   %lld ms, %.0f frames/s\n", textCount, small,
                static_cast<long long>(smallMs), double(textCount) * 1000.0 / double(smallMs));
    std::printf("%d texts with %d known nodes: %lld ms, %.0f frames/s\n", textCount, large,
                static_cast<long long>(largeMs), double(textCount) * 1000.0 / double(largeMs));
    std::printf("difference (large vs small):   %+.0f %%\n", 100.0 * double(largeMs - smallMs) / double(smallMs));
    return 0;
}
