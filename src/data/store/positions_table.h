#pragma once

#include "data/store/position_record.h"
#include "data/store/positions_companion.h"
#include "data/store/store_table.h"

// The table "positions": every position report heard, one row each.
class PositionsTable : public StoreTable<PositionRecord, PositionsCompanion> {
public:
    using StoreTable::StoreTable;
};
