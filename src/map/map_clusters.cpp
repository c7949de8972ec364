#include "map/map_clusters.h"

#include "map/map_geometry.h"

#include <QHash>

#include <cmath>

int clusterLevel(double zoom) {
    // A hair below a whole level is that level: camera arithmetic leaves such remainders.
    return int(std::ceil(zoom - 1e-9));
}

bool clustersAtZoom(double zoom) { return clusterLevel(zoom) <= markerClusterMaxLevel; }

namespace {

quint64 _cellKey(qint64 cx, qint64 cy) { return (quint64(quint32(qint32(cx))) << 32) | quint64(quint32(qint32(cy))); }

}  // namespace

QList<MarkerCluster> clusterPoints(const QList<GeoPoint>& points, int level, double radius, const QList<bool>& alone) {
    QList<MarkerCluster> clusters;
    QList<QPointF> seeds;  // world pixel of each group's first point
    // Groups by the grid cell of their first point; a cell is `radius` wide, so a point's
    // candidates lie in its own cell and the eight around it.
    QHash<quint64, QList<int>> cells;
    const double cell = radius > 0.0 ? radius : 1.0;
    const double r2 = radius * radius;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = worldPixel(points[i].lat, points[i].lon, level);
        const qint64 cx = qint64(std::floor(p.x() / cell));
        const qint64 cy = qint64(std::floor(p.y() / cell));
        const bool single = i < alone.size() && alone[i];
        int joined = -1;
        if (!single) {
            for (qint64 dx = -1; dx <= 1; ++dx) {
                for (qint64 dy = -1; dy <= 1; ++dy) {
                    const auto found = cells.constFind(_cellKey(cx + dx, cy + dy));
                    if (found == cells.constEnd()) continue;
                    for (int c : *found) {
                        const QPointF d = p - seeds[c];
                        if (d.x() * d.x() + d.y() * d.y() <= r2 && (joined < 0 || c < joined)) joined = c;
                    }
                }
            }
        }
        if (joined >= 0) {
            MarkerCluster& group = clusters[joined];
            const double n = group.members.size();
            group.worldCentre = (group.worldCentre * n + p) / (n + 1.0);
            group.members.append(i);
            continue;
        }
        clusters.append({{i}, p});
        seeds.append(p);
        // A point kept alone forms no group that others could join.
        if (!single) cells[_cellKey(cx, cy)].append(clusters.size() - 1);
    }
    return clusters;
}
