// A node-database download as the radio delivers it: 3000 node rows and 20000 message rows,
// each written as one upsert, one after the other in arrival order, while five live queries of
// the screens watch the tables. Compared in the same run with a plain bulk insert of the same
// rows in one transaction.
//
//   store_bench [--dir FOLDER] [--nodes N] [--messages N] [--watches N]
//
// FOLDER defaults to /dev/shm when present (the layer's own cost, without the disk's sync time
// per commit); give a folder on disk to see what a real download costs there.

#include "data/date_time_text.h"
#include "data/schema_migration.h"
#include "data/sql/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Measures what it costs to write generated node and message rows one upsert at a time while live
// queries watch, against one bulk transaction of the same rows. The row builders produce value
// lists in the order of the column lists, and main pairs them with generated SQL. A chain of steps
// then feeds them to the first database, each write starting the next. The watches store their
// newest results, which main compares with freshly run queries to decide when the screens have
// caught up. A second database takes the plain inserts, and the two times give the printed ratio.
constexpr qlonglong broadcast = 4294967295LL;
// Recipient of the direct messages. It differs from broadcast, so those rows count for allDirect
// and stay out of the channel queries, which ask for to_num equal to broadcast.
constexpr qlonglong ownNode = 305419896;

// One pending write: the values bind to the question marks of the SQL by position, so both must
// come from the same column list.
struct Row {
    QString sql;
    QVariantList values;
};

// For columns num and role with key num this ends in VALUES (?, ?) ON CONFLICT ("num") DO UPDATE
// SET "role" = excluded."role". SQLite accepts the conflict target only if a unique index or
// primary key covers exactly the key columns. At least one column must lie outside the key, or the
// SET list would be empty.
QString upsertSql(const QString& table, const QStringList& columns, const QStringList& key) {
    QStringList marks, updates;
    for (const QString& c : columns) {
        marks.append(QStringLiteral("?"));
        if (!key.contains(c))
            updates.append(QStringLiteral("\"%1\" = excluded.\"%1\"").arg(c));
    }
    return QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3) ON CONFLICT (\"%4\") DO UPDATE SET %5")
        .arg(table, columns.join(QStringLiteral("\", \"")), marks.join(QStringLiteral(", ")),
             key.join(QStringLiteral("\", \"")), updates.join(QStringLiteral(", ")));
}

// Has no conflict clause, so a repeated key would raise an error here instead of updating the row.
// The generated rows avoid that, since each has its own num or packet_id.
QString insertSql(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
        .arg(table, columns.join(QStringLiteral("\", \"")), marks.join(QStringLiteral(", ")));
}

// The order is a contract with nodeRows, which lists its 15 values by position. A column added,
// removed or moved here needs the same change there.
const QStringList nodeColumns = {
    QStringLiteral("num"),        QStringLiteral("user_id"),   QStringLiteral("long_name"),
    QStringLiteral("short_name"), QStringLiteral("hw_model"),  QStringLiteral("role"),
    QStringLiteral("public_key"), QStringLiteral("last_heard"), QStringLiteral("snr"),
    QStringLiteral("hops_away"),  QStringLiteral("latitude"),  QStringLiteral("longitude"),
    QStringLiteral("battery_level"), QStringLiteral("voltage"), QStringLiteral("on_radio")};
// The same contract holds with messageRows and its 12 values. The pair packet_id and from_num is
// also the conflict key of the message upsert.
const QStringList messageColumns = {
    QStringLiteral("packet_id"), QStringLiteral("from_num"), QStringLiteral("to_num"),
    QStringLiteral("channel"),   QStringLiteral("channel_key"), QStringLiteral("body"),
    QStringLiteral("rx_time"),   QStringLiteral("rx_snr"),   QStringLiteral("rx_rssi"),
    QStringLiteral("hop_start"), QStringLiteral("hop_limit"), QStringLiteral("heard_on_radio")};

// The rows of the download, as values in column order.
QList<QVariantList> nodeRows(int count) {
    QList<QVariantList> rows;
    // Starting a day back keeps the default rows in the past: 3000 nodes at 17 seconds apart span
    // about 14 hours.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < count; ++i) {
        const qlonglong num = 0x10000000LL + i * 7919;
        // Row i = 1 gets num 268443375 and so user_id "!10001eef", the same number as eight hex
        // digits. Since last_heard rises with i, every new node sorts ahead of the earlier ones
        // with the same is_favorite, which keeps changing the result of nodesList.
        rows.append({num, QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0')),
                     QStringLiteral("Узел номер %1").arg(i), QStringLiteral("N%1").arg(i % 100), qlonglong(i % 90),
                     qlonglong(i % 12), QByteArray(32, char(i)), DateTimeText::write(base.addSecs(i * 17)),
                     double(i % 40) / 4 - 5, qlonglong(i % 7), 55.0 + i * 0.0001, 37.0 + i * 0.0001,
                     qlonglong(i % 101), 3.3 + (i % 10) * 0.1, qlonglong(1)});
    }
    return rows;
}

