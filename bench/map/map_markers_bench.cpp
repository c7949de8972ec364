// Timings of the map page's markers with 3 000 positioned nodes spread over a region: grouping
// them at one zoom level, and a camera move that places every marker again (the model's update
// and the views reading every marker's x and y).
#include "map/map_clusters.h"
#include "map/ui/map_marker_model.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int _nodes = 3000;

QList<MapPoint> _points() {
    QList<MapPoint> points;
    points.reserve(_nodes);
    for (int i = 0; i < _nodes; ++i) {
        MapPoint p;
        p.num = quint32(0x10000 + i);
        // A city with its suburbs: dense in the middle, thinner outside.
        const double r = 0.6 * std::sqrt(double((i * 7919) % _nodes) / _nodes);
        const double a = i * 2.399963;
        p.lat = 59.94 + r * std::sin(a);
        p.lon = 30.31 + 1.8 * r * std::cos(a);
        p.shortName = QStringLiteral("N%1").arg(i);
        p.longName = QStringLiteral("Нода %1").arg(i);
        points.append(p);
    }
    return points;
}

void GroupAtOneLevel(benchmark::State& state) {
    const QList<MapPoint> points = _points();
    QList<GeoPoint> geo;
    for (const MapPoint& p : points) geo.append({p.lat, p.lon});
    const int level = int(state.range(0));
    size_t groups = 0;
    for (auto _ : state) groups = clusterPoints(geo, level).size();
    state.counters["groups"] = double(groups);
}
BENCHMARK(GroupAtOneLevel)->Arg(9)->Arg(12)->Arg(15)->Arg(17)->Unit(benchmark::kMillisecond);

void CameraMovePlacesEveryMarker(benchmark::State& state) {
    MapMarkerModel model;
    MapCamera camera;
    camera.lat = 59.94;
    camera.lon = 30.31;
    camera.zoom = state.range(0) + 0.3;
    camera.viewport = QSizeF(1280, 720);
    model.setCamera(camera);
    model.setClustering(state.range(0) <= 17);
    model.setPoints(_points());
    const int rows = model.rowCount();
    double sum = 0;
    int step = 0;
    for (auto _ : state) {
        camera.lon = 30.31 + 0.0001 * (++step % 50);
        model.setCamera(camera);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model.index(row);
            sum += model.data(index, MapMarkerModel::XRole).toDouble() +
                   model.data(index, MapMarkerModel::YRole).toDouble();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["markers"] = rows;
}
// 18: every node by itself (3 000 markers); 12: the groups of level 13.
BENCHMARK(CameraMovePlacesEveryMarker)->Arg(18)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
