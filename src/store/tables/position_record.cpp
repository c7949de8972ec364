/*
 * Ties the row type of "positions" to the shared rowops templates for reading, column mapping,
 * text and hashing.
 */
#include "store/tables/position_record.h"

#include "store/tables/row_ops.h"

const TableShape& PositionRecord::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("positions"), columnCount);
    return shape;
}

PositionRecord PositionRecord::fromRow(const SqlRow& row, const QString& prefix) {
    // The lambda holds the row by reference, which is fine because read() returns a finished
    // record before the row can go away.
    return rowops::read<PositionRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap PositionRecord::toColumns() const { return rowops::toColumns(*this); }

QString PositionRecord::toString() const { return rowops::toString(*this); }

size_t qHash(const PositionRecord& row, size_t seed) { return rowops::hash(row, seed); }
