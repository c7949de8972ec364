/*
 * Opens the program's database files and routes each call to the handle that should answer it. A
 * handle pairs one executor with the tables of its file and may be linked to the application
 * database. Table accessors stay on the handle's own file, while settings, recent connections and
 * hidden channels go through _settingsDb() to the linked one. Private keys follow the same link,
 * so linked handles share one vault. Hiding a channel is the one operation here that can touch two
 * files.
 */
#include "store/app_database.h"

#include "store/schema/schema_migration.h"
#include "store/sql/sql_connection.h"
#include "store/tables/app_settings_table.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/hidden_channels.h"
#include "store/tables/messages_table.h"
#include "store/tables/my_node_table.h"
#include "store/tables/neighbors_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/positions_table.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/recent_connections_table.h"
#include "store/tables/setting_keys.h"
#include "store/tables/setting_values.h"
#include "store/tables/store_handles.h"
#include "store/tables/telemetry_log_table.h"
#include "store/tables/traceroutes_table.h"

#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <mutex>

namespace {

// SQLite's process-wide temporary directory, set once before the first file is opened.
void setTemporaryDirectoryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs before sqlite3_mprintf, which initialises SQLite on first use; library-wide
        // configuration is refused after that.
        SqlConnection::configureLibrary();
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        // SQLite then keeps its own choice of directory; the once flag is spent all the same, so
        // this is not tried again.
        if (temp.isEmpty()) return;
        // SQLite may free this pointer itself, so the text must come from its own allocator. The
        // "%s" keeps a percent sign in the path from being read as a format.
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
    });
}

}  // namespace

QString AppDatabase::appDbName() { return QStringLiteral("durazodaze"); }

QString AppDatabase::nodeDbName(quint32 nodeNum) { return QStringLiteral("node_") + QString::number(nodeNum); }

QString AppDatabase::documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString AppDatabase::pathOf(const QString& name) {
    const QString folder = documentsFolder();
    // Without this check an empty folder would give "/durazodaze.sqlite", a file in the root
    // directory. For node 1234 the normal result is the documents folder plus "/node_1234.sqlite".
    if (folder.isEmpty()) return QString();
    return folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

Database::Options AppDatabase::defaultOptions(const QString& path) {
    // Done while the options are built, because the directory has to be set before a connection
    // opens.
    setTemporaryDirectoryOnce();
    Database::Options options;
    options.path = path;
    options.thread = Database::Thread::worker;
    options.onOpen = &SchemaMigration::openCheck;
    return options;
}

Database::Options AppDatabase::nodeDbOptions(const QString& path) {
    Database::Options options = defaultOptions(path);
    // This replaces the hook set by defaultOptions, so it must run the version check itself;
    // without that call a node file would open unchecked.
    options.onOpen = [](SqlConnection& c) {
        SchemaMigration::openCheck(c);
        c.setPageCacheKiB(nodeDbPageCacheKiB);
    };
    return options;
}

AppDatabase::AppDatabase() : AppDatabase(std::make_unique<Database>(defaultOptions(pathOf(appDbName())))) {}

// _db and _appDb are declared before _store, so both are set by the time StoreHandles receives
// this object. Keep that order in the header.
AppDatabase::AppDatabase(std::unique_ptr<Database> executor, AppDatabase* appDb)
    : _db(std::move(executor)), _appDb(appDb), _store(std::make_unique<StoreHandles>(*this)) {}

// Defined here because the header only forward-declares StoreHandles and PrivateKeyVault, and
// unique_ptr needs the complete types to delete them.
AppDatabase::~AppDatabase() = default;

// The new handle keeps appDb as a plain pointer, so the application database must outlive it.
std::unique_ptr<AppDatabase> AppDatabase::forNode(quint32 nodeNum, AppDatabase* appDb) {
    return std::make_unique<AppDatabase>(std::make_unique<Database>(nodeDbOptions(pathOf(nodeDbName(nodeNum)))), appDb);
}

std::unique_ptr<AppDatabase> AppDatabase::onFile(const QString& path, AppDatabase* appDb) {
    // Built from scratch rather than from defaultOptions: the caller's thread replaces the worker,
    // and neither the temporary directory nor the larger node page cache is set up here, even for
    // a node file.
    Database::Options options;
    options.path = path;
    options.thread = Database::Thread::caller;
    options.onOpen = &SchemaMigration::openCheck;
    return std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)), appDb);
}

QFuture<void> AppDatabase::close() { return _db->close(); }

// ---- Table handles ---------------------------------------------------------------------------

NodesTable& AppDatabase::nodes() { return _store->nodes(); }

MessagesTable& AppDatabase::messages() { return _store->messages(); }

ChannelsTable& AppDatabase::channels() { return _store->channels(); }

PositionsTable& AppDatabase::positions() { return _store->positions(); }

