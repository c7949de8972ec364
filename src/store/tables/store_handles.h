#pragma once

#include <QString>

#include <memory>

class AppDatabase;
class AppSettingsTable;
class ChannelsTable;
class ConfigBlobsTable;
class MessagesTable;
class MyNodeTable;
class NeighborsTable;
class NodesTable;
class PositionsTable;
class PrivateKeyVault;
class RecentConnectionsTable;
class TelemetryLogTable;
class TraceroutesTable;

// The table handles of one AppDatabase, each made on its first use.
class StoreHandles {
public:
    explicit StoreHandles(AppDatabase& db);
    ~StoreHandles();

    NodesTable& nodes();
    MessagesTable& messages();
    ChannelsTable& channels();
    PositionsTable& positions();
    TelemetryLogTable& telemetryLog();
    TraceroutesTable& traceroutes();
    NeighborsTable& neighbors();
    MyNodeTable& myNode();
    // The private key of the security section is kept by `vault` under the entry of this
    // database's file name.
    ConfigBlobsTable& configBlobs(PrivateKeyVault& vault);
    RecentConnectionsTable& recentConnections();
    AppSettingsTable& appSettings();

private:
    template <class T>
    T& _make(std::unique_ptr<T>& slot);

    AppDatabase& _db;
    std::unique_ptr<NodesTable> _nodes;
    std::unique_ptr<MessagesTable> _messages;
    std::unique_ptr<ChannelsTable> _channels;
    std::unique_ptr<PositionsTable> _positions;
    std::unique_ptr<TelemetryLogTable> _telemetryLog;
    std::unique_ptr<TraceroutesTable> _traceroutes;
    std::unique_ptr<NeighborsTable> _neighbors;
    std::unique_ptr<MyNodeTable> _myNode;
    std::unique_ptr<ConfigBlobsTable> _configBlobs;
    std::unique_ptr<RecentConnectionsTable> _recentConnections;
    std::unique_ptr<AppSettingsTable> _appSettings;
};
