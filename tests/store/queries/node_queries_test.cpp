/*
 * Checks the node list query and the writes that fill, reset and trim node rows, against a
 * database that each test seeds with addNode. A list is read once through listedNums, or kept open
 * in a Collector, whose successive results show whether a write reached the live query. Effects
 * the list would not show, such as a deleted row, are read back with nodeRow or plain SQL.
 */
#include "store/queries/node_queries.h"
#include "queries_fixture.h"
#include "store/sql/sql_error.h"
#include "store/tables/node.h"

#include <gtest/gtest.h>

namespace {

class NodeQueriesTest : public QueriesFixture {
protected:
    // Keeps the order in which the nodes were delivered, so callers can compare positions. If no
    // result arrives, firstResult records a failure and the list is empty.
    QList<qint64> listedNums(bool includeMirror) {
        const QList<Node> nodes = firstResult<QList<Node>>([&](QObject* c, std::function<void(const QList<Node>&)> f) {
            return node->watchNodes(includeMirror, c, std::move(f));
        });
        QList<qint64> nums;
        for (const Node& n : nodes) nums.append(n.num);
        return nums;
    }
};

}  // namespace

// ---- The node list -----------------------------------------------------------------------------

TEST_F(NodeQueriesTest, NodeListPutsFavouritesFirstThenRecentAndNeverHeardLast) {
    addNode({.num = 10, .lastHeard = at(100)});
    addNode({.num = 11, .lastHeard = std::nullopt});
    addNode({.num = 12, .favorite = true, .lastHeard = std::nullopt});
    addNode({.num = 13, .lastHeard = at(300)});
    addNode({.num = 14, .favorite = true, .lastHeard = at(50)});
    addNode({.num = 15, .onRadio = false, .onMirror = true, .lastHeard = at(500)});
    addNode({.num = 16, .favorite = true, .onRadio = false, .onMirror = true, .lastHeard = at(10)});
    addNode({.num = 17, .onRadio = false, .onMirror = true, .lastHeard = std::nullopt});

    // Nodes 15, 16 and 17 are known to the mirror alone and are left out. Favourites come as 14
    // (50) and 12 (never), then the others as 13 (300), 10 (100) and 11 (never).
    EXPECT_EQ(listedNums(false), QList<qint64>({14, 12, 13, 10, 11}));
    const QList<qint64> all = listedNums(true);
    ASSERT_EQ(all.size(), 8);
    // Mirror nodes are sorted in among the rest: 16 (10) falls between 14 (50) and 12 (never), and
    // 15 (500) leads the non-favourites.
    EXPECT_EQ(all.mid(0, 6), QList<qint64>({14, 16, 12, 15, 13, 10}));
    // Two nodes never heard: both last, in either order.
    EXPECT_EQ(QSet<qint64>(all.begin() + 6, all.end()), QSet<qint64>({11, 17}));
}

TEST_F(NodeQueriesTest, NodeListFollowsWrites) {
    Collector<QList<Node>> list;
    list.query = node->watchNodes(false, &list.context, [&](const QList<Node>& n) { list.results.append(n); });
    // The empty result has to arrive before the write; otherwise the first result could already
    // hold node 20 and no second one would follow.
    ASSERT_TRUE(list.waitForCount(1));
    EXPECT_TRUE(list.results[0].isEmpty());
    addNode({.num = 20, .lastHeard = at(0)});
    ASSERT_TRUE(list.waitForCount(2));
    ASSERT_EQ(list.results[1].size(), 1);
    EXPECT_EQ(list.results[1][0].num, 20);
}

// ---- First-heard times -------------------------------------------------------------------------

