// Received frames through the packet router as the frame pipeline feeds them: a node-database
// download (own node, metadata, configuration, 8 channels and N node entries), then M text
// packets, each frame handed to a new router and awaited before the next. Compared in the same
// run with a bulk insert of the rows the router stored, in one transaction on a fresh file.
//
//   router_bench [--dir FOLDER] [--nodes N] [--texts M]
//
// FOLDER defaults to /dev/shm when present (the router's own cost, without the disk's sync time
// per commit); give a folder on disk to see what a real download costs there.

#include "core/proto/message_builders.h"
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "store/app_database.h"
#include "mesh/packet_router.h"
#include "store/schema/schema_migration.h"
#include "store/sql/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace durazodaze;

namespace {

constexpr quint32 ownNode = 0x12345678;
constexpr quint32 broadcast = 0xFFFFFFFFu;

quint32 nodeNum(int i) {
    return 0x10000000u + quint32(i) * 7919u;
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
        const Channel_Role role = i == 0 ? Channel_Role_PRIMARY : (i == 1 ? Channel_Role_SECONDARY : Channel_Role_DISABLED);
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
                                                      .time = base + quint32(i)});
        }
        if (random.bounded(100) < 60) {
            info->mutable_device_metrics()->set_battery_level(quint32(random.bounded(101)));
            info->mutable_device_metrics()->set_voltage(3.7f);
        }
        info->set_last_heard(base + quint32(i) * 7);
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
             .decoded = makeData({.portnum = TEXT_MESSAGE_APP,
                                  .payload = QStringLiteral("Сообщение %1: как слышно?").arg(i).toUtf8()}),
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

// Feeds the frames one at a time, each through a new router, awaiting each; false on a failure.
bool feed(AppDatabase& db, const QList<FromRadio>& frames) {
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    qsizetype next = 0;
    bool failed = false;
    auto start = [&] {
        PacketRouter router(db);
        watcher.setFuture(router.handle(frames.at(next)));
    };
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, [&] {
        try {
            watcher.future().waitForFinished();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "frame %lld failed: %s\n", static_cast<long long>(next), e.what());
            failed = true;
            loop.quit();
            return;
        }
        if (++next == frames.size()) {
            loop.quit();
            return;
        }
        start();
    });
    if (frames.isEmpty())
        return true;
    start();
    loop.exec();
    return !failed;
}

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
    parser.addOptions({dirOption, nodesOption, textsOption});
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
    const int textCount = qMax(0, parser.value(textsOption).toInt());
    QRandomGenerator random(20240501);
    const QList<FromRadio> download = downloadFrames(nodeCount, random);
    const QList<FromRadio> texts = textFrames(textCount, nodeCount, random);
    std::printf("router_bench: download of %lld frames (%d node entries), then %d text packets; files in %s\n",
                static_cast<long long>(download.size()), nodeCount, textCount, qPrintable(dir.path()));

    AppDatabase appDb;
    std::unique_ptr<AppDatabase> nodeDb = AppDatabase::forNode(ownNode, &appDb);
    appDb.runSync([](SqlConnection&) {});  // open both files before the clock starts
    nodeDb->runSync([](SqlConnection&) {});

    QElapsedTimer clock;
    clock.start();
    if (!feed(*nodeDb, download))
        return 1;
    const qint64 downloadMs = qMax<qint64>(clock.elapsed(), 1);
    clock.restart();
    if (!feed(*nodeDb, texts))
        return 1;
    const qint64 textsMs = qMax<qint64>(clock.elapsed(), 1);

    // The baseline: the rows the router stored, inserted in one transaction into a fresh file.
    QList<std::pair<QString, QVariantList>> rows;
    for (const QString& table : {QStringLiteral("my_node"), QStringLiteral("config_blobs"), QStringLiteral("channels"),
                                 QStringLiteral("nodes"), QStringLiteral("messages")})
        rows.append(tableRows(*nodeDb, table));
    Database::Options options;
    options.path = dir.filePath(QStringLiteral("bulk.sqlite"));
    options.onOpen = &SchemaMigration::openCheck;
    Database bulk(options);
    bulk.runSync([](SqlConnection&) {});
    clock.restart();
    bulk.runSync([&rows](SqlConnection& c) {
        c.transaction([&rows](SqlConnection& t) {
            for (const auto& [sql, values] : rows)
                t.exec(sql, values);
        });
    });
    const qint64 bulkMs = qMax<qint64>(clock.elapsed(), 1);

    const qsizetype frameCount = download.size() + texts.size();
    const qint64 routerMs = downloadMs + textsMs;
    std::printf("download through the router: %lld ms, %.0f frames/s\n", static_cast<long long>(downloadMs),
                double(download.size()) * 1000.0 / double(downloadMs));
    std::printf("texts through the router:    %lld ms, %.0f frames/s\n", static_cast<long long>(textsMs),
                double(texts.size()) * 1000.0 / double(textsMs));
    std::printf("all frames:                  %lld ms, %.0f frames/s\n", static_cast<long long>(routerMs),
                double(frameCount) * 1000.0 / double(routerMs));
    std::printf("bulk insert of the %lld stored rows in one transaction: %lld ms, %.0f rows/s\n",
                static_cast<long long>(rows.size()), static_cast<long long>(bulkMs),
                double(rows.size()) * 1000.0 / double(bulkMs));
    std::printf("ratio (router / bulk):       %.1f\n", double(routerMs) / double(bulkMs));
    return 0;
}
