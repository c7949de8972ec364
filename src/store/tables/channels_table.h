#pragma once

#include "store/tables/channels_companion.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/store_table.h"

// Compiled once, in store_table.cpp.
extern template class StoreTable<MeshChannel, ChannelsCompanion>;

// The table "channels": one row per channel slot index of the radio.
class ChannelsTable : public StoreTable<MeshChannel, ChannelsCompanion> {
public:
    using StoreTable::StoreTable;
};
