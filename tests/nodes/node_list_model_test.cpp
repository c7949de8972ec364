// The node list over a real node database as the stored nodes change under it: each burst of
// writes lands as row inserts, removals, moves and changed rows (never a reset), and leaves the
// rows in the order and with the rows a list built afresh from the same nodes has.
#include "nodes/node_list_model.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_fixture.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "store/live_preset.h"
#include "store/sql/sql_connection.h"
#include "store/stored_nodes.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace {

using NodeListModelTest = NodeListFixture;

// One write of a burst.
using Step = std::function<void(SqlConnection&, const std::function<NodesCompanion(const HeardSeed&)>&)>;

Step put(HeardSeed seed) {
    return [seed](SqlConnection& c, const auto& rowOf) { NodesTable::upsertOn(c, rowOf(seed)); };
}

Step drop(qint64 num) {
    return [num](SqlConnection& c, const auto&) {
        c.exec(QStringLiteral("DELETE FROM \"nodes\" WHERE \"num\" = ?"), {qlonglong(num)});
    };
}

// The kinds of row changes a case must show with the default order (newest first).
struct Shape {
    bool inserts = false;
    bool removals = false;
    bool moves = false;
};

struct Case {
    const char* name;  // the test's name
    QList<HeardSeed> before;
    QList<Step> burst;
    Shape shape;
    // Seconds the clock moves on before the burst.
    qint64 later = 0;
};

// Six nodes heard over the last minutes, one of them a favourite, with names, SNRs and hops that
// order them differently under each sort.
QList<HeardSeed> six() {
    return {
        {.num = 1, .heardAgo = 60, .name = QStringLiteral("delta"), .snr = 5.0, .hops = 2},
        {.num = 2, .heardAgo = 120, .name = QStringLiteral("alpha"), .snr = -3.0, .hops = 0},
        {.num = 3, .heardAgo = 180, .name = QStringLiteral("echo"), .snr = 9.0},
        {.num = 4, .heardAgo = 240, .name = QStringLiteral("bravo"), .hops = 1, .favorite = true},
        {.num = 5, .heardAgo = 300, .name = QStringLiteral("charlie"), .snr = 1.0, .hops = 3},
        {.num = 6, .heardAgo = 360, .name = QStringLiteral("foxtrot"), .snr = -8.0, .hops = 1},
    };
}

const Case cases[] = {
    {"NewNodesAmongTheShownOnes",
     six(),
     {put({.num = 7, .heardAgo = 10, .name = QStringLiteral("golf"), .snr = 2.0, .hops = 0}),
      put({.num = 8, .heardAgo = 180, .name = QStringLiteral("echo"), .snr = 9.0}),
      put({.num = 9, .heardAgo = 3000, .name = QStringLiteral("aaa"), .snr = -20.0, .hops = 7}),
      put({.num = 10, .heardAgo = std::nullopt}), put({.num = 11, .heardAgo = 5, .name = QStringLiteral("hotel")})},
     {.inserts = true}},
    {"NodesHeardAgain",
     six(),
     {put({.num = 6, .heardAgo = 1, .name = QStringLiteral("foxtrot"), .snr = 12.0, .hops = 0}),
      put({.num = 2, .heardAgo = 2, .name = QStringLiteral("zulu"), .snr = -1.0, .hops = 4}),
      put({.num = 5, .heardAgo = 300, .name = QStringLiteral("charlie"), .snr = 1.5, .hops = 3})},
     {.moves = true}},
    {"NodesGone", six(), {drop(2), drop(3), drop(6)}, {.removals = true}},
    {"NodesTheFilterDropsAndTakesBack",
     []() {
         QList<HeardSeed> seeds = six();
         seeds.append({.num = 7, .heardAgo = 30, .name = QStringLiteral("golf"), .ignored = true});
         return seeds;
     }(),
     {put({.num = 3, .heardAgo = 180, .name = QStringLiteral("echo"), .snr = 9.0, .ignored = true}),
      put({.num = 7, .heardAgo = 30, .name = QStringLiteral("golf")}),
      put({.num = 5, .heardAgo = 300, .name = QStringLiteral("charlie"), .snr = 1.0, .hops = 3, .favorite = true}),
      put({.num = 1, .heardAgo = 60, .name = QStringLiteral("delta"), .snr = 5.0, .hops = 2, .onRadio = false})},
     {.inserts = true, .removals = true, .moves = true}},
    {"NodesAlikeInEverySortKey",
     {{.num = 20, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1},
      {.num = 21, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1},
      {.num = 23, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1},
      {.num = 24, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1}},
     {put({.num = 22, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1}),
      put({.num = 25, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1}),
      put({.num = 19, .heardAgo = 100, .name = QStringLiteral("same"), .snr = 1.0, .hops = 1}),
      put({.num = 24, .heardAgo = 100, .name = QStringLiteral("Same"), .snr = 1.0, .hops = 1})},
     {.inserts = true}},
    {"ANodeJustWithinTheHoursAsTheClockMovesOn",
     []() {
         QList<HeardSeed> seeds = six();
         seeds.append({.num = 7, .heardAgo = 24 * 3600 - 30, .name = QStringLiteral("golf"), .snr = 0.0, .hops = 0});
         return seeds;
     }(),
     {put({.num = 8, .heardAgo = 5, .name = QStringLiteral("hotel")})},
     {.inserts = true, .removals = true},
     120},
};

