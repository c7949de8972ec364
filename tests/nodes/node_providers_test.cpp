// The node providers over real node databases: the preset and area rules, the filter kept across
// runs without its search text, telemetry and traceroutes, radio figures and the map's points.
#include "nodes/node_providers.h"
#include "core/proto/wire.h"
#include "map/map_providers.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_fixture.h"
#include "nodes/node_list_model.h"
#include "nodes/node_settings.h"
#include "nodes/system_clock.h"
#include "store/live_fixture.h"
#include "store/live_preset.h"
#include "store/sql/sql_connection.h"
#include "store/stored_nodes.h"
#include "store/tables/telemetry_log_table.h"
#include "store/tables/traceroutes_table.h"

#include <gtest/gtest.h>

namespace {

// The nodes here are heard as the test runs: the system's clock.
class NodeProvidersTest : public NodeListFixture {
protected:
    void TearDown() override {
        map.reset();
        NodeListFixture::TearDown();
    }
    NodeProviders& make() {
        nodes = std::make_unique<NodeProviders>(*sources, *settings, *preset, clock);
        return *nodes;
    }
    void addRadioNode(qint64 num, bool onRadio, std::optional<QString> modemPreset, std::optional<double> lat = {},
                      std::optional<double> lon = {}) {
        NodesCompanion row;
        row.num = num;
        row.onRadio = onRadio;
        row.onMirror = !onRadio;
        row.lastHeard = QDateTime::currentDateTime();
        row.longName = QStringLiteral("node %1").arg(num);
        row.modemPreset = modemPreset;
        row.latitude = lat;
        row.longitude = lon;
        awaitResult(active->nodes().upsert(row));
    }
    QList<qint64> shown() {
        QList<qint64> out;
        for (const Node& n : nodes->nodes()->shownNodes()) out.append(n.num);
        return out;
    }

    // The nodes are heard as the test runs.
    const SystemClock clock{};
    std::unique_ptr<MapProviders> map;
};

}  // namespace

TEST(NodeSettingsParse, TheAreaRadiusIsAFiniteDistanceAboveZero) {
    struct Case {
        std::optional<QString> text;
        double km;
    };
    const Case cases[] = {{std::nullopt, 100.0},           {QStringLiteral("12.5"), 12.5},
                          {QStringLiteral("250"), 250.0},  {QStringLiteral("abc"), 100.0},
                          {QStringLiteral("nan"), 100.0},  {QStringLiteral("inf"), 100.0},
                          {QStringLiteral("-inf"), 100.0}, {QStringLiteral("0"), 100.0},
                          {QStringLiteral("-5"), 100.0},   {QStringLiteral("1e400"), 100.0},
                          {QStringLiteral(""), 100.0}};
    for (const Case& c : cases)
        EXPECT_EQ(NodeSettings::parseRadiusKm(c.text), c.km) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(NodeProvidersTest, MirrorOnlyNodesOfAnotherPresetAreLeftOut) {
    sources->setMirrorActive(true);
    addRadioNode(1, true, QStringLiteral("LongSlow"));
    addRadioNode(2, false, QStringLiteral("LongSlow"));
    addRadioNode(3, false, QStringLiteral("LongFast"));
    addRadioNode(4, false, std::nullopt);
    NodeProviders& p = make();
    QAbstractItemModelTester tester(p.nodes(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Signals seen(p.nodes());
    // No stored LoRa section: no node is dropped by the preset rule.
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 4; }));

    storeLora(*node, durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 3; }));
    EXPECT_EQ(p.nodes()->rowOfNode(2), -1);
    EXPECT_NE(p.nodes()->rowOfNode(1), -1);
    EXPECT_NE(p.nodes()->rowOfNode(3), -1);
    EXPECT_NE(p.nodes()->rowOfNode(4), -1);
    // Heard on the radio once, the node is listed whatever its preset.
    addRadioNode(2, true, QStringLiteral("LongSlow"));
    addRadioNode(1, true, QStringLiteral("LongSlow"));
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowOfNode(2) != -1; }));
    EXPECT_NE(p.nodes()->rowOfNode(1), -1);
    // The mirror switched off: only nodes on the radio.
    sources->setMirrorActive(false);
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 2; }));
    EXPECT_EQ(seen.resets.count(), 0);
}

