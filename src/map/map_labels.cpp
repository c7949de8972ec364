#include "map/map_labels.h"

#include <limits>

namespace maplabels {

namespace {

// The candidate places of a chip of `size` around `point`, best first.
QList<QRectF> candidates(QPointF point, const QSizeF& size, qreal gap) {
    const qreal w = size.width();
    const qreal h = size.height();
    QList<QRectF> places{QRectF(point.x() - w / 2, point.y() - h / 2, w, h)};
    for (int ring = 0; ring < 3; ++ring) {
        // Distances from the point to the chip's near edges.
        const qreal dy = gap + ring * (h + gap);
        const qreal dx = gap + ring * (w / 2 + gap);
        const QPointF centres[] = {
            {point.x(), point.y() - dy - h / 2},               // above
            {point.x(), point.y() + dy + h / 2},               // below
            {point.x() + dx + w / 2, point.y()},               // right
            {point.x() - dx - w / 2, point.y()},               // left
            {point.x() + dx + w / 2, point.y() - dy - h / 2},  // above right
            {point.x() - dx - w / 2, point.y() - dy - h / 2},  // above left
            {point.x() + dx + w / 2, point.y() + dy + h / 2},  // below right
            {point.x() - dx - w / 2, point.y() + dy + h / 2},  // below left
        };
        for (const QPointF& centre : centres) places.append(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
    }
    return places;
}

qreal area(const QRectF& rect) { return rect.isEmpty() ? 0 : rect.width() * rect.height(); }

}  // namespace

QList<QRectF> place(const QList<QPointF>& points, const QSizeF& chip, qreal gap) {
    QList<QRectF> placed;
    placed.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        // How much a place covers what must stay visible: the chips so far (with the gap around
        // them) and the other points.
        const auto overlap = [&](const QRectF& box) {
            qreal covered = 0;
            const QRectF grown = box.adjusted(-gap, -gap, gap, gap);
            for (const QRectF& other : placed) covered += area(grown.intersected(other));
            for (qsizetype j = 0; j < points.size(); ++j) {
                if (j == i) continue;
                const QRectF spot(points[j].x() - gap, points[j].y() - gap, 2 * gap, 2 * gap);
                if (grown.intersects(spot) || grown.contains(points[j])) covered += 1 + area(grown.intersected(spot));
            }
            return covered;
        };
        QRectF best;
        qreal least = std::numeric_limits<qreal>::max();
        for (const QRectF& box : candidates(points[i], chip, gap)) {
            const qreal covered = overlap(box);
            if (covered < least) {
                least = covered;
                best = box;
            }
            if (covered == 0) break;
        }
        placed.append(best);
    }
    return placed;
}

}  // namespace maplabels
