#pragma once

#include "data/store/my_node_record.h"
#include "data/store/my_node_companion.h"
#include "data/store/store_table.h"

// The table "my_node": the radio's own-node record, kept as row 0.
class MyNodeTable : public StoreTable<MyNodeRecord, MyNodeCompanion> {
public:
    using StoreTable::StoreTable;
};