QList<QVariantList> messageRows(int count, int nodes) {
    QList<QVariantList> rows;
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    const QString keys[] = {QStringLiteral("longfast"), QStringLiteral("дача"), QStringLiteral("")};
    for (int i = 0; i < count; ++i) {
        // Repeats the number formula of nodeRows, so senders are nodes of the download, reused in
        // turn when messages outnumber them. The qMax avoids a modulo by zero when no nodes are
        // asked for.
        const qlonglong from = 0x10000000LL + (i % qMax(nodes, 1)) * 7919;
        // Every fifth message is direct. Of 20000 that makes 4000 direct ones, and the other 16000
        // split evenly between the first two keys by the parity of i.
        const bool direct = i % 5 == 0;
        rows.append({qlonglong(1000000 + i), from, direct ? ownNode : broadcast, qlonglong(direct ? 0 : i % 2),
                     direct ? keys[2] : keys[i % 2], QStringLiteral("Сообщение %1: как слышно?").arg(i),
                     DateTimeText::write(base.addSecs(i * 3)), double(i % 20) / 2, qlonglong(-60 - i % 50),
                     qlonglong(3), qlonglong(i % 4), qlonglong(1)});
    }
    return rows;
}

// The five watched queries of the screens during a download.
struct Watches {
    // Receiver for the query deliveries and the write continuations, so they run in the main
    // thread and can touch the other members without a lock.
    QObject context;
    std::vector<std::unique_ptr<LiveQuery>> queries;
    // Newest result of each query, at the same index as in queries.
    std::vector<QVariant> last;
};

// Only the numbers are kept, so comparing two results checks which nodes are listed and in what
// order, not their names.
QVariant nodesList(SqlConnection& c) {
    QVariantList out;
    for (const SqlRow& row : c.query(QStringLiteral(
             "SELECT num, long_name, last_heard FROM nodes WHERE on_radio = 1 "
             "ORDER BY is_favorite DESC, last_heard DESC NULLS LAST")))
        out.append(row.value(u"num"));
    return out;
}
// Holds at most 50 ids, so its result stays small however many messages arrive.
QVariant channelFeed(SqlConnection& c) {
    QVariantList out;
    for (const SqlRow& row : c.query(QStringLiteral("SELECT id, body FROM messages WHERE channel_key = ? AND to_num = ? "
                                                    "AND (heard_on_radio = 1 OR is_outgoing = 1) "
                                                    "ORDER BY rx_time DESC LIMIT 50"),
                                     {QStringLiteral("longfast"), broadcast}))
        out.append(row.value(u"id"));
    return out;
}
// As is_outgoing = 0 is required, the bracketed condition comes down to heard_on_radio = 1.
QVariant unreadCount(SqlConnection& c) {
    return c.queryValue(QStringLiteral("SELECT count(id) FROM messages WHERE channel_key = ? AND to_num = ? "
                                       "AND is_outgoing = 0 AND (heard_on_radio = 1 OR is_outgoing = 1)"),
                        {QStringLiteral("дача"), broadcast});
}
// There is no LIMIT, so the list grows with each direct message, up to 4000 ids by default, and
// each re-run reads more than the last.
QVariant allDirect(SqlConnection& c) {
    QVariantList out;
    for (const SqlRow& row :
         c.query(QStringLiteral("SELECT id FROM messages WHERE to_num <> ? ORDER BY rx_time DESC"), {broadcast}))
        out.append(row.value(u"id"));
    return out;
}
// The result stops growing early: message 1 brings the second key and message 2 the first, and
// later rows add no new one.
QVariant channelKeys(SqlConnection& c) {
    QVariantList out;
    for (const SqlRow& row : c.query(QStringLiteral("SELECT DISTINCT channel_key FROM messages WHERE to_num = ? "
                                                    "AND channel_key <> '' AND (heard_on_radio = 1 OR is_outgoing = 1)"),
                                     {broadcast}))
        out.append(row.value(u"channel_key"));
    return out;
}

// The order matters: a smaller --watches takes the queries from the front, and the per-query
// counts are printed in this order.
const std::function<QVariant(SqlConnection&)> watchedQueries[] = {&nodesList, &channelFeed, &unreadCount, &allDirect,
                                                                   &channelKeys};

