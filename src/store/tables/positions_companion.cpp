/*
 * Builds partial rows of "positions" and passes their slots to the shared rowops templates.
 */
#include "store/tables/positions_companion.h"

#include "store/tables/position_record.h"
#include "store/tables/row_ops.h"

PositionsCompanion PositionsCompanion::insert(qint64 nodeNum, const QDateTime& time, double latitude,
                                              double longitude) {
    // Starts with every slot absent. The id and altitude are not parameters, so they stay absent:
    // the database fills them in unless the caller sets altitude on the result.
    PositionsCompanion c;
    c.nodeNum = nodeNum;
    c.time = time;
    c.latitude = latitude;
    c.longitude = longitude;
    return c;
}

const QList<ColumnShape>& PositionsCompanion::slotShapes() {
    // Computed once, on the first call, and returned by reference from then on.
    static const QList<ColumnShape> shapes = rowops::slotShapes<PositionsCompanion>(PositionRecord::tableShape());
    return shapes;
}

QList<SqlSlot> PositionsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap PositionsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString PositionsCompanion::toString() const { return rowops::companionToString(*this); }
