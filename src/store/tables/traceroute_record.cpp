/*
 * Connects the traceroute row type with its schema table; rowops does the field-by-field work.
 */
#include "store/tables/traceroute_record.h"

#include "store/tables/row_ops.h"

const TableShape& TracerouteRecord::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("traceroutes"), columnCount);
    return shape;
}

TracerouteRecord TracerouteRecord::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<TracerouteRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap TracerouteRecord::toColumns() const { return rowops::toColumns(*this); }

QString TracerouteRecord::toString() const { return rowops::toString(*this); }

// Must agree with operator==: rows that compare equal need equal hashes, or QHash and QSet lookups
// miss them.
size_t qHash(const TracerouteRecord& row, size_t seed) { return rowops::hash(row, seed); }
