// The mirror's full node load and a feed's "init" page as the ingest writes them into a node
// database: N nodes (first into an empty table, then again over the stored rows) and M messages
// with relays, while one live query of the node list watches.
//
//   mirror_ingest_bench [--dir FOLDER] [--nodes N] [--messages N]
//
// FOLDER defaults to a temporary folder on disk, where each commit waits for the disk.

#include "mirror/mirror_ingest.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/tables/node.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Keeps this thread's event loop turning until the future is done, so events posted to the thread
// are handled during the write instead of piling up behind a blocking wait.
void wait(QFuture<void> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The future is already finished here; the call rethrows an exception stored in it, which the
    // loop above passes over.
    future.waitForFinished();
}

// Both rounds give the same ids, so round 1 meets the rows of round 0; hwModel and lastSeenAt
// depend on the round, so the second load brings changed values.
QList<MirrorNode> makeNodes(int n, int round) {
    QList<MirrorNode> nodes;
    for (int i = 0; i < n; ++i) {
        MirrorNode node;
        // Eight hex digits padded with zeros: i = 0 gives !00010000, i = 299 gives !0001012b.
        node.nodeId = QStringLiteral("!%1").arg(0x10000 + i, 8, 16, QLatin1Char('0'));
        node.longName = QStringLiteral("Node %1").arg(i);
        node.shortName = QStringLiteral("N%1").arg(i % 1000);
        node.hwModel = 9 + round;
        node.lastLat = 59.9 + i * 1e-4;
        node.lastLon = 30.3 + i * 1e-4;
        node.lastSeenAt = QDateTime::currentDateTime().addSecs(-i + round);
        node.batteryLevel = 50 + i % 50;
        nodes.append(node);
    }
    return nodes;
}

QList<MirrorMessage> makeMessages(int n) {
    QList<MirrorMessage> messages;
    for (int i = 0; i < n; ++i) {
        MirrorMessage m;
        m.id = 1000 + i;
        // Senders repeat after 300 in the id pattern of makeNodes: i = 301 gives !00010001 again.
        // With 300 nodes or more, every sender is a loaded node.
        m.fromId = QStringLiteral("!%1").arg(0x10000 + i % 300, 8, 16, QLatin1Char('0'));
        m.packetId = 500000 + i;
        m.text = QStringLiteral("Сообщение номер %1").arg(i);
        m.channel = QStringLiteral("LongFast");
        m.receivedAt = QDateTime::currentDateTime().addSecs(-i);
        m.longName = QStringLiteral("Node %1").arg(i % 300);
        // The default 200 messages thus carry 400 relay entries.
        m.relays = {MirrorRelay{QStringLiteral("!00000001")}, MirrorRelay{QStringLiteral("!00000002")}};
        messages.append(m);
    }
    return messages;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Folder of the database file."), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("nodes"), QStringLiteral("Nodes."), QStringLiteral("n"), QStringLiteral("3000")});
    parser.addOption(
        {QStringLiteral("messages"), QStringLiteral("Messages."), QStringLiteral("n"), QStringLiteral("200")});
    parser.process(app);
    // Declared before the database, so the folder is removed only after the database object is
    // destroyed.
    QTemporaryDir temp;
    // The "insert" figure needs a folder without a mirror_bench.sqlite that already holds these
    // nodes.
    const QString folder = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : temp.path();
    const int nodeCount = parser.value(QStringLiteral("nodes")).toInt();
    const int messageCount = parser.value(QStringLiteral("messages")).toInt();

    AppDatabase db(
        std::make_unique<Database>(AppDatabase::defaultOptions(folder + QStringLiteral("/mirror_bench.sqlite"))));
    int deliveries = 0;
    QObject context;
    auto watch = db.watchNodes(true, &context, [&](const QList<Node>&) { ++deliveries; });
    MirrorIngest ingest(db);

    for (int round = 0; round < 2; ++round) {
        const QList<MirrorNode> nodes = makeNodes(nodeCount, round);
        QElapsedTimer timer;
        timer.start();
        // The time includes whatever this thread handles while waiting, but not the making of the
        // nodes.
        wait(ingest.nodes(nodes));
        std::printf("nodes (%s): %d in %lld ms\n", round == 0 ? "insert" : "update", nodeCount,
                    static_cast<long long>(timer.elapsed()));
    }
    const QList<MirrorMessage> messages = makeMessages(messageCount);
    QElapsedTimer timer;
    timer.start();
    wait(ingest.messages(messages));
    std::printf("messages (init page): %d in %lld ms\n", messageCount, static_cast<long long>(timer.elapsed()));
    // Handles events still queued when the last write finished, so deliveries among them enter the
    // count printed next.
    QCoreApplication::processEvents();
    std::printf("node list deliveries: %d\n", deliveries);
    watch.reset();
    db.close().waitForFinished();
    return 0;
}
