/*
 * Builds partial rows of "my_node" and passes their slots to the shared rowops templates.
 */
#include "store/tables/my_node_companion.h"

#include "store/tables/my_node_record.h"
#include "store/tables/row_ops.h"

MyNodeCompanion MyNodeCompanion::insert(qint64 myNodeNum) {
    // Only the node number is set; the other slots stay absent, so an insert leaves them to the
    // column defaults and an update by this row would not touch them.
    MyNodeCompanion c;
    c.myNodeNum = myNodeNum;
    return c;
}

const QList<ColumnShape>& MyNodeCompanion::slotShapes() {
    static const QList<ColumnShape> shapes = rowops::slotShapes<MyNodeCompanion>(MyNodeRecord::tableShape());
    return shapes;
}

QList<SqlSlot> MyNodeCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap MyNodeCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString MyNodeCompanion::toString() const { return rowops::companionToString(*this); }
