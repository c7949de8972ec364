#include "map/map_dashes.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace mapdashes {

namespace {

// The point `at` pixels along the line whose vertices stand `starts` pixels from its first point;
// before the start and beyond the end along the first and the last segment.
QPointF pointAt(const QPolygonF& line, const QList<qreal>& starts, qreal at) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), at);
    const qsizetype i = std::clamp<qsizetype>(after - starts.begin() - 1, 0, line.size() - 2);
    const qreal length = starts[i + 1] - starts[i];
    const qreal t = length > 0 ? (at - starts[i]) / length : 0;
    return line[i] + (line[i + 1] - line[i]) * t;
}

// The part of the segment from `a` to `b` inside `rect`, as fractions of the segment; none when
// the segment misses it.
std::optional<std::pair<qreal, qreal>> inside(QPointF a, QPointF b, const QRectF& rect) {
    qreal t0 = 0;
    qreal t1 = 1;
    const qreal dx = b.x() - a.x();
    const qreal dy = b.y() - a.y();
    const qreal towards[] = {-dx, dx, -dy, dy};
    const qreal room[] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int k = 0; k < 4; ++k) {
        if (towards[k] == 0) {
            if (room[k] < 0) return std::nullopt;
            continue;
        }
        const qreal r = room[k] / towards[k];
        if (towards[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{t0, t1};
}

}  // namespace

QList<QPolygonF> dashes(const QPolygonF& line, qreal dash, qreal gap, qreal grow, const QRectF& view) {
    QList<QPolygonF> pieces;
    const qreal period = dash + gap;
    if (line.size() < 2 || !(dash > 0) || !(gap >= 0) || !(grow >= 0) || !std::isfinite(period)) return pieces;
    QList<qreal> starts{0};
    starts.reserve(line.size());
    for (qsizetype i = 1; i < line.size(); ++i) starts.append(starts.last() + QLineF(line[i - 1], line[i]).length());
    const qreal total = starts.last();
    if (!std::isfinite(total) || total <= 0) return pieces;
    // A piece that only touches the view's edge would show nothing of itself.
    const QRectF seen = view.isNull() ? QRectF() : view.adjusted(-1, -1, 1, 1);
    // The dashes that start before the end (a whole number of patterns ends with a gap, not with
    // a dash of no length).
    const auto count = qsizetype(std::ceil(total / period - 1e-9));
    qsizetype next = 0;  // the first dash not given yet: the pieces come in order along the line
    for (qsizetype i = 0; i + 1 < line.size() && next < count; ++i) {
        qreal from = starts[i];
        qreal to = starts[i + 1];
        if (!seen.isNull()) {
            const auto part = inside(line[i], line[i + 1], seen);
            if (!part) continue;
            const qreal length = to - from;
            to = from + length * part->second;
            from += length * part->first;
        }
        // The dashes whose lengthened stretch reaches into [from, to].
        const qsizetype first = std::max(next, qsizetype(std::max(0.0, std::ceil((from - dash - grow) / period))));
        const qsizetype last = std::min(count - 1, qsizetype(std::floor((to + grow) / period)));
        for (qsizetype k = first; k <= last; ++k) {
            const qreal a = qreal(k) * period - grow;
            const qreal b = std::min(qreal(k) * period + dash, total) + grow;
            QPolygonF piece{pointAt(line, starts, a)};
            for (auto at = std::upper_bound(starts.begin(), starts.end(), a); at != starts.end() && *at < b; ++at)
                piece.append(line[at - starts.begin()]);
            piece.append(pointAt(line, starts, b));
            pieces.append(piece);
        }
        next = std::max(next, last + 1);
    }
    return pieces;
}

}  // namespace mapdashes
