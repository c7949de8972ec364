/*
 * Ties the row type of "nodes" to the shared rowops templates and holds the table shape that
 * describes its columns.
 */
#include "store/tables/node.h"

#include "store/tables/row_ops.h"

const TableShape& Node::tableShape() {
    // Initialised once even if several threads make the first call together, as C++ guarantees for
    // local statics.
    static const TableShape shape = TableShape::of(QStringLiteral("nodes"), columnCount);
    return shape;
}

Node Node::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<Node>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap Node::toColumns() const { return rowops::toColumns(*this); }

QString Node::toString() const { return rowops::toString(*this); }

size_t qHash(const Node& row, size_t seed) { return rowops::hash(row, seed); }
