#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the name chips of points on a map go so that none covers another chip or another point.
// Each chip, in the order given, takes the first free place among its candidates: centred on its
// point, then touching the point above, below, right, left and at the four corners, then the
// same ring once and twice further out. A place is free when it keeps `gap` pixels from every
// chip placed before it and covers no other point (with `gap` pixels around it). When no place
// is free the chip takes the one it overlaps least.
namespace maplabels {

QList<QRectF> place(const QList<QPointF>& points, const QSizeF& chip, qreal gap = 2);

}  // namespace maplabels
