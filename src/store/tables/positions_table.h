#pragma once

#include "store/tables/position_record.h"
#include "store/tables/positions_companion.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<PositionRecord, PositionsCompanion>;

// The table "positions": every position report heard, one row each.
class PositionsTable : public StoreTable<PositionRecord, PositionsCompanion> {
public:
    using StoreTable::StoreTable;
};
