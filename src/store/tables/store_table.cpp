/*
 * Generates the code of StoreTable for the schema's pairs of row and companion types, so that
 * sources using a table only link against it. The row and companion headers are included because
 * an instantiation needs both types complete.
 */
#include "store/tables/store_table_definitions.h"

#include "store/tables/app_setting.h"
#include "store/tables/app_settings_companion.h"
#include "store/tables/channels_companion.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/message.h"
#include "store/tables/messages_companion.h"
#include "store/tables/my_node_companion.h"
#include "store/tables/my_node_record.h"
#include "store/tables/neighbor_record.h"
#include "store/tables/neighbors_companion.h"
#include "store/tables/node.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/position_record.h"
#include "store/tables/positions_companion.h"
#include "store/tables/recent_connection.h"
#include "store/tables/recent_connections_companion.h"
#include "store/tables/telemetry_log_companion.h"
#include "store/tables/telemetry_log_data.h"
#include "store/tables/traceroute_record.h"
#include "store/tables/traceroutes_companion.h"

// The one instantiation of every table's handle (declared extern in the tables' headers).
template class StoreTable<Node, NodesCompanion>;
// An explicit instantiation compiles all non-template members, used or not, so a row or companion
// type must support everything the definitions ask of it.
template class StoreTable<Message, MessagesCompanion>;
template class StoreTable<MeshChannel, ChannelsCompanion>;
template class StoreTable<PositionRecord, PositionsCompanion>;
template class StoreTable<TelemetryLogData, TelemetryLogCompanion>;
template class StoreTable<TracerouteRecord, TraceroutesCompanion>;
template class StoreTable<NeighborRecord, NeighborsCompanion>;
template class StoreTable<MyNodeRecord, MyNodeCompanion>;
template class StoreTable<ConfigBlob, ConfigBlobsCompanion>;
template class StoreTable<RecentConnection, RecentConnectionsCompanion>;
// A further table needs its line here as well as the extern declaration in its header; with the
// declaration alone, sources that use its members fail to link.
template class StoreTable<AppSetting, AppSettingsCompanion>;
