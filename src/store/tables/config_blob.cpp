/*
 * Converts "config_blobs" result rows into values and back into columns, text and hashes, using
 * the shared rowops templates.
 */
#include "store/tables/config_blob.h"

#include "store/tables/row_ops.h"

const TableShape& ConfigBlob::tableShape() {
    static const TableShape shape = TableShape::of(QStringLiteral("config_blobs"), columnCount);
    return shape;
}

ConfigBlob ConfigBlob::fromRow(const SqlRow& row, const QString& prefix) {
    // The lambda borrows the row by reference, which holds because it is used only while read
    // runs.
    return rowops::read<ConfigBlob>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap ConfigBlob::toColumns() const { return rowops::toColumns(*this); }

QString ConfigBlob::toString() const { return rowops::toString(*this); }

size_t qHash(const ConfigBlob& row, size_t seed) { return rowops::hash(row, seed); }
