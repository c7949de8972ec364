/*
 * Ties the row type of "neighbors" to the shared rowops templates, so this type holds no mapping
 * code of its own.
 */
#include "store/tables/neighbor_record.h"

#include "store/tables/row_ops.h"

const TableShape& NeighborRecord::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("neighbors"), columnCount);
    return shape;
}

NeighborRecord NeighborRecord::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<NeighborRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap NeighborRecord::toColumns() const { return rowops::toColumns(*this); }

QString NeighborRecord::toString() const { return rowops::toString(*this); }

// Must agree with operator==: rows that compare equal need equal hashes, or a QHash or QSet would
// miss them.
size_t qHash(const NeighborRecord& row, size_t seed) { return rowops::hash(row, seed); }