TelemetryLogTable& AppDatabase::telemetryLog() { return _store->telemetryLog(); }

TraceroutesTable& AppDatabase::traceroutes() { return _store->traceroutes(); }

NeighborsTable& AppDatabase::neighbors() { return _store->neighbors(); }

MyNodeTable& AppDatabase::myNode() { return _store->myNode(); }

// Fetching the table also fetches the vault, which creates it on first use, in the application
// database's handle when this one is linked.
ConfigBlobsTable& AppDatabase::configBlobs() { return _store->configBlobs(privateKeys()); }

RecentConnectionsTable& AppDatabase::recentConnections() { return _store->recentConnections(); }

AppSettingsTable& AppDatabase::appSettings() { return _store->appSettings(); }

PrivateKeyVault& AppDatabase::privateKeys() {
    // Follows the links until a handle without one is reached, and only that handle creates a
    // vault; _vault stays null on linked handles.
    if (_appDb) return _appDb->privateKeys();
    if (!_vault) _vault = std::make_unique<PrivateKeyVault>();
    return *_vault;
}

// ---- Settings and recent connections -----------------------------------------------------------

QFuture<std::optional<QString>> AppDatabase::getSetting(const QString& key) {
    // Goes one link up and uses that handle's own table, so the handle given as appDb should not
    // be linked to another.
    return _settingsDb().appSettings().get(key);
}

QFuture<void> AppDatabase::setSetting(const QString& key, const QString& value) {
    return _settingsDb().appSettings().set(key, value);
}

std::unique_ptr<LiveQuery> AppDatabase::watchSetting(const QString& key, QObject* context,
                                                     std::function<void(const std::optional<QString>&)> onResult,
                                                     ErrorHandler onError) {
    return _settingsDb().appSettings().watchValue(key, context, std::move(onResult), std::move(onError));
}

std::unique_ptr<LiveQuery> AppDatabase::watchSettings(QObject* context, std::function<void(const Settings&)> onResult,
                                                      ErrorHandler onError) {
    return _settingsDb().appSettings().watchAll(context, std::move(onResult), std::move(onError));
}

QFuture<void> AppDatabase::touchRecent(const QString& kind, const QString& address, const QString& name,
                                       std::optional<qint64> nodeNum) {
    // The time is taken when the call is made, so a wait in the work queue does not shift the
    // recorded moment.
    return _settingsDb().recentConnections().touch(kind, address, name, nodeNum, QDateTime::currentDateTime());
}

std::unique_ptr<LiveQuery> AppDatabase::watchRecent(QObject* context,
                                                    std::function<void(const QList<RecentConnection>&)> onResult,
                                                    int limit, ErrorHandler onError) {
    return _settingsDb().recentConnections().watchRecent(limit, context, std::move(onResult), std::move(onError));
}

QFuture<void> AppDatabase::forgetRecent(const QString& kind, const QString& address) {
    return _settingsDb().recentConnections().forget(kind, address);
}

QFuture<QSet<QString>> AppDatabase::hiddenChannels() {
    return _settingsDb().run([](SqlConnection& c) { return HiddenChannels::readOn(c); });
}

std::unique_ptr<LiveQuery> AppDatabase::watchHiddenChannels(QObject* context,
                                                            std::function<void(const QSet<QString>&)> onResult,
                                                            ErrorHandler onError) {
    // The hidden set is stored as a setting, so app_settings is the table to watch, not the
    // channels or messages tables.
    return _settingsDb().watch(
        {QStringLiteral("app_settings")}, [](SqlConnection& c) { return HiddenChannels::readOn(c); }, context,
        std::move(onResult), std::move(onError));
}

QFuture<void> AppDatabase::hideChannel(const QString& channelKey) {
    // Copied to a local so that the work captures this pointer and not the handle itself; the
    // application database must still exist when the work runs.
    AppDatabase* settingsDb = _appDb;
    // The setting is changed first, so if that throws, no message is deleted. Without a link both
    // steps use the same connection and are committed or rolled back together; with a link, a
    // rollback here covers only the deletion.
    return transaction([settingsDb, channelKey](SqlConnection& c) {
        if (settingsDb) {
            // The setting lives in the application database: changed there as one piece of
            // its work, outside this transaction.
            settingsDb->runSync([channelKey](SqlConnection& s) { HiddenChannels::changeOn(s, channelKey, true); });
        } else {
            HiddenChannels::changeOn(c, channelKey, true);
        }
        HiddenChannels::deleteMirrorOnlyOn(c, channelKey);
    });
}

QFuture<void> AppDatabase::unhideChannel(const QString& channelKey) {
    // Only the setting changes, so no transaction on this handle's file is needed. Messages
    // removed by hideChannel are not brought back.
    return _settingsDb().run([channelKey](SqlConnection& c) { HiddenChannels::changeOn(c, channelKey, false); });
}
