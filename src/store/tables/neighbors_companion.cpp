#include "store/tables/neighbors_companion.h"

#include "store/tables/neighbor_record.h"
#include "store/tables/row_ops.h"

const QList<ColumnSpec>& NeighborsCompanion::slotSpecs() {
    static const QList<ColumnSpec> specs = [] {
        QList<ColumnSpec> all = NeighborRecord::tableSpec().columns;
        all.append({QStringLiteral("rowid"), QStringLiteral("rowid"), false, false});
        return all;
    }();
    return specs;
}

QList<SqlSlot> NeighborsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap NeighborsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString NeighborsCompanion::toString() const { return rowops::companionToString(*this); }