TEST_F(NodeProvidersTest, TheAreaAppliesOnlyWithACentre) {
    addRadioNode(1, true, std::nullopt, 55.75, 37.61);  // Moscow
    addRadioNode(2, true, std::nullopt, 59.93, 30.31);  // Saint Petersburg, ~630 km away
    NodeProviders& p = make();
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 2; }));
    setSetting(SettingKeys::nodesAreaEnabled, QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&] { return p.settings()->areaEnabled(); }));
    EXPECT_FALSE(p.settings()->nodeArea());
    EXPECT_EQ(p.nodes()->rowCount(), 2);
    setSetting(SettingKeys::nodesAreaCenter, QStringLiteral("55.7, 37.6"));
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 1; }));
    EXPECT_EQ(p.settings()->nodeArea()->radiusKm, 100.0);
    EXPECT_EQ(shown(), QList<qint64>{1});
    setSetting(SettingKeys::nodesAreaRadiusKm, QStringLiteral("inf"));
    setSetting(SettingKeys::nodesAreaRadiusKm, QStringLiteral("1000"));
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 2; }));
}

TEST_F(NodeProvidersTest, TheFilterComesBackAfterARestartWithoutItsSearchText) {
    {
        NodeProviders& p = make();
        ASSERT_TRUE(waitFor([&] { return p.filter()->loaded(); }));
        NodeFilter filter = p.filter()->filter();
        filter.favoritesOnly = true;
        filter.sort = NodeSort::name;
        filter.query = QStringLiteral("base");
        p.filter()->setFilter(filter);
        ASSERT_TRUE(waitFor([&] { return awaitResult(app->getSetting(SettingKeys::nodesFilter)).has_value(); }));
        EXPECT_FALSE(awaitResult(app->getSetting(SettingKeys::nodesFilter))->contains(QStringLiteral("base")));
        nodes.reset();
    }
    NodeProviders& again = make();
    // A search typed before the stored filter was read stays; the stored choices come back.
    again.filter()->setQuery(QStringLiteral("typed"));
    ASSERT_TRUE(waitFor([&] { return again.filter()->loaded(); }));
    EXPECT_TRUE(again.filter()->filter().favoritesOnly);
    EXPECT_EQ(again.filter()->filter().sort, NodeSort::name);
    EXPECT_EQ(again.filter()->query(), QStringLiteral("typed"));
}

TEST_F(NodeProvidersTest, TelemetryIsTheNewest2000ReportsOldestFirstWithoutEmptyOnes) {
    awaitResult(node->transaction([](SqlConnection& c) {
        for (int i = 0; i < 2005; ++i) {
            durazodaze::Telemetry report;
            if (i % 100 != 7)
                report.mutable_device_metrics()->set_voltage(3.0 + i * 0.0001);
            else
                report.mutable_device_metrics();  // empty: left out
            TelemetryLogCompanion row;
            row.nodeNum = 9;
            row.time = at(i);
            row.kind = QStringLiteral("deviceMetrics");
            row.data = writeToBuffer(report);
            TelemetryLogTable::insertOn(c, row);
        }
        TelemetryLogCompanion other;
        other.nodeNum = 9;
        other.time = at(5000);
        other.kind = QStringLiteral("environmentMetrics");
        other.data = QByteArray("\xff\xff", 2);
        TelemetryLogTable::insertOn(c, other);
    }));
    NodeProviders& p = make();
    TelemetryModel* model = p.telemetry(9, TelemetryKind::device);
    EXPECT_EQ(model, p.telemetry(9, QStringLiteral("device")));
    EXPECT_EQ(p.telemetry(9, QStringLiteral("weather")), nullptr);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitFor([&] { return model->ready(); }));
    // Rows 5…2004 are the newest 2000; 20 of them are empty.
    EXPECT_EQ(model->rowCount(), 1980);
    EXPECT_EQ(model->samples().first().time, at(5));
    EXPECT_EQ(model->samples().last().time, at(2004));
    TelemetryModel* environment = p.telemetry(9, TelemetryKind::environment);
    ASSERT_TRUE(waitFor([&] { return environment->ready(); }));
    EXPECT_EQ(environment->rowCount(), 0);
}

TEST_F(NodeProvidersTest, TraceroutesAreReadAgainWhenTheOwnNumberArrives) {
    durazodaze::RouteDiscovery route;
    route.add_route(0x22);
    route.add_snr_towards(20);
    route.add_snr_towards(24);
    TraceroutesCompanion row;
    row.requestId = 1;
    row.targetNum = 0x33;
    row.time = at(0);
    row.data = writeToBuffer(route);
    row.answered = true;
    const qint64 id = awaitResult(node->traceroutes().insert(row));
    NodeProviders& p = make();
    TracerouteValue* value = p.traceroute(id);
    TracerouteHistoryModel* history = p.tracerouteHistory(0x33);
    QAbstractItemModelTester tester(history, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitFor([&] { return value->exists() && history->rowCount() == 1; }));
    EXPECT_EQ(value->result()->forward.first().num, 0u);
    sources->setOwnNodeNum(0x11);
    EXPECT_EQ(value->result()->forward.first().num, 0x11u);
    EXPECT_EQ(history->index(0).data(TracerouteHistoryModel::ForwardHopsRole).toList().first().toLongLong(), 0x11);
    EXPECT_FALSE(p.traceroute(id + 1)->exists());
}

