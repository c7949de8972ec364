/*
 * Ties the row type of "channels" to the shared rowops templates, which do the reading, column
 * mapping, text and hashing.
 */
#include "store/tables/mesh_channel.h"

#include "store/tables/row_ops.h"

const TableShape& MeshChannel::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("channels"), columnCount);
    return shape;
}

MeshChannel MeshChannel::fromRow(const SqlRow& row, const QString& prefix) {
    // The lookup goes by column name, so the order of columns in the query does not matter.
    return rowops::read<MeshChannel>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap MeshChannel::toColumns() const { return rowops::toColumns(*this); }

QString MeshChannel::toString() const { return rowops::toString(*this); }

size_t qHash(const MeshChannel& row, size_t seed) { return rowops::hash(row, seed); }
