#include "map/ui/map_projection.h"

#include "map/map_labels.h"

#include <QRectF>
#include <QVariantMap>

QPointF MapProjection::project(double lat, double lon) const { return projectToScreen(_camera, lat, lon); }

QVariantList MapProjection::labelBoxes(const QVariantList& points, const QSizeF& chip) const {
    QList<QPointF> at;
    at.reserve(points.size());
    for (const QVariant& value : points) {
        const QVariantMap map = value.toMap();
        at.append(project(map.value(QStringLiteral("latitude")).toDouble(),
                          map.value(QStringLiteral("longitude")).toDouble()));
    }
    QVariantList boxes;
    // 5 pixels around every point: the dot a chip moved off its point leaves there stays whole.
    for (const QRectF& box : maplabels::place(at, chip, 5)) boxes.append(box);
    return boxes;
}