// Counts the rows that come into and go out of the list in each step it applies (a step ends with
// its `nodesChanged`); the last entry is the step under way.
void countSteps(NodeListModel& list, QList<int>& steps) {
    steps = {0};
    const auto count = [&steps](const QModelIndex&, int first, int last) { steps.last() += last - first + 1; };
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, &list, count);
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, &list, count);
    QObject::connect(&list, &NodeListModel::nodesChanged, &list, [&steps] { steps.append(0); });
}

}  // namespace

class NodeListBurstTest : public NodeListModelTest, public testing::WithParamInterface<std::tuple<int, NodeSort>> {};

// For each order the list offers, each burst of writes (sent without waiting for one another, so
// that readings arrive close together) leaves the list as a list built afresh shows the nodes,
// reached by row-level changes only.
TEST_P(NodeListBurstTest, LandsInTheOrderOfAWholeSort) {
    const Case& c = cases[std::get<0>(GetParam())];
    const NodeSort sort = std::get<1>(GetParam());
    put(c.before);
    nodes = std::make_unique<NodeProviders>(*sources, *settings, *preset, clock);
    NodeListModel& list = *nodes->nodes();
    ASSERT_TRUE(waitFor([&] { return list.ready() && nodes->filter()->loaded(); }));
    ASSERT_EQ(list.totalCount(), c.before.size());
    nodes->filter()->setFilter(nodes->filter()->filter().copyWith({.sort = sort}));
    ASSERT_EQ(numsOf(list), afresh());
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Signals seen(&list);

    if (c.later) clock.set(start.addSecs(c.later));
    const auto rowOf = [this](const HeardSeed& seed) { return this->rowOf(seed); };
    QList<QFuture<void>> writes;
    for (const Step& step : c.burst)
        writes.append(active->transaction([step, rowOf](SqlConnection& conn) { step(conn, rowOf); }));
    for (QFuture<void>& write : writes) awaitResult(write);
    // The list has taken the last reading once it starts from the stored nodes and shows what a
    // list built now shows.
    const auto caughtUp = [&] {
        const std::optional<QList<Node>>& stored = sources->storedNodes().rows();
        return stored && list.allNodes() == NodeListModel::onRadioOnly(*stored) && numsOf(list) == afresh();
    };
    ASSERT_TRUE(waitFor(caughtUp));
    // And it ends on the last reading, not on one before it that happened to match.
    EXPECT_TRUE(settlesOnTheLastReading(caughtUp));
    for (const Node& row : list.shownNodes()) {
        const QList<Node> all = list.allNodes();
        const auto found = std::find_if(all.begin(), all.end(), [&](const Node& n) { return n.num == row.num; });
        ASSERT_NE(found, all.end());
        EXPECT_EQ(row, *found) << "node " << row.num << " shows its newest values";
    }
    EXPECT_EQ(seen.resets.count(), 0);
    if (sort == NodeSort::lastHeard) {
        EXPECT_EQ(!seen.inserts.isEmpty(), c.shape.inserts);
        EXPECT_EQ(!seen.removes.isEmpty(), c.shape.removals);
        EXPECT_EQ(!seen.moves.isEmpty(), c.shape.moves);
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, NodeListBurstTest,
                         testing::Combine(testing::Range(0, int(std::size(cases))),
                                          testing::Values(NodeSort::lastHeard, NodeSort::name, NodeSort::snr,
                                                          NodeSort::hops)),
                         [](const testing::TestParamInfo<std::tuple<int, NodeSort>>& info) {
                             return std::string(cases[std::get<0>(info.param)].name) + "_by_" +
                                    nodeSortName(std::get<1>(info.param)).toStdString();
                         });

// One node heard again among many moves to the top as one moved row with its new values: the
// rows between are not touched.
TEST_F(NodeListModelTest, ANodeHeardAgainIsOneMove) {
    QList<HeardSeed> seeds;
    for (qint64 num = 1; num <= 200; ++num) seeds.append({.num = num, .heardAgo = num * 10});
    put(seeds);
    nodes = std::make_unique<NodeProviders>(*sources, *settings, *preset, clock);
    NodeListModel& list = *nodes->nodes();
    ASSERT_TRUE(waitFor([&] { return list.count() == 200; }));
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Signals seen(&list);
    put({{.num = 150, .heardAgo = 1, .snr = 4.5}});
    ASSERT_TRUE(waitFor([&] { return list.nodeAt(0).num == 150; }));
    EXPECT_EQ(list.nodeAt(0).snr, 4.5);
    EXPECT_EQ(seen.moves.count(), 1);
    EXPECT_EQ(seen.changes.count(), 1);
    EXPECT_EQ(seen.inserts.count() + seen.removes.count() + seen.resets.count(), 0);
    EXPECT_EQ(list.rowOfNode(149), 149);
}

// A reading of the stored nodes names what changed since the reading before it: the nodes new
// or changed, and the numbers of those gone; the first reading of a database is whole.
TEST_F(NodeListModelTest, AReadingNamesTheNodesChangedSinceTheOneBefore) {
    put({{.num = 1}, {.num = 2}, {.num = 3}});
    StoredNodes& stored = sources->storedNodes();
    // The index by number, kept from the changes alone, holds every row as the reading has it.
    const auto indexed = [&] {
        QHash<quint32, Node> expected;
        for (const Node& node : stored.rows().value_or(QList<Node>())) expected.insert(quint32(node.num), node);
        return stored.byNum() == expected;
    };
    ASSERT_TRUE(waitFor([&] { return stored.rows() && stored.rows()->size() == 3; }));
    EXPECT_TRUE(stored.wholeReading());
    EXPECT_EQ(stored.changedRows().size(), 3);
    EXPECT_TRUE(indexed());
    EXPECT_FALSE(stored.node(4));

    QSignalSpy readings(&stored, &StoredNodes::rowsChanged);
    awaitResult(active->transaction([this](SqlConnection& c) {
        NodesTable::upsertOn(c, rowOf({.num = 2, .heardAgo = 1}));
        NodesTable::upsertOn(c, rowOf({.num = 4}));
        c.exec(QStringLiteral("DELETE FROM \"nodes\" WHERE \"num\" = 3"));
    }));
    ASSERT_TRUE(waitFor([&] { return !readings.isEmpty(); }));
    EXPECT_FALSE(stored.wholeReading());
    QList<qint64> changed;
    for (const Node& node : stored.changedRows()) changed.append(node.num);
    EXPECT_EQ(changed, (QList<qint64>{2, 4}));
    EXPECT_EQ(stored.removedNums(), QList<qint64>{3});
    EXPECT_TRUE(indexed());
    EXPECT_FALSE(stored.node(3)) << "a removed node stays in the index";
    EXPECT_TRUE(stored.node(4));

    switchToOther();
    ASSERT_TRUE(waitFor([&] { return readings.count() >= 2; }));
    EXPECT_TRUE(stored.wholeReading());
    EXPECT_TRUE(stored.removedNums().isEmpty());
    EXPECT_TRUE(indexed()) << "the other database's nodes replace the index whole";
}

// Each reading after the first reads only the nodes written since the one before (and those new
// to it): whatever the write, it holds the nodes in the order and with the values a whole reading
// of the table has, and names the nodes it changed and those gone.
TEST_F(NodeListModelTest, AReadingOfTheWrittenNodesIsAWholeReading) {
    struct Write {
        const char* what;
        std::function<void(SqlConnection&)> write;
        QSet<qint64> changed;
        QSet<qint64> removed;
    };
    const auto upsert = [this](SqlConnection& c, const HeardSeed& seed) { NodesTable::upsertOn(c, rowOf(seed)); };
    const auto exec = [](SqlConnection& c, const QString& sql) { c.exec(sql); };
    const QList<Write> writes = {
        {"a node heard again and one renamed",
         [&](SqlConnection& c) {
             upsert(c, {.num = 5, .heardAgo = 1});
             exec(c, QStringLiteral("UPDATE nodes SET long_name = 'renamed' WHERE num = 2"));
         },
         {5, 2},
         {}},
        {"new nodes heard when others were",
         [&](SqlConnection& c) {
             upsert(c, {.num = 10, .heardAgo = 60});
             upsert(c, {.num = 0, .heardAgo = 60});
             upsert(c, {.num = 11, .heardAgo = std::nullopt});
         },
         {10, 0, 11},
         {}},
        {"a favourite set, a time taken away",
         [&](SqlConnection& c) {
             exec(c, QStringLiteral("UPDATE nodes SET is_favorite = 1 WHERE num = 4"));
             exec(c, QStringLiteral("UPDATE nodes SET last_heard = NULL WHERE num = 3"));
         },
         {4, 3},
         {}},
        {"nodes gone",
         [&](SqlConnection& c) { exec(c, QStringLiteral("DELETE FROM nodes WHERE num IN (1, 10)")); },
         {},
         {1, 10}},
        {"a node replaced whole",
         [&](SqlConnection& c) {
             exec(c, QStringLiteral("INSERT OR REPLACE INTO nodes (num, long_name, on_radio) VALUES (6, 'whole', 1)"));
         },
         {6},
         {}},
        {"a write that keeps the values",
         [&](SqlConnection& c) {
             exec(c, QStringLiteral("UPDATE nodes SET long_name = long_name WHERE num = 2"));
             upsert(c, {.num = 20, .heardAgo = 5});
         },
         {20},
         {}},
        {"the table emptied and some nodes put back",
         [&](SqlConnection& c) {
             exec(c, QStringLiteral("DELETE FROM nodes"));
             upsert(c, {.num = 2, .heardAgo = 120, .name = QStringLiteral("renamed")});
             upsert(c, {.num = 7, .heardAgo = 30});
         },
         {7},
         {0, 3, 4, 5, 6, 8, 9, 11, 20}},
    };
    QList<HeardSeed> seeds;
    for (qint64 num = 1; num <= 9; ++num) seeds.append({.num = num, .heardAgo = num % 3 * 60});
    put(seeds);
    StoredNodes& stored = sources->storedNodes();
    ASSERT_TRUE(waitFor([&] { return stored.rows() && stored.rows()->size() == 9; }));
    QSignalSpy readings(&stored, &StoredNodes::rowsChanged);
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        readings.clear();
        awaitResult(active->transaction(w.write));
        ASSERT_TRUE(waitFor([&] { return !readings.isEmpty(); }));
        StoredNodes whole(*sources);
        ASSERT_TRUE(waitFor([&] { return whole.rows().has_value(); }));
        EXPECT_FALSE(stored.wholeReading());
        EXPECT_EQ(*stored.rows(), *whole.rows());
        QSet<qint64> changed;
        for (const Node& node : stored.changedRows()) changed.insert(node.num);
        EXPECT_EQ(changed, w.changed);
        EXPECT_EQ(QSet<qint64>(stored.removedNums().begin(), stored.removedNums().end()), w.removed);
    }

    // A write rolled back changes nothing: the next reading names only what the next write changed.
    readings.clear();
    EXPECT_ANY_THROW(awaitResult(active->transaction([&](SqlConnection& c) {
        upsert(c, {.num = 2, .heardAgo = 1, .name = QStringLiteral("undone")});
        throw std::runtime_error("rolled back");
    })));
    awaitResult(active->transaction([&](SqlConnection& c) { upsert(c, {.num = 8, .heardAgo = 2}); }));
    ASSERT_TRUE(waitFor([&] { return !readings.isEmpty(); }));
    StoredNodes whole(*sources);
    ASSERT_TRUE(waitFor([&] { return whole.rows().has_value(); }));
    EXPECT_EQ(*stored.rows(), *whole.rows());
    ASSERT_EQ(stored.changedRows().size(), 1);
    EXPECT_EQ(stored.changedRows().first().num, 8);
}