TEST_F(NodeQueriesTest, FillFirstHeardOnlyFillsHeardNodesWithoutAFirstHeardTime) {
    addNode({.num = 1, .lastHeard = at(10)});
    addNode({.num = 2, .lastHeard = at(20), .firstHeard = at(1)});
    addNode({.num = 3});

    Collector<QList<Node>> list;
    list.query = node->watchNodes(true, &list.context, [&](const QList<Node>& n) { list.results.append(n); });
    ASSERT_TRUE(list.waitForCount(1));

    // The future yields the number of rows changed: node 1 takes its lastHeard of 10 as
    // firstHeard, node 2 keeps its earlier 1, and node 3 has no time to copy.
    EXPECT_EQ(awaitResult(node->fillFirstHeard()), 1);
    EXPECT_EQ(nodeRow(1)->firstHeard, at(10));
    EXPECT_EQ(nodeRow(2)->firstHeard, at(1));
    EXPECT_EQ(nodeRow(3)->firstHeard, std::nullopt);
    EXPECT_EQ(nodeRow(3)->lastHeard, std::nullopt);

    // The node list sees the new time.
    ASSERT_TRUE(list.waitForCount(2));
    bool seen = false;
    for (const Node& n : list.results[1]) seen = seen || (n.num == 1 && n.firstHeard == at(10));
    EXPECT_TRUE(seen);

    EXPECT_EQ(awaitResult(node->fillFirstHeard()), 0);
}

// ---- Resetting the radio's node list -------------------------------------------------------------

// Every kind of row once, reset with and without keeping favourites.
TEST_F(NodeQueriesTest, ResetRadioNodesFollowsTheMatrix) {
    // A cleared row stays in the table but loses both its favourite and its on-radio flag.
    enum class After { unchanged, deleted, cleared };
    struct Row {
        const char* name;
        NodeSeed seed;
        After withoutKeep;
        After withKeep;
    };
    const qint64 own = 100;
    // The own node is exempt in both passes, and keeping favourites exempts those too. Among the
    // rest, a row on the radio but not on the mirror is deleted and any other is cleared, so node
    // 4, on neither, survives. The own node has the same flags as node 1, so its number alone
    // saves it when favourites are not kept.
    const QList<Row> rows = {
        {"own node, favourite, radio only", {.num = own, .favorite = true}, After::unchanged, After::unchanged},
        {"favourite, radio only", {.num = 1, .favorite = true}, After::deleted, After::unchanged},
        {"favourite, radio and mirror",
         {.num = 2, .favorite = true, .onMirror = true},
         After::cleared,
         After::unchanged},
        {"favourite, mirror only",
         {.num = 3, .favorite = true, .onRadio = false, .onMirror = true},
         After::cleared,
         After::unchanged},
        {"favourite, neither", {.num = 4, .favorite = true, .onRadio = false}, After::cleared, After::unchanged},
        {"other, radio only", {.num = 5}, After::deleted, After::deleted},
        {"other, radio and mirror", {.num = 6, .onMirror = true}, After::cleared, After::cleared},
        {"other, mirror only", {.num = 7, .onRadio = false, .onMirror = true}, After::cleared, After::cleared},
    };

    for (bool keepFavourites : {false, true}) {
        exec(*node, QStringLiteral("DELETE FROM nodes"));
        // Copied by value because the seed is completed here while rows stays constant; the checks
        // below work out time and name again.
        for (Row row : rows) {
            row.seed.lastHeard = at(row.seed.num);
            row.seed.longName = QString::fromUtf8(row.name);
            addNode(row.seed);
        }
        awaitResult(node->resetRadioNodes(own, keepFavourites));

        for (const Row& row : rows) {
            SCOPED_TRACE(QStringLiteral("%1, keep favourites %2").arg(row.name).arg(keepFavourites).toStdString());
            const After expected = keepFavourites ? row.withKeep : row.withoutKeep;
            const std::optional<Node> stored = nodeRow(row.seed.num);
            if (expected == After::deleted) {
                EXPECT_FALSE(stored.has_value());
                continue;
            }
            ASSERT_TRUE(stored.has_value());
            const bool cleared = expected == After::cleared;
            EXPECT_EQ(stored->isFavorite, cleared ? false : row.seed.favorite);
            EXPECT_EQ(stored->onRadio, cleared ? false : row.seed.onRadio);
            // Every other column stays as it was.
            EXPECT_EQ(stored->onMirror, row.seed.onMirror);
            EXPECT_EQ(stored->longName, QString::fromUtf8(row.name));
            EXPECT_EQ(stored->lastHeard, at(row.seed.num));
        }
    }
}

