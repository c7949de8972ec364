#pragma once

#include "store/tables/channels_companion.h"
#include "store/tables/mesh_channel.h"

#include <QList>

class SqlConnection;

namespace durazodaze {
class Channel;
}

// The channel list and the whole-table writes of the radio's stored configuration.
class ChannelQueries {
public:
    // The row of a channel slot: index, name (empty when unset), role number, key (NULL when
    // empty) and the encoded channel settings (empty bytes when the settings are empty).
    static ChannelsCompanion rowOf(const durazodaze::Channel& channel);

    // Every slot, by index.
    static QList<MeshChannel> listOn(SqlConnection& connection);
    // Insert-or-replace of the slot's row on its index.
    static void upsertOn(SqlConnection& connection, const durazodaze::Channel& channel);
    // Deletes every channel slot and then every stored configuration section. Run it inside a
    // transaction so both tables are cleared together.
    static void clearDeviceConfigOn(SqlConnection& connection);
};
