#pragma once

#include "store/tables/store_table.h"
#include "store/tables/traceroute_record.h"
#include "store/tables/traceroutes_companion.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<TracerouteRecord, TraceroutesCompanion>;

// The table "traceroutes": traceroutes started here (answered once the answer arrives) and
// answers without a stored request.
class TraceroutesTable : public StoreTable<TracerouteRecord, TraceroutesCompanion> {
public:
    using StoreTable::StoreTable;

    // The traceroute history of one target node, newest first, at most `limit`.
    std::unique_ptr<LiveQuery> watchHistory(qint64 targetNum, QObject* context,
                                            std::function<void(const Rows&)> onResult, qint64 limit = 200,
                                            ErrorHandler onError = {}) {
        return watch(SqlExpr(QStringLiteral("\"target_num\" = ?"), {QVariant(qlonglong(targetNum))}),
                     QStringLiteral("\"time\" DESC"), limit, context, std::move(onResult), std::move(onError));
    }
};
