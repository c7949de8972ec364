#pragma once

#include "store/tables/store_table.h"
#include "store/tables/telemetry_log_companion.h"
#include "store/tables/telemetry_log_data.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<TelemetryLogData, TelemetryLogCompanion>;

// The table "telemetry_log": every telemetry report, kept whole as protobuf bytes.
class TelemetryLogTable : public StoreTable<TelemetryLogData, TelemetryLogCompanion> {
public:
    using StoreTable::StoreTable;

    // The reports of one node and one kind (a Telemetry variant name such as "deviceMetrics"),
    // newest first, at most `limit` (the index on node, kind and time serves this).
    std::unique_ptr<LiveQuery> watchReports(qint64 nodeNum, const QString& kind, QObject* context,
                                            std::function<void(const Rows&)> onResult, qint64 limit = 2000,
                                            ErrorHandler onError = {}) {
        return watch(SqlExpr(QStringLiteral("\"node_num\" = ? AND \"kind\" = ?"), {QVariant(qlonglong(nodeNum)), kind}),
                     QStringLiteral("\"time\" DESC"), limit, context, std::move(onResult), std::move(onError));
    }
};
