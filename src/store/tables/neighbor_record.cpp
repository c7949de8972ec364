#include "store/tables/neighbor_record.h"

#include "store/tables/row_ops.h"

const TableSpec& NeighborRecord::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("neighbors"),
        {
            {QStringLiteral("node_num"), QStringLiteral("nodeNum"), true, true},
            {QStringLiteral("neighbor_num"), QStringLiteral("neighborNum"), true, true},
            {QStringLiteral("snr"), QStringLiteral("snr"), true, true},
            {QStringLiteral("time"), QStringLiteral("time"), true, true},
        },
        {QStringLiteral("node_num"), QStringLiteral("neighbor_num")},
        {},
    };
    return spec;
}

NeighborRecord NeighborRecord::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<NeighborRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap NeighborRecord::toColumns() const { return rowops::toColumns(*this); }

QString NeighborRecord::toString() const { return rowops::toString(*this); }

size_t qHash(const NeighborRecord& row, size_t seed) { return rowops::hash(row, seed); }
