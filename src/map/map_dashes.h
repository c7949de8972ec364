#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>

// A dashed line cut into its dashes, so that everything drawn from the same dashes lies exactly
// on them: a border stroked under the dashes follows each dash instead of running through the
// gaps. Dashes of `dash` pixels with gaps of `gap` pixels start at the line's first point; each
// piece follows the line round its corners and is lengthened by `grow` pixels at both ends (along
// the first and last segment beyond the line's ends). With a `view`, only the pieces that reach
// into it are given; a null rectangle gives them all.
namespace mapdashes {

QList<QPolygonF> dashes(const QPolygonF& line, qreal dash, qreal gap, qreal grow = 0, const QRectF& view = QRectF());

}  // namespace mapdashes
