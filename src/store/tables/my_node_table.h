#pragma once

#include "store/tables/my_node_companion.h"
#include "store/tables/my_node_record.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<MyNodeRecord, MyNodeCompanion>;

// The table "my_node": the radio's own-node record, kept as row 0.
class MyNodeTable : public StoreTable<MyNodeRecord, MyNodeCompanion> {
public:
    using StoreTable::StoreTable;
};