TEST_F(NodeProvidersTest, RadioFiguresNeedTheOwnNumberAndMapPointsFollowTheList) {
    addRadioNode(0x11, true, std::nullopt, 55.0, 37.0);
    addRadioNode(0x12, true, std::nullopt);
    NodeProviders& p = make();
    map = std::make_unique<MapProviders>(*sources, *settings, p);
    QAbstractItemModelTester tester(map->points(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitFor([&] { return p.nodes()->rowCount() == 2; }));
    EXPECT_FALSE(p.radioStats()->available());
    EXPECT_EQ(map->points()->rowCount(), 1);
    EXPECT_FALSE(map->points()->index(0).data(MapPointsModel::OwnRole).toBool());
    sources->setOwnNodeNum(0x11);
    EXPECT_TRUE(p.radioStats()->available());
    EXPECT_EQ(p.radioStats()->radioNodes(), 1);
    EXPECT_TRUE(map->points()->index(0).data(MapPointsModel::OwnRole).toBool());
    map->setFocusNodeNum(0x12);
    EXPECT_EQ(map->focusNode(), 0x12u);
    sources->setOwnNodeNum(std::nullopt);
    EXPECT_FALSE(p.radioStats()->available());
}

TEST_F(NodeProvidersTest, ANodeDatabaseSwitchShowsTheOtherRadiosNodes) {
    addRadioNode(1, true, std::nullopt);
    NodeProviders& p = make();
    Signals seen(p.nodes());
    ASSERT_TRUE(waitFor([&] { return shown() == QList<qint64>{1}; }));
    switchToOther();
    addRadioNode(2, true, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return shown() == QList<qint64>{2}; }));
    EXPECT_EQ(seen.resets.count(), 0);
}

// The stored nodes are read once for every list over the same sources: a list made after the
// reading shows them at once, and a change reaches both lists from one reading. The mirror's own
// nodes stay out of a list while the mirror is off, and come in when it is switched on.
TEST_F(NodeProvidersTest, ListsOverTheSameSourcesShareOneReading) {
    addRadioNode(1, true, std::nullopt);
    addRadioNode(2, false, std::nullopt);
    NodeProviders& p = make();
    ASSERT_TRUE(waitFor([&] { return p.nodes()->ready(); }));
    EXPECT_EQ(shown(), QList<qint64>{1});
    EXPECT_EQ(p.nodes()->totalCount(), 1);
    ASSERT_TRUE(sources->storedNodes().rows().has_value());
    EXPECT_EQ(sources->storedNodes().rows()->size(), 2);

    NodeFilterState filter(*sources, *settings);
    NodeSettings nodeSettings(*settings);
    NodeListModel second(*sources, *preset, filter, nodeSettings, clock);
    EXPECT_TRUE(second.ready());
    EXPECT_EQ(second.totalCount(), 1);
    EXPECT_EQ(second.rowOfNode(1), 0);

    addRadioNode(3, true, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return second.totalCount() == 2 && p.nodes()->totalCount() == 2; }));
    sources->setMirrorActive(true);
    EXPECT_EQ(second.totalCount(), 3);
    EXPECT_EQ(p.nodes()->totalCount(), 3);
    EXPECT_NE(second.rowOfNode(2), -1);
}

// Held over the start, the stored nodes are not read, whatever changes meanwhile: the list stays
// unready and empty. Asked for, they are read from the database active then, and the list that
// was made before shows them and follows later changes as before.
TEST_F(NodeProvidersTest, HeldStoredNodesAreReadFromTheActiveDatabaseOnceAsked) {
    addRadioNode(1, true, std::nullopt);
    sources->holdStoredNodes();
    NodeProviders& p = make();
    switchToOther();
    addRadioNode(2, true, std::nullopt);
    // Any reading asked for before this query would have been done before it, and its rows
    // delivered with the events processed here.
    active->runSync([](SqlConnection& c) { c.query(QStringLiteral("SELECT 1")); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(sources->storedNodes().held());
    EXPECT_FALSE(sources->storedNodes().rows().has_value());
    EXPECT_FALSE(p.nodes()->ready());
    EXPECT_EQ(p.nodes()->count(), 0);

    sources->askStoredNodes();
    EXPECT_FALSE(sources->storedNodes().held());
    ASSERT_TRUE(waitFor([&] { return p.nodes()->ready(); }));
    EXPECT_EQ(shown(), QList<qint64>{2});
    addRadioNode(3, true, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return p.nodes()->count() == 2; }));
    EXPECT_NE(p.nodes()->rowOfNode(3), -1);
}

