/*
 * Ties the row type of "my_node" to the shared rowops templates for reading, column mapping, text
 * and hashing.
 */
#include "store/tables/my_node_record.h"

#include "store/tables/row_ops.h"

const TableShape& MyNodeRecord::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("my_node"), columnCount);
    return shape;
}

MyNodeRecord MyNodeRecord::fromRow(const SqlRow& row, const QString& prefix) {
    // With the prefix "m", the reader asks this lookup for names such as "m.id", which keeps
    // joined tables apart.
    return rowops::read<MyNodeRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap MyNodeRecord::toColumns() const { return rowops::toColumns(*this); }

QString MyNodeRecord::toString() const { return rowops::toString(*this); }

size_t qHash(const MyNodeRecord& row, size_t seed) { return rowops::hash(row, seed); }
