#include "store/tables/nodes_companion.h"

#include "store/tables/node.h"
#include "store/tables/row_ops.h"

const QList<ColumnSpec>& NodesCompanion::slotSpecs() { return Node::tableSpec().columns; }

QList<SqlSlot> NodesCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap NodesCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString NodesCompanion::toString() const { return rowops::companionToString(*this); }
