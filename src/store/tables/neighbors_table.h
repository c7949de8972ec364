#pragma once

#include "store/tables/neighbor_record.h"
#include "store/tables/neighbors_companion.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<NeighborRecord, NeighborsCompanion>;

// The table "neighbors": the latest neighbour report of each node.
class NeighborsTable : public StoreTable<NeighborRecord, NeighborsCompanion> {
public:
    using StoreTable::StoreTable;

    // Replaces the rows of `nodeNum` with those of a new report, in one transaction. A
    // neighbour listed twice in one report is stored once (the last entry counts), so a
    // repeated entry cannot make every later report of that node fail.
    [[nodiscard]] QFuture<void> replaceReport(qint64 nodeNum, const QList<NeighborsCompanion>& rows);
    static void replaceReportOn(SqlConnection& connection, qint64 nodeNum, const QList<NeighborsCompanion>& rows);
};
