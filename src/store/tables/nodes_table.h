#pragma once

#include "store/tables/node.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<Node, NodesCompanion>;

// The table "nodes": one row per node, keyed by node number; writers upsert on num.
class NodesTable : public StoreTable<Node, NodesCompanion> {
public:
    using StoreTable::StoreTable;
};
