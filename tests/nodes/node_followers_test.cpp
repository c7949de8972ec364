// The radio figures and the map's points follow the stored nodes by what each reading changed.
// After every write, and every change of the own number, the mirror and the clock, they show what
// they would show built afresh from all the nodes, reached without a reset of the map.
#include "map/map_point.h"
#include "map/map_points_model.h"
#include "map/map_providers.h"
#include "nodes/instant.h"
#include "nodes/node_list_fixture.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/radio_stats.h"
#include "store/live_preset.h"
#include "store/sql/sql_connection.h"
#include "store/stored_nodes.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace {

// Adds the map on top of the node list fixture, so that one write to the database can be followed
// into the list, the radio figures and the map points.
class NodeFollowersTest : public NodeListFixture {
protected:
    void TearDown() override {
        // The map is built from the sources, the settings and the node providers, so it goes
        // before the base class destroys them.
        map.reset();
        NodeListFixture::TearDown();
    }

    // Runs raw SQL in a transaction on the active database and waits for it. It serves changes
    // that put() cannot make, such as deleting rows.
    void exec(const QString& sql) {
        awaitResult(active->transaction([sql](SqlConnection& c) { c.exec(sql); }));
    }

    // The list has taken the last reading of the stored nodes.
    bool caughtUp() {
        NodeListModel& list = *nodes->nodes();
        const std::optional<QList<Node>>& stored = sources->storedNodes().rows();
        if (!stored) return false;
        // With the mirror off the list holds only nodes known from the radio, so the stored rows
        // are cut down the same way before comparing. Node 6 is left out like this until the
        // mirror is switched on.
        if (list.allNodes() != (sources->mirrorActive() ? *stored : NodeListModel::onRadioOnly(*stored))) return false;
        // The first comparison covers all nodes held; this one covers which are shown and in what
        // order, against a list built now.
        return numsOf(list) == afresh();
    }

    std::unique_ptr<MapProviders> map;
};

TEST_F(NodeFollowersTest, EndAsBuiltAfreshAfterEveryReading) {
    // Own node 1. Positions on some nodes only; node 6 is known from the mirror alone.
    put({{.num = 1, .heardAgo = 30, .lat = 55.0, .lon = 37.0, .battery = 80},
         {.num = 2, .heardAgo = 60, .lat = 55.1, .lon = 37.1},
         {.num = 3, .heardAgo = 120},
         {.num = 4, .heardAgo = 3 * 3600, .lat = 55.2, .lon = 37.2},
         {.num = 5, .heardAgo = std::nullopt, .lat = 55.3, .lon = 37.3},
         {.num = 6, .heardAgo = 90, .onRadio = false, .lat = 55.4, .lon = 37.4}});
    nodes = std::make_unique<NodeProviders>(*sources, *settings, *preset, clock);
    map = std::make_unique<MapProviders>(*sources, *settings, *nodes);
    // The filter must be loaded too, because the list built for comparison uses it. Waiting here
    // also keeps the first filling of the map out of the signals counted below.
    ASSERT_TRUE(waitFor([&] { return nodes->nodes()->ready() && nodes->filter()->loaded() && caughtUp(); }));
    MapPointsModel& points = *map->points();
    // Checks the model's signals and indexes through all steps and aborts at the first
    // inconsistency.
    QAbstractItemModelTester tester(&points, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Signals seen(&points);

    struct FollowerStep {
        const char* what;
        std::function<void()> act;
    };
    // The steps build on each other, since rows, clock and own number carry over from one to the
    // next; moving a step changes what the later ones test.
    const FollowerStep steps[] = {
        {"the own number known", [&] { sources->setOwnNodeNum(1); }},
        {"new nodes come in at the top, some with a position",
         [&] {
             put({{.num = 7, .heardAgo = 5, .lat = 56.0, .lon = 38.0},
                  {.num = 8, .heardAgo = 6},
                  {.num = 9, .heardAgo = 7, .lat = 56.1, .lon = 38.1}});
         }},
        {"a node heard again moves up with a new position",
         [&] { put({{.num = 4, .heardAgo = 1, .lat = 57.0, .lon = 39.0}}); }},
        {"a node gains a position, another loses it",
         [&] {
             // rowOf() writes the position even when the seed has none, so node 2 loses its
             // coordinates instead of keeping the old ones.
             put({{.num = 3, .heardAgo = 120, .lat = 58.0, .lon = 40.0}, {.num = 2, .heardAgo = 60}});
         }},
        {"the least recently heard go, as the cap takes them",
         [&] {
             // "IS NOT NULL" gives 0 for nodes never heard, which puts them first. At this point
             // the two rows deleted are node 5, never heard, and node 3, heard 120 seconds before
             // the start.
             exec(
                 QStringLiteral("DELETE FROM \"nodes\" WHERE \"num\" IN (SELECT \"num\" FROM \"nodes\" ORDER BY "
                                "\"last_heard\" IS NOT NULL, \"last_heard\" LIMIT 2)"));
         }},
        {"the own node's battery", [&] { put({{.num = 1, .heardAgo = 2, .lat = 55.0, .lon = 37.0, .battery = 40}}); }},
        {"the mirror switched on", [&] { sources->setMirrorActive(true); }},
        {"a node of the mirror heard on the radio",
         [&] { put({{.num = 6, .heardAgo = 3, .lat = 55.4, .lon = 37.4}}); }},
        {"the clock moves on past two hours, then a node is heard",
         [&] {
             // The clock now stands at the start plus 2 h 10 s, and node 10 is heard at the start
             // plus 2 h, just ten seconds earlier. All nodes written before are now more than two
             // hours old.
             clock.set(start.addSecs(2 * 3600 + 10));
             put({{.num = 10, .heardAgo = -2 * 3600, .lat = 59.0, .lon = 41.0}});
         }},
        {"the mirror switched off", [&] { sources->setMirrorActive(false); }},
        {"the own number forgotten", [&] { sources->setOwnNodeNum(std::nullopt); }},
        {"the own number again", [&] { sources->setOwnNodeNum(7); }},
        {"another radio's database",
         [&] {
             switchToOther();
             put({{.num = 20, .heardAgo = 10, .lat = 50.0, .lon = 30.0}, {.num = 21, .heardAgo = 20, .battery = 5}});
         }},
    };
    for (const FollowerStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // A step that never settles ends the test, as the comparisons below would only describe a
        // half-way state.
        ASSERT_TRUE(settlesOnTheLastReading([&] { return caughtUp(); }));

        const NodeListModel& list = *nodes->nodes();
        const std::optional<quint32> own = sources->ownNodeNum();
        // Read once, so that the expected figures and the expected points are worked out for the
        // same moment.
        const Instant now = clock.now();
        // Without an own number there are no figures at all, rather than figures of zero.
        const std::optional<RadioStats> expected =
            own ? std::optional<RadioStats>(RadioStats::of(list.allNodes(), {}, *own, now)) : std::nullopt;
        EXPECT_EQ(nodes->radioStats()->stats(), expected);

        NodeSettings& rules = *nodes->settings();
        EXPECT_EQ(points.rows(),
                  mapPoints(list.shownNodes(), rules.positionCorrection(), own, rules.jammerZones(), now));
        // A second check, against a model that fills itself from the same list, covers the model's
        // own first build as well as mapPoints().
        MapPointsModel fresh(*sources, *nodes->nodes(), rules);
        EXPECT_EQ(points.rows(), fresh.rows());
    }
    // Counted over all steps together, the change of database included: even there the rows must
    // be changed piece by piece.
    EXPECT_EQ(seen.resets.count(), 0);
}

}  // namespace