// A reading of a flood, hundreds of nodes new and gone at once, is applied over several steps of
// at most 256 nodes each (new rows in, old rows out), and the list ends as a whole sort shows it.
TEST_F(NodeListModelTest, AFloodsReadingIsAppliedInBoundedSteps) {
    QList<HeardSeed> seeds;
    for (qint64 num = 1; num <= 100; ++num) seeds.append({.num = num, .heardAgo = 1000 + num});
    put(seeds);
    nodes = std::make_unique<NodeProviders>(*sources, *settings, *preset, clock);
    NodeListModel& list = *nodes->nodes();
    ASSERT_TRUE(waitFor([&] { return list.count() == 100; }));
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);

    QList<int> steps;
    countSteps(list, steps);
    QSignalSpy readings(&sources->storedNodes(), &StoredNodes::rowsChanged);
    awaitResult(active->transaction([this](SqlConnection& c) {
        for (qint64 num = 1000; num < 1600; ++num) NodesTable::upsertOn(c, rowOf({.num = num, .heardAgo = num - 990}));
        c.exec(QStringLiteral("DELETE FROM \"nodes\" WHERE \"num\" <= 50"));
    }));
    ASSERT_TRUE(waitFor([&] { return numsOf(list) == afresh() && list.count() == 650; }));
    EXPECT_EQ(readings.count(), 1) << "one reading brought the whole write";
    steps.removeLast();
    EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), 650);
    EXPECT_GE(steps.size(), 3);
    EXPECT_LE(*std::max_element(steps.begin(), steps.end()), 256);
}

