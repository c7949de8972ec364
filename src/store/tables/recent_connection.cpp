/*
 * Converts rows of recent_connections by walking the fields in order and pairing each with the
 * table shape's column at the same position, so both orders must agree.
 */
#include "store/tables/recent_connection.h"

#include "store/tables/row_ops.h"

const TableShape& RecentConnection::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("recent_connections"), columnCount);
    return shape;
}

RecentConnection RecentConnection::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<RecentConnection>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap RecentConnection::toColumns() const { return rowops::toColumns(*this); }

QString RecentConnection::toString() const { return rowops::toString(*this); }

// Folds the fields in order, each hash seeding the next.
size_t qHash(const RecentConnection& row, size_t seed) { return rowops::hash(row, seed); }
