/*
 * Ties the row type to its schema table and leaves reading, conversion and hashing to rowops.
 */
#include "store/tables/telemetry_log_data.h"

#include "store/tables/row_ops.h"

const TableShape& TelemetryLogData::tableShape() {
    // Built once, on first use. If TableShape::of throws, nothing is kept and the next call tries
    // again.
    static const TableShape shape = TableShape::of(QStringLiteral("telemetry_log"), columnCount);
    return shape;
}

TelemetryLogData TelemetryLogData::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<TelemetryLogData>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap TelemetryLogData::toColumns() const { return rowops::toColumns(*this); }

QString TelemetryLogData::toString() const { return rowops::toString(*this); }

size_t qHash(const TelemetryLogData& row, size_t seed) { return rowops::hash(row, seed); }
