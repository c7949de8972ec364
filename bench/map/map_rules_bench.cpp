// Timings of the map rules that run on real data sizes: the tile cache walks over a cache of
// 25 000 tiles (350 MiB, files made sparse) and the thinning of a 2000-sample chart.
#include "map/tile_cache.h"
#include "nodes/telemetry_chart_scale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int _tiles = 25000;
// Integer division gives 14 680 bytes a tile, so the whole cache comes to 367 000 000 bytes, 1 600
// short of 350 MiB.
constexpr qint64 _tileBytes = 350LL * 1024 * 1024 / _tiles;

void _fillCache(const QString& root) {
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-60);
    for (int i = 0; i < _tiles; ++i) {
        // The remainders repeat together every 1 358 tiles (the least common multiple of 2, 14 and
        // 97), so each folder holds 18 or 19 files.
        const QString dir = QStringLiteral("%1/%2/%3/%4")
                                .arg(root, i % 2 ? QStringLiteral("common") : QStringLiteral("carto"))
                                .arg(i % 14)
                                .arg(i % 97);
        QDir().mkpath(dir);
        QFile f(QStringLiteral("%1/%2.png").arg(dir).arg(i));
        f.open(QIODevice::WriteOnly);
        f.resize(_tileBytes);
        // Set after the resize, which would otherwise leave the current time on the file. The
        // largest offset is 24 999 * 137 = 3 424 863 s, below the modulus, so times rise with i
        // from 60 to about 20 days ago.
        f.setFileTime(base.addSecs(qint64(i) * 137 % 5000000), QFileDevice::FileModificationTime);
    }
}

void TileCacheSize(benchmark::State& state) {
    QTemporaryDir dir;
    _fillCache(dir.path());
    for (auto _ : state) benchmark::DoNotOptimize(tileCacheSize(dir.path()));
}
// A fixed count keeps the library from calling the function again, and refilling the cache, while
// it searches for one.
BENCHMARK(TileCacheSize)->Unit(benchmark::kMillisecond)->Iterations(5);

void TrimTileCache(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration must trim a full cache, so it is rebuilt with the clock stopped. This
        // removes the root folder too; mkpath in _fillCache makes it again.
        QDir(dir.path()).removeRecursively();
        _fillCache(dir.path());
        state.ResumeTiming();
        benchmark::DoNotOptimize(trimTileCache(dir.path()));
    }
}
BENCHMARK(TrimTileCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// Samples come from the store as local date-times (state.range(0) = 1) or in UTC (0).
void ChartOfTwoThousandSamples(benchmark::State& state) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime to = state.range(0) ? now : now.toUTC();
    const QDateTime from = to.addDays(-7);
    QList<ChartPoint> points;
    // The last sample lies 1 999 * 302 = 603 698 s after the start, just inside a week of 604 800
    // s.
    for (int i = 0; i < 2000; ++i) points.append({from.addSecs(qint64(i) * 302), 20.0 + 5.0 * std::sin(i / 50.0)});
    for (auto _ : state) {
        const ChartSeries series = chartSeries(points, from, to);
        double low = 1e300;
        double high = -1e300;
        for (const auto& p : series) {
            // Entries of the series may be empty and have no value to compare.
            if (p) {
                low = std::min(low, p->value);
                high = std::max(high, p->value);
            }
        }
        benchmark::DoNotOptimize(niceAxis(false, low, high));
        benchmark::DoNotOptimize(timeTicks(from, to, timeStep(std::chrono::milliseconds(from.msecsTo(to)))));
    }
}
BENCHMARK(ChartOfTwoThousandSamples)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
