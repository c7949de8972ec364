/*
 * Builds partial rows of "traceroutes" for the write path, with rowops producing their slots,
 * columns and text.
 */
#include "store/tables/traceroutes_companion.h"

#include "store/tables/row_ops.h"
#include "store/tables/traceroute_record.h"

TraceroutesCompanion TraceroutesCompanion::insert(qint64 requestId, qint64 targetNum, const QDateTime& time,
                                                  const QByteArray& data) {
    // The request id comes from the caller here, and slots not assigned below stay absent.
    TraceroutesCompanion c;
    c.requestId = requestId;
    c.targetNum = targetNum;
    c.time = time;
    c.data = data;
    return c;
}

const QList<ColumnShape>& TraceroutesCompanion::slotShapes() {
    // The first call also builds the shape of TracerouteRecord; later calls return the same list.
    static const QList<ColumnShape> shapes = rowops::slotShapes<TraceroutesCompanion>(TracerouteRecord::tableShape());
    return shapes;
}

QList<SqlSlot> TraceroutesCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap TraceroutesCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString TraceroutesCompanion::toString() const { return rowops::companionToString(*this); }