// Readings that arrive while the steps of a flood still wait: a node changed again, one gone, one
// gone and stored again, and one gone in the flood and stored again, each waiting to be applied.
// The list ends as a whole sort shows the stored nodes, every node once, with its newest values.
TEST_F(NodeListModelTest, ReadingsThatArriveWhileAFloodWaitsAreAppliedOnce) {
    QList<HeardSeed> seeds;
    for (qint64 num = 1; num <= 20; ++num) seeds.append({.num = num, .heardAgo = 5000 + num});
    put(seeds);
    nodes = std::make_unique<NodeProviders>(*sources, *settings, *preset, clock);
    NodeListModel& list = *nodes->nodes();
    ASSERT_TRUE(waitFor([&] { return list.count() == 20; }));
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<int> steps;
    countSteps(list, steps);
    QSignalSpy readings(&sources->storedNodes(), &StoredNodes::rowsChanged);

    // The flood: thousands of new nodes (the one heard longest ago noted last), five old ones gone.
    awaitResult(active->transaction([this](SqlConnection& c) {
        for (qint64 num = 1000; num < 4000; ++num) NodesTable::upsertOn(c, rowOf({.num = num, .heardAgo = num}));
        c.exec(QStringLiteral("DELETE FROM \"nodes\" WHERE \"num\" <= 5"));
    }));
    ASSERT_TRUE(waitFor([&] { return readings.count() == 1; }));
    // Written at once, while most of the flood waits for its steps.
    awaitResult(active->transaction([this](SqlConnection& c) {
        NodesTable::upsertOn(c, rowOf({.num = 3999, .heardAgo = 1, .name = QStringLiteral("again")}));
        c.exec(QStringLiteral("DELETE FROM \"nodes\" WHERE \"num\" IN (3998, 3997)"));
        NodesTable::upsertOn(c, rowOf({.num = 3, .heardAgo = 2, .name = QStringLiteral("back")}));
    }));
    awaitResult(active->transaction([this](SqlConnection& c) {
        NodesTable::upsertOn(c, rowOf({.num = 3997, .heardAgo = 3, .name = QStringLiteral("stored again")}));
    }));

    const auto caughtUp = [&] { return list.count() == 3015 && numsOf(list) == afresh(); };
    ASSERT_TRUE(waitFor(caughtUp));
    EXPECT_TRUE(settlesOnTheLastReading(caughtUp));
    const QList<qint64> shown = numsOf(list);
    EXPECT_EQ(QSet<qint64>(shown.begin(), shown.end()).size(), shown.size()) << "every node once";
    EXPECT_EQ(shown.mid(0, 3), (QList<qint64>{3999, 3, 3997}));
    EXPECT_EQ(list.nodeAt(0).longName, QStringLiteral("again"));
    EXPECT_EQ(list.nodeAt(1).longName, QStringLiteral("back"));
    EXPECT_EQ(list.nodeAt(2).longName, QStringLiteral("stored again"));
    EXPECT_EQ(list.rowOfNode(3998), -1);
    EXPECT_GE(readings.count(), 2);
    EXPECT_LE(*std::max_element(steps.begin(), steps.end()), 256);
}