// A list made after the stored nodes failed to read shows that failure, as one made before it
// does, instead of an empty list that never becomes ready; when the table reads again both show
// its rows and forget the failure. One made after a failure that followed a good reading shows
// those rows with the failure.
TEST_F(NodeProvidersTest, AListMadeAfterAFailedReadingShowsTheFailure) {
    addRadioNode(1, true, std::nullopt);
    const auto rename = [&](const char* from, const char* to) {
        active->runSync([from, to](SqlConnection& c) {
            c.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(QLatin1String(from), QLatin1String(to)));
            c.notifyTablesChanged({QStringLiteral("nodes")});
        });
    };
    rename("nodes", "nodes_away");
    NodeFilterState filter(*sources, *settings);
    NodeSettings nodeSettings(*settings);
    // The first reading of the new watch and the re-reading for the rename may both fail and
    // arrive together: the test waits for a failure, not for an exact number of them.
    QSignalSpy failed(&sources->storedNodes(), &StoredNodes::readFailed);
    ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }));

    NodeListModel late(*sources, *preset, filter, nodeSettings, clock);
    EXPECT_FALSE(late.ready());
    // The failure in the user's words, as every list and page tells it.
    EXPECT_EQ(late.error(), "Ошибка базы данных.");
    EXPECT_EQ(late.count(), 0);

    rename("nodes_away", "nodes");
    ASSERT_TRUE(waitFor([&] { return late.ready(); }));
    EXPECT_EQ(late.error(), "");
    EXPECT_EQ(late.rowOfNode(1), 0);

    // Rows read, then a failure: a list made now has both.
    const qsizetype failuresBefore = failed.count();
    rename("nodes", "nodes_away");
    ASSERT_TRUE(waitFor([&] { return failed.count() > failuresBefore; }));
    NodeListModel later(*sources, *preset, filter, nodeSettings, clock);
    EXPECT_TRUE(later.ready());
    EXPECT_EQ(later.error(), late.error());
    EXPECT_FALSE(later.error().isEmpty());
    EXPECT_EQ(later.rowOfNode(1), 0);
}

// The stored nodes hold their times as the same instants the table holds, in UTC, whatever form
// the stored text has; an absent time stays absent and a text that is no time reads invalid, as
// the table reads it.
TEST_F(NodeProvidersTest, StoredNodesHoldTheStoredInstantsInUtc) {
    struct Case {
        qint64 num;
        const char* stored;  // the text of last_heard; nullptr: NULL
        const char* utc;     // the instant expected; nullptr: absent; "" invalid
    };
    const Case cases[] = {
        {1, "2024-05-01T13:00:00.250 +03:00", "2024-05-01T10:00:00.250Z"},
        {2, "2024-05-01T10:00:00.000Z", "2024-05-01T10:00:00.000Z"},
        {3, "2024-04-30T22:30:00-1130", "2024-05-01T10:00:00.000Z"},
        {4, nullptr, nullptr},
        {5, "вчера", ""},
    };
    for (const Case& c : cases) addRadioNode(c.num, true, std::nullopt);
    active->runSync([&](SqlConnection& connection) {
        for (const Case& c : cases)
            connection.exec(
                QStringLiteral("UPDATE \"nodes\" SET \"last_heard\" = ?, \"first_heard\" = ? WHERE \"num\" = ?"),
                {c.stored ? QVariant(QString::fromUtf8(c.stored)) : QVariant(),
                 c.stored ? QVariant(QString::fromUtf8(c.stored)) : QVariant(), qlonglong(c.num)});
    });
    StoredNodes& stored = sources->storedNodes();
    ASSERT_TRUE(waitFor([&] { return stored.rows().has_value(); }));
    ASSERT_EQ(stored.rows()->size(), std::size(cases));
    for (const Case& c : cases) {
        const auto node =
            std::find_if(stored.rows()->begin(), stored.rows()->end(), [&](const Node& n) { return n.num == c.num; });
        ASSERT_NE(node, stored.rows()->end()) << c.num;
        for (const std::optional<QDateTime>& time : {node->lastHeard, node->firstHeard}) {
            if (!c.utc) {
                EXPECT_FALSE(time.has_value()) << c.num;
                continue;
            }
            ASSERT_TRUE(time.has_value()) << c.num;
            if (!*c.utc) {
                EXPECT_FALSE(time->isValid()) << c.num;
                continue;
            }
            EXPECT_EQ(time->timeSpec(), Qt::UTC) << c.num;
            EXPECT_EQ(time->toString(Qt::ISODateWithMs), QString::fromLatin1(c.utc)) << c.num;
        }
    }
}
