#pragma once

#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "store/app_settings.h"
#include "store/live_fixture.h"
#include "store/live_preset.h"
#include "store/sql/sql_connection.h"
#include "store/stored_nodes.h"
#include "store/tables/nodes_table.h"
#include "support/held_clock.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

// A node as the cases write it.
struct HeardSeed {
    qint64 num = 0;
    std::optional<qint64> heardAgo = 60;  // seconds before the test's start; none: never heard
    QString name{};
    std::optional<double> snr{};
    std::optional<qint64> hops{};
    bool favorite = false;
    bool ignored = false;
    bool onRadio = true;
    std::optional<double> lat{};
    std::optional<double> lon{};
    std::optional<qint64> battery{};
};

// A node database under live readings with the settings and preset the node list follows, and a
// clock held at the test's start (cases move it on by hand). The node providers are made by each
// case once its rows are written.
class NodeListFixture : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        live = std::make_unique<LiveSettings>(*sources);
        settings = typedSettings(*live);
        preset = std::make_unique<LivePreset>(*sources);
        start = QDateTime::currentDateTimeUtc();
        clock.set(start);
    }
    void TearDown() override {
        nodes.reset();
        preset.reset();
        settings.reset();
        live.reset();
        LiveFixture::TearDown();
    }

    NodesCompanion rowOf(const HeardSeed& seed) const {
        NodesCompanion row;
        row.num = seed.num;
        row.lastHeard = seed.heardAgo ? std::optional<QDateTime>(start.addSecs(-*seed.heardAgo)) : std::nullopt;
        row.longName = seed.name.isNull() ? QStringLiteral("node %1").arg(seed.num) : seed.name;
        row.snr = seed.snr;
        row.hopsAway = seed.hops;
        row.isFavorite = seed.favorite;
        row.isIgnored = seed.ignored;
        row.onRadio = seed.onRadio;
        row.onMirror = !seed.onRadio;
        row.latitude = seed.lat;
        row.longitude = seed.lon;
        row.batteryLevel = seed.battery;
        return row;
    }

    void put(const QList<HeardSeed>& seeds) {
        QList<NodesCompanion> rows;
        for (const HeardSeed& seed : seeds) rows.append(rowOf(seed));
        awaitResult(active->transaction([rows](SqlConnection& c) {
            for (const NodesCompanion& row : rows) NodesTable::upsertOn(c, row);
        }));
    }

    static QList<qint64> numsOf(const NodeListModel& model) {
        QList<qint64> nums;
        for (const Node& node : model.shownNodes()) nums.append(node.num);
        return nums;
    }

    // The rows a list built now from the stored nodes shows, in its order.
    QList<qint64> afresh() {
        NodeListModel fresh(*sources, *preset, *nodes->filter(), *nodes->settings(), clock);
        return numsOf(fresh);
    }

    // Waits until the stored nodes hold the reading a reader started now sees (every write made
    // before this call) and `caughtUp` holds then. A reading still on its way (re-runs are spaced,
    // and a loaded machine may hold the list's step back) lands first; a follower that matched an
    // earlier reading and misses the last one never gets there.
    bool settlesOnTheLastReading(const std::function<bool()>& caughtUp, int guardMs = 30000) {
        StoredNodes after(*sources);
        if (!waitFor([&] { return after.rows().has_value(); })) return false;
        return waitFor([&] { return sources->storedNodes().rows() == after.rows() && caughtUp(); }, guardMs);
    }

    QDateTime start;
    // The list's rules count from here: the test's start, moved on where a case says so.
    HeldClock clock{Instant{}};
    std::unique_ptr<LiveSettings> live;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LivePreset> preset;
    std::unique_ptr<NodeProviders> nodes;
};
