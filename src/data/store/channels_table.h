#pragma once

#include "data/store/mesh_channel.h"
#include "data/store/channels_companion.h"
#include "data/store/store_table.h"

// The table "channels": one row per channel slot index of the radio.
class ChannelsTable : public StoreTable<MeshChannel, ChannelsCompanion> {
public:
    using StoreTable::StoreTable;
};