TEST_F(NodeQueriesTest, ResetRadioNodesUpdatesTheNodeList) {
    addNode({.num = 1, .lastHeard = at(1)});
    addNode({.num = 2, .onMirror = true, .lastHeard = at(2)});
    Collector<QList<Node>> list;
    list.query = node->watchNodes(false, &list.context, [&](const QList<Node>& n) { list.results.append(n); });
    ASSERT_TRUE(list.waitForCount(1));
    EXPECT_EQ(list.results[0].size(), 2);

    awaitResult(node->resetRadioNodes(99, false));
    ASSERT_TRUE(list.waitForCount(2));
    // No row has number 99, so node 1 is deleted and node 2 cleared. Both arrive as one change: a
    // delivery between the two steps would still hold node 2 here.
    EXPECT_TRUE(list.results[1].isEmpty());
    EXPECT_EQ(listedNums(true), QList<qint64>({2}));
}

// When the second step fails, the deletions of the first are undone as well.
TEST_F(NodeQueriesTest, ResetRadioNodesIsAllOrNothing) {
    addNode({.num = 1});
    addNode({.num = 2, .favorite = true, .onMirror = true});
    // Deletes pass and updates are refused, so node 1 is already gone when clearing node 2 fails.
    // ABORT undoes just the failing statement in SQLite, so getting node 1 back takes a rollback
    // of the whole transaction.
    exec(*node, QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON nodes "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    QFuture<void> reset = node->resetRadioNodes(99, false);
    waitFor([&] { return reset.isFinished(); });
    EXPECT_THROW(reset.waitForFinished(), SqlError);
    ASSERT_TRUE(nodeRow(1).has_value());
    EXPECT_TRUE(nodeRow(2)->isFavorite);
    EXPECT_TRUE(nodeRow(2)->onRadio);
}

// ---- Bounding the nodes heard on the radio ---------------------------------------------------------

// Three nodes heard on the radio and two only the mirror knows, brought down to limits around
// those counts: only the nodes heard on the radio count against the limit, and a limit they do not
// pass removes nothing, whatever the table holds beside them.
TEST_F(NodeQueriesTest, TrimRadioNodesCountsOnlyTheNodesHeardOnTheRadio) {
    struct Case {
        int most;
        int gone;
        QList<qint64> left;
    };
    // Limits 4 and 3 are below the five rows in the table but not below the three heard on the
    // radio, so counting all rows would remove some. Limit 2 leaves an excess of 3 - 2 = 1, which
    // takes node 1, heard longest ago.
    const Case cases[] = {
        {6, 0, {1, 2, 3, 4, 5}}, {5, 0, {1, 2, 3, 4, 5}}, {4, 0, {1, 2, 3, 4, 5}},
        {3, 0, {1, 2, 3, 4, 5}}, {2, 1, {2, 3, 4, 5}},    {1, 2, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        exec(*node, QStringLiteral("DELETE FROM nodes"));
        for (qint64 num : {1, 2, 3}) addNode({.num = num, .lastHeard = at(num)});
        // Older than the radio nodes, so a trim that picked the oldest rows of the whole table
        // would take these first.
        for (qint64 num : {4, 5}) addNode({.num = num, .onRadio = false, .onMirror = true, .lastHeard = at(0)});
        const int most = c.most;
        EXPECT_EQ(awaitResult(node->run(
                      [most](SqlConnection& s) { return NodeQueries::trimRadioNodesOn(s, std::nullopt, most); })),
                  c.gone);
        QList<qint64> left;
        for (const SqlRow& row : rows(*node, QStringLiteral("SELECT num FROM nodes ORDER BY num")))
            left.append(row.valueAt(0).toLongLong());
        EXPECT_EQ(left, c.left);
    }
}
