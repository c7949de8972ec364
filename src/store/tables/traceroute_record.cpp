#include "store/tables/traceroute_record.h"

#include "store/tables/row_ops.h"

const TableSpec& TracerouteRecord::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("traceroutes"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), true, false},
            {QStringLiteral("request_id"), QStringLiteral("requestId"), true, true},
            {QStringLiteral("target_num"), QStringLiteral("targetNum"), true, true},
            {QStringLiteral("time"), QStringLiteral("time"), true, true},
            {QStringLiteral("data"), QStringLiteral("data"), true, true},
            {QStringLiteral("answered"), QStringLiteral("answered"), true, false},
        },
        {QStringLiteral("id")},
        {},
    };
    return spec;
}

TracerouteRecord TracerouteRecord::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<TracerouteRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap TracerouteRecord::toColumns() const { return rowops::toColumns(*this); }

QString TracerouteRecord::toString() const { return rowops::toString(*this); }

size_t qHash(const TracerouteRecord& row, size_t seed) { return rowops::hash(row, seed); }
