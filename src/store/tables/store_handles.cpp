/*
 * Creates the table handles on demand and owns them until it is destroyed itself. The accessors
 * pass their member slot to _make, which builds the table over the shared database on the first
 * call and returns the same object afterwards. configBlobs does this by hand because its table
 * also takes a vault and an entry name.
 */
#include "store/tables/store_handles.h"

#include "store/app_database.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/my_node_table.h"
#include "store/tables/neighbors_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/positions_table.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/recent_connections_table.h"
#include "store/tables/telemetry_log_table.h"
#include "store/tables/traceroutes_table.h"

#include <QFileInfo>

// Only a reference is kept, so the database must outlive this object.
StoreHandles::StoreHandles(AppDatabase& db) : _db(db) {}

// Defined here because destroying the unique_ptr members needs the complete table types, which the
// header only declares.
StoreHandles::~StoreHandles() = default;

template <class T>
T& StoreHandles::_make(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>(_db);
    return *slot;
}

NodesTable& StoreHandles::nodes() { return _make(_nodes); }

MessagesTable& StoreHandles::messages() { return _make(_messages); }

ChannelsTable& StoreHandles::channels() { return _make(_channels); }

PositionsTable& StoreHandles::positions() { return _make(_positions); }

TelemetryLogTable& StoreHandles::telemetryLog() { return _make(_telemetryLog); }

TraceroutesTable& StoreHandles::traceroutes() { return _make(_traceroutes); }

NeighborsTable& StoreHandles::neighbors() { return _make(_neighbors); }

MyNodeTable& StoreHandles::myNode() { return _make(_myNode); }

ConfigBlobsTable& StoreHandles::configBlobs(PrivateKeyVault& vault) {
    // The vault counts only on the first call; later calls return the existing table whichever
    // vault they pass.
    if (!_configBlobs) {
        // Drops the folder and the last suffix: mesh.backup.sqlite gives mesh.backup.
        const QString name = QFileInfo(_db.path()).completeBaseName();
        _configBlobs = std::make_unique<ConfigBlobsTable>(_db, vault, PrivateKeyVault::entryFor(name));
    }
    return *_configBlobs;
}

RecentConnectionsTable& StoreHandles::recentConnections() { return _make(_recentConnections); }

AppSettingsTable& StoreHandles::appSettings() { return _make(_appSettings); }
