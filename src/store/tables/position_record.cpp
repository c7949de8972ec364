#include "store/tables/position_record.h"

#include "store/tables/row_ops.h"

const TableSpec& PositionRecord::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("positions"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), true, false},
            {QStringLiteral("node_num"), QStringLiteral("nodeNum"), true, true},
            {QStringLiteral("time"), QStringLiteral("time"), true, true},
            {QStringLiteral("latitude"), QStringLiteral("latitude"), true, true},
            {QStringLiteral("longitude"), QStringLiteral("longitude"), true, true},
            {QStringLiteral("altitude"), QStringLiteral("altitude"), false, false},
        },
        {QStringLiteral("id")},
        {},
    };
    return spec;
}

PositionRecord PositionRecord::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<PositionRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap PositionRecord::toColumns() const { return rowops::toColumns(*this); }

QString PositionRecord::toString() const { return rowops::toString(*this); }

size_t qHash(const PositionRecord& row, size_t seed) { return rowops::hash(row, seed); }
