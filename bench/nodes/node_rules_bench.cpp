// Timings of the node rules on real data sizes: the telemetry screen's 2000 newest power reports
// (decode, samples, charts, series), and the node list and map over 3000 nodes with jamming zones.
#include "core/proto/wire.h"
#include "map/map_point.h"
#include "nodes/node_filter.h"
#include "nodes/system_clock.h"
#include "nodes/telemetry_metrics.h"
#include "nodes/telemetry_sample.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Every rule counts from the system's time, as the program does.
const SystemClock _clock{};

// Builds the stored form of the reports, each a serialized message, so that the benchmark pays for
// decoding them.
QList<TelemetryLogData> _powerRows() {
    const QDateTime start = QDateTime::currentDateTime().addDays(-7);
    QList<TelemetryLogData> rows;
    for (int i = 0; i < 2000; ++i) {
        durazodaze::Telemetry report;
        auto* power = report.mutable_power_metrics();
        const auto* reflection = power->GetReflection();
        // Fields 1 to 16 must all exist as single floats: FindFieldByNumber returns null for a
        // missing number, and SetFloat rejects another type. Row i = 51 gets 1 + 3 = 4 in field 3.
        for (int field = 1; field <= 16; ++field)
            reflection->SetFloat(power, power->GetDescriptor()->FindFieldByNumber(field), float(i % 50) + field);
        TelemetryLogData row;
        row.id = i + 1;
        row.nodeNum = 1;
        // The last row is 1999 × 302 = 603 698 s after the start, just short of the 604 800 s in
        // seven days, so the rows spread over the whole period.
        row.time = start.addSecs(qint64(i) * 302);
        row.kind = QStringLiteral("powerMetrics");
        row.data = writeToBuffer(report);
        rows.append(row);
    }
    return rows;
}

void TelemetryScreenOfPowerReports(benchmark::State& state) {
    const QList<TelemetryLogData> rows = _powerRows();
    for (auto _ : state) {
        const QList<TelemetrySample> samples =
            inPeriod(parseSamples(TelemetryKind::power, rows), std::chrono::hours(24 * 7), _clock.now());
        const ChartGroups groups = chartGroups(TelemetryKind::power, samples);
        // Summing the sizes and handing the sum to DoNotOptimize keeps the series calls from being
        // optimized away.
        qsizetype points = 0;
        for (const auto& group : groups) {
            for (const Metric& metric : group.second) points += series(samples, metric.key).size();
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(TelemetryScreenOfPowerReports)->Unit(benchmark::kMillisecond);

// The fixed seed gives the same draws on every run, so timings compare; adding or reordering a
// draw changes the data of all later nodes.
QList<Node> _nodes(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(50.0, 62.0);
    std::uniform_real_distribution<double> lon(15.0, 40.0);
    // Ages reach 48 h, so the list's 24 h filter has nodes to drop as well as to keep.
    std::uniform_int_distribution<int> minutes(0, 60 * 48);
    QList<Node> nodes;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        Node node;
        node.num = 0x10000000 + i;
        node.longName = QStringLiteral("Node %1").arg(i);
        node.shortName = QStringLiteral("N%1").arg(i % 1000);
        node.lastHeard = now.addSecs(-60LL * minutes(random));
        // The two flags mix: i = 0 is on the mirror only, 1 on the radio only, 2 on both, 3 on
        // neither.
        node.onRadio = i % 3 != 0;
        node.onMirror = i % 2 == 0;
        node.snr = (i % 40) - 20.0;
        if (i % 5 != 0) node.hopsAway = i % 4;
        if (i % 2 == 0) {
            node.latitude = lat(random);
            node.longitude = lon(random);
            node.radioGoodLat = lat(random);
            node.radioGoodLon = lon(random);
            node.radioGoodAt = now.addDays(-1);
        }
        nodes.append(node);
    }
    return nodes;
}

const JammerZones _zones({{54.0, 60.5, 19.0, 28.5}, {45.0, 47.0, 30.0, 40.0}}, 0.5, 0.5, true);

// state.range(0): the sort key.
void NodeListOfThreeThousand(benchmark::State& state) {
    const QList<Node> nodes = _nodes(3000);
    const NodeFilter filter = NodeFilter().copyWith(
        {.query = QStringLiteral("node"), .onlineHours = 24, .sort = static_cast<NodeSort>(state.range(0))});
    const NodeArea area{GeoPoint{56.0, 30.0}, 800.0};
    // 0x10000001 is the node made for i = 1, so it is in the list; being odd, it has no position.
    for (auto _ : state) benchmark::DoNotOptimize(filter.apply(nodes, area, true, 0x10000001u, _zones, _clock.now()));
}
// Runs once for each value 0 to 3, cast to NodeSort; a sort key beyond 3 is timed only if this
// range grows.
BENCHMARK(NodeListOfThreeThousand)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void MapPointsOfThreeThousand(benchmark::State& state) {
    const QList<Node> nodes = _nodes(3000);
    for (auto _ : state) benchmark::DoNotOptimize(mapPoints(nodes, true, 0x10000001u, _zones, _clock.now()));
}
BENCHMARK(MapPointsOfThreeThousand)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