Database::Options optionsFor(const QString& path) {
    Database::Options options;
    options.path = path;
    options.onOpen = &SchemaMigration::openCheck;
    return options;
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
    // Removed with its contents on destruction. It is declared before both databases, so they are
    // destroyed first.
    QTemporaryDir dir(base + QStringLiteral("/store_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    const int nodeCount = parser.value(nodesOption).toInt();
    const int messageCount = parser.value(messagesOption).toInt();
    const QList<QVariantList> nodes = nodeRows(nodeCount);
    const QList<QVariantList> messages = messageRows(messageCount, nodeCount);
    // Nodes come before messages. The list must not change once the writes start, because each
    // write holds a reference to its row.
    QList<Row> download;
    const QString nodeUpsert = upsertSql(QStringLiteral("nodes"), nodeColumns, {QStringLiteral("num")});
    const QString messageUpsert = upsertSql(QStringLiteral("messages"), messageColumns,
                                            {QStringLiteral("packet_id"), QStringLiteral("from_num")});
    for (const QVariantList& n : nodes)
        download.append({nodeUpsert, n});
    for (const QVariantList& m : messages)
        download.append({messageUpsert, m});

    std::printf("store_bench: %d node rows, %d message rows, files in %s\n", nodeCount, messageCount,
                qPrintable(dir.path()));

    // 1. One upsert at a time, each awaited before the next, five live queries watching.
    Database live(optionsFor(dir.filePath(QStringLiteral("live.sqlite"))));
    live.runSync([](SqlConnection&) {});  // open and create the schema before the clock starts
    // Declared after the database, so the live queries are destroyed before the database they
    // watch.
    Watches watches;
    // Values above 5 are cut to 5. Text that is not an unsigned number, such as -1, reads as 0,
    // and the waits below then pass at once.
    const size_t watchCount = std::min<size_t>(std::size(watchedQueries), parser.value(watchesOption).toUInt());
    // Sized before any query starts, since the callbacks assign by index and never grow the
    // vector.
    watches.last.resize(watchCount);
    for (size_t i = 0; i < watchCount; ++i) {
        watches.queries.push_back(live.watch({}, watchedQueries[i], &watches.context,
                                             [&watches, i](const QVariant& v) { watches.last[i] = v; }));
    }
    QDeadlineTimer guard(QDeadlineTimer::Forever);
    // Waits for every query's first delivery, so the initial runs fall outside the measured time
    // and are part of runsBefore.
    while (std::any_of(watches.queries.begin(), watches.queries.end(), [](auto& q) { return q->deliveryCount() == 0; }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int runsBefore = 0;
    for (auto& q : watches.queries)
        runsBefore += q->runCount();

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // Starts write i, and its continuation calls step again with i + 1, so no two writes are in
    // flight together. The lambdas refer to step itself, which therefore has to outlive the event
    // loop.
    std::function<void(qsizetype)> step = [&](qsizetype i) {
        if (i == download.size()) {
            loop.quit();
            return;
        }
        const Row& row = download.at(i);
        // If the write throws, the then handler is skipped, which breaks the chain, and onFailed
        // ends the loop with code 1.
        live.run([&row](SqlConnection& c) { c.exec(row.sql, row.values); })
            .then(&watches.context, [&step, i] { step(i + 1); })
            .onFailed(&watches.context, [&loop](const std::exception& e) {
                std::fprintf(stderr, "write failed: %s\n", e.what());
                loop.exit(1);
            });
    };
    step(0);
    if (loop.exec() != 0)
        return 1;
    const qint64 writesMs = clock.elapsed();
    // Settled: every watch shows the final state.
    std::vector<QVariant> finalValues;
    // No writes remain, so running the same functions directly gives the values the watches must
    // arrive at.
    for (size_t i = 0; i < watchCount; ++i)
        finalValues.push_back(live.runSync(watchedQueries[i]));
    while (watches.last != finalValues)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The clock was not restarted, so this includes writesMs and the time of the direct queries
    // above.
    const qint64 settledMs = clock.elapsed();

    // 2. The same rows as plain inserts through one prepared statement per table, one transaction.
    Database bulk(optionsFor(dir.filePath(QStringLiteral("bulk.sqlite"))));
    bulk.runSync([](SqlConnection&) {});
    const QString nodeInsert = insertSql(QStringLiteral("nodes"), nodeColumns);
    const QString messageInsert = insertSql(QStringLiteral("messages"), messageColumns);
    // Restarted after the schema exists and the SQL is built, so only the inserts and their commit
    // are timed.
    clock.restart();
    bulk.runSync([&](SqlConnection& c) {
        c.transaction([&](SqlConnection& t) {
            for (const QVariantList& n : nodes)
                t.exec(nodeInsert, n);
            for (const QVariantList& m : messages)
                t.exec(messageInsert, m);
        });
    });
    // At least 1, because it is the divisor of the ratio.
    const qint64 bulkMs = qMax<qint64>(clock.elapsed(), 1);

    std::printf("row-by-row upserts with %d live queries: %lld ms for the writes, %lld ms until the screens settled\n",
                int(watchCount), static_cast<long long>(writesMs), static_cast<long long>(settledMs));
    std::printf("bulk insert in one transaction:         %lld ms\n", static_cast<long long>(bulkMs));
    std::printf("ratio (settled / bulk):                 %.1f\n", double(settledMs) / double(bulkMs));
    int reRuns = 0;
    QStringList perQuery;
    for (auto& q : watches.queries) {
        reRuns += q->runCount();
        // One is taken off for the run behind the first delivery, so a count of 41 prints as 40.
        perQuery.append(QString::number(q->runCount() - 1));
    }
    // By default 23000 writes with five queries could cause 115000 re-runs; a lower total means
    // that not every write re-ran every query.
    reRuns -= runsBefore;
    std::printf("live query re-runs: %d in total for %lld writes (per query: %s)\n", reRuns,
                static_cast<long long>(download.size()), qPrintable(perQuery.join(QStringLiteral(", "))));
    return 0;
}
