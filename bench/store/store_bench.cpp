// A node-database download as the radio delivers it: 3000 node rows and 20000 message rows,
// each written as one upsert in arrival order, while five live queries of the screens watch the
// tables: once each write awaited before the next, once all issued without awaiting each other
// (they share commits on the database's thread). Compared in the same run with a plain bulk
// insert of the same rows through prepared statements in one transaction.
//
//   store_bench [--dir FOLDER] [--nodes N] [--messages N] [--watches N]
//
// FOLDER defaults to /dev/shm when present (the layer's own cost, without the disk's sync time
// per commit); give a folder on disk to see what a real download costs there.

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

#include <algorithm>
#include <cstdio>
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

    template <class R>
    void add(std::function<R(SqlConnection&)> query) {
        auto last = std::make_shared<std::optional<R>>();
        auto final = std::make_shared<std::optional<R>>();
        _queries.push_back(_db.watch({}, query, &_context, [last](const R& r) { *last = r; }));
        _takeFinal.push_back([this, query, final] { *final = _db.runSync(query); });
        _settled.push_back([last, final] { return last->has_value() && **last == **final; });
    }

    bool allDelivered() const {
        return std::all_of(_queries.begin(), _queries.end(), [](auto& q) { return q->deliveryCount() > 0; });
    }
    // Waits until every watch shows the state the database has now.
    void waitUntilSettled() {
        for (auto& take : _takeFinal) take();
        while (!std::all_of(_settled.begin(), _settled.end(), [](auto& s) { return s(); }))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QList<int> runCounts() const {
        QList<int> runs;
        for (auto& q : _queries) runs.append(q->runCount());
        return runs;
    }
    QObject* context() { return &_context; }

private:
    AppDatabase& _db;
    QObject _context;
    std::vector<std::unique_ptr<LiveQuery>> _queries;
    std::vector<std::function<void()>> _takeFinal;
    std::vector<std::function<bool()>> _settled;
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
    parser.addOptions({dirOption, nodesOption, messagesOption, watchesOption});
    parser.process(app);

    QString base = parser.value(dirOption);
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/store_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    const int nodeCount = parser.value(nodesOption).toInt();
    const int messageCount = parser.value(messagesOption).toInt();
    const int watchCount = std::clamp(parser.value(watchesOption).toInt(), 0, 5);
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
    watches.waitUntilSettled();
    const qint64 settledMs = clock.elapsed();
    const QList<int> runsAfter = watches.runCounts();

    // 2. The same partial-row upserts issued all at once, none awaiting another (as the writes of
    //    several callers meet on the database's thread), on a fresh file under the same watches.
    AppDatabase issued(
        std::make_unique<Database>(AppDatabase::defaultOptions(dir.filePath(QStringLiteral("issued.sqlite")))));
    issued.runSync([](SqlConnection&) {});
    Watches issuedWatches(issued);
    addWatches(issuedWatches, watchCount);
    while (!issuedWatches.allDelivered()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QList<int> issuedRunsBefore = issuedWatches.runCounts();
    clock.restart();
    QList<QFuture<qint64>> pending;
    pending.reserve(writes);
    for (const NodesCompanion& n : download.nodes) pending.append(issued.nodes().upsert(n));
    for (const MessagesCompanion& m : download.messages)
        pending.append(issued.messages().upsert(m, MessagesTable::packetKey()));
    const qint64 issuingMs = clock.elapsed();
    // Futures of one handle finish in arrival order: the last one finishing means all did.
    pending.last().waitForFinished();
    for (QFuture<qint64>& f : pending) {
        try {
            f.waitForFinished();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "write failed: %s\n", e.what());
            return 1;
        }
    }
    const qint64 issuedMs = clock.elapsed();
    issuedWatches.waitUntilSettled();
    const qint64 issuedSettledMs = clock.elapsed();
    const QList<int> issuedRunsAfter = issuedWatches.runCounts();

    // 3. The same rows as plain inserts through one prepared statement per table, in one
    //    transaction.
    Database bulk(AppDatabase::defaultOptions(dir.filePath(QStringLiteral("bulk.sqlite"))));
    bulk.runSync([](SqlConnection&) {});
    const QString nodeInsert = insertSql(QStringLiteral("nodes"), nodeColumns);
    const QString messageInsert = insertSql(QStringLiteral("messages"), messageColumns);
    clock.restart();
    bulk.runSync([&](SqlConnection& c) {
        c.transaction([&](SqlConnection& t) {
            const SqlConnection::Prepared nodeStatement = t.prepare(nodeInsert);
            const SqlConnection::Prepared messageStatement = t.prepare(messageInsert);
            for (const QVariantList& n : download.nodeValues) t.exec(nodeStatement, n);
            for (const QVariantList& m : download.messageValues) t.exec(messageStatement, m);
        });
    });
    const qint64 bulkMs = qMax<qint64>(clock.elapsed(), 1);

    std::printf("row-by-row upserts with %d live queries: %lld ms for the writes, %lld ms until the screens settled\n",
                watchCount, static_cast<long long>(writesMs), static_cast<long long>(settledMs));
    std::printf(
        "the same upserts issued without awaiting: %lld ms to issue them, %lld ms for the writes, %lld ms until "
        "the screens settled\n",
        static_cast<long long>(issuingMs), static_cast<long long>(issuedMs), static_cast<long long>(issuedSettledMs));
    std::printf("bulk insert in one transaction:         %lld ms\n", static_cast<long long>(bulkMs));
    std::printf("ratio awaited one by one (settled / bulk): %.1f\n", double(settledMs) / double(bulkMs));
    std::printf("ratio issued without awaiting (settled / bulk): %.1f\n", double(issuedSettledMs) / double(bulkMs));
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
