#pragma once

#include "data/store/node.h"
#include "data/store/nodes_companion.h"
#include "data/store/store_table.h"

// The table "nodes": one row per node, keyed by node number; writers upsert on num.
class NodesTable : public StoreTable<Node, NodesCompanion> {
public:
    using StoreTable::StoreTable;
};
