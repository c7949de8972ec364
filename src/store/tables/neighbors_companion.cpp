/*
 * Passes the slots of a partial "neighbors" row to the shared rowops templates for writing, column
 * mapping and text.
 */
#include "store/tables/neighbors_companion.h"

#include "store/tables/neighbor_record.h"
#include "store/tables/row_ops.h"

const QList<ColumnShape>& NeighborsCompanion::slotShapes() {
    // A function-local static: computed on the first call and shared by every later one.
    static const QList<ColumnShape> shapes = rowops::slotShapes<NeighborsCompanion>(NeighborRecord::tableShape());
    return shapes;
}

QList<SqlSlot> NeighborsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap NeighborsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString NeighborsCompanion::toString() const { return rowops::companionToString(*this); }
