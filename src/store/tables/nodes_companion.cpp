/*
 * Passes the slots of a partial "nodes" row to the shared rowops templates, which turn them into
 * SQL slots, a column map or text.
 */
#include "store/tables/nodes_companion.h"

#include "store/tables/node.h"
#include "store/tables/row_ops.h"

const QList<ColumnShape>& NodesCompanion::slotShapes() {
    static const QList<ColumnShape> shapes = rowops::slotShapes<NodesCompanion>(Node::tableShape());
    return shapes;
}

QList<SqlSlot> NodesCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap NodesCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString NodesCompanion::toString() const { return rowops::companionToString(*this); }
