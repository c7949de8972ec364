/*
 * Uses Node's column list for the companion's slots, so the two cannot drift apart, and hands the
 * conversions to rowops.
 */
#include "data/store/nodes_companion.h"

#include "data/store/node.h"
#include "data/store/row_ops.h"

const QList<ColumnSpec>& NodesCompanion::slotSpecs() {
    return Node::tableSpec().columns;
}

QList<SqlSlot> NodesCompanion::toSlots() const {
    return rowops::slotsOf(*this);
}

QVariantMap NodesCompanion::toColumns() const {
    return rowops::companionColumns(*this);
}

QString NodesCompanion::toString() const {
    return rowops::companionToString(*this);
}
