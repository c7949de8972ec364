#include "store/tables/telemetry_log_data.h"

#include "store/tables/row_ops.h"

const TableSpec& TelemetryLogData::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("telemetry_log"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), true, false},
            {QStringLiteral("node_num"), QStringLiteral("nodeNum"), true, true},
            {QStringLiteral("time"), QStringLiteral("time"), true, true},
            {QStringLiteral("kind"), QStringLiteral("kind"), true, true},
            {QStringLiteral("data"), QStringLiteral("data"), true, true},
        },
        {QStringLiteral("id")},
        {},
    };
    return spec;
}

TelemetryLogData TelemetryLogData::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<TelemetryLogData>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap TelemetryLogData::toColumns() const { return rowops::toColumns(*this); }

QString TelemetryLogData::toString() const { return rowops::toString(*this); }

size_t qHash(const TelemetryLogData& row, size_t seed) { return rowops::hash(row, seed); }
