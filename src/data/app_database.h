#pragma once

#include "data/schema.h"
#include "data/sql/database.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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
class StoreHandles;
class TelemetryLogTable;
class TraceroutesTable;
struct RecentConnection;

// The handle on one database file of the program's schema: the application database
// ("durazodaze") or the database of one radio ("node_" + node number). Files live in the
// user's documents folder as name + ".sqlite".
//
// Opening a file runs the schema version check (SchemaMigration) before the first statement:
// a new file gets the schema, an older one is upgraded, one of a later version is refused.
//
// Every call is asynchronous on handles of the default opener (a worker thread per handle);
// handles made with onFile run SQLite on the calling thread.
//
// `appDb`: the application database this handle hands settings and recent-connection calls
// to; null on the application database itself and on the short-lived handles. Not owned.
class AppDatabase : public QObject {
    Q_OBJECT

public:
    static constexpr int schemaVersion = Schema::version;

    // The application database's name, "durazodaze".
    static QString appDbName();
    // A node database's name: "node_" followed by the node number in decimal.
    static QString nodeDbName(quint32 nodeNum);

    // The folder of the database files: the user's documents folder, or the folder set with
    // setDocumentsFolder. Empty when none can be found (opening then fails).
    static QString documentsFolder();
    // Replaces the documents folder for this process (tests); an empty text restores the
    // system's folder.
    static void setDocumentsFolder(const QString& folder);
    // documentsFolder() + "/" + name + ".sqlite".
    static QString pathOf(const QString& name);

    // The executor options of the default opener for a file: a worker thread of its own and the
    // version check on opening. The first call per process also points SQLite's temporary
    // directory to the system's temporary folder.
    static Database::Options defaultOptions(const QString& path);

    // The application database through the default opener.
    AppDatabase();
    // A handle on an executor made by the caller (its options should include the version check,
    // see defaultOptions), linked to `appDb` when given.
    explicit AppDatabase(std::unique_ptr<Database> executor, AppDatabase* appDb = nullptr);
    ~AppDatabase() override;

    // The node database of `nodeNum` through the default opener, linked to `appDb`.
    static std::unique_ptr<AppDatabase> forNode(quint32 nodeNum, AppDatabase* appDb);
    // A handle directly on the file at `path` that runs SQLite on the calling thread, with the
    // version check; linked to `appDb` when given.
    static std::unique_ptr<AppDatabase> onFile(const QString& path, AppDatabase* appDb = nullptr);

    AppDatabase* appDb() const { return _appDb; }
    Database& database() { return *_db; }
    QString path() const { return _db->path(); }

    // Work on this handle's file; see Database.
    template <class F>
    auto run(F&& work) {
        return _db->run(std::forward<F>(work));
    }
    template <class F>
    auto transaction(F&& work) {
        return _db->transaction(std::forward<F>(work));
    }
    template <class F>
    auto runSync(F&& work) {
        return _db->runSync(std::forward<F>(work));
    }
    template <class F, class OnResult>
    std::unique_ptr<LiveQuery> watch(const QStringList& tables, F&& query, QObject* context, OnResult&& onResult,
                                     std::function<void(std::exception_ptr)> onError = {}) {
        return _db->watch(tables, std::forward<F>(query), context, std::forward<OnResult>(onResult),
                          std::move(onError));
    }

    // Closes the connection after the work queued before; the handle must not be used again.
    QFuture<void> close();

    // ---- Table handles, each made on its first use and addressing the table of this file.
    NodesTable& nodes();
    MessagesTable& messages();
    ChannelsTable& channels();
    PositionsTable& positions();
    TelemetryLogTable& telemetryLog();
    TraceroutesTable& traceroutes();
    NeighborsTable& neighbors();
    MyNodeTable& myNode();
    ConfigBlobsTable& configBlobs();
    RecentConnectionsTable& recentConnections();
    AppSettingsTable& appSettings();

    // Keeps the radio's private key of the stored security section in the secure store; a
    // linked handle uses the one of its application database.
    PrivateKeyVault& privateKeys();

    // ---- Settings and recent connections. On a handle linked to an application database these
    // ---- do nothing on their own file and answer what the same call on appDb answers.
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    using Settings = QMap<QString, QString>;

    // The value of a setting, none when the key is not set.
    QFuture<std::optional<QString>> getSetting(const QString& key);
    // Writes the value (a new row, or the stored row takes the value).
    QFuture<void> setSetting(const QString& key, const QString& value);
    // The value of one key: none while it is not set, then its text; first at once, again after
    // writes to the settings through the answering handle.
    std::unique_ptr<LiveQuery> watchSetting(const QString& key, QObject* context,
                                            std::function<void(const std::optional<QString>&)> onResult,
                                            ErrorHandler onError = {});
    // Every stored setting.
    std::unique_ptr<LiveQuery> watchSettings(QObject* context, std::function<void(const Settings&)> onResult,
                                             ErrorHandler onError = {});

    // Records that the radio became ready through an endpoint (kind "ble", "tcp" or "serial"):
    // upsert on (kind, address) with the name, the node number (none writes NULL) and now.
    QFuture<void> touchRecent(const QString& kind, const QString& address, const QString& name,
                              std::optional<qint64> nodeNum);
    // At most `limit` recent connections, most recently used first.
    std::unique_ptr<LiveQuery> watchRecent(QObject* context,
                                           std::function<void(const QList<RecentConnection>&)> onResult,
                                           int limit = 5, ErrorHandler onError = {});
    QFuture<void> forgetRecent(const QString& kind, const QString& address);

    // Hidden channel chats (the setting "chat.hiddenChannels").
    QFuture<QSet<QString>> hiddenChannels();
    std::unique_ptr<LiveQuery> watchHiddenChannels(QObject* context,
                                                   std::function<void(const QSet<QString>&)> onResult,
                                                   ErrorHandler onError = {});
    // Hides the chat and, in one transaction of this handle, deletes its messages known only
    // from the mirror service. The setting itself is written by the settings handle, outside
    // that transaction.
    QFuture<void> hideChannel(const QString& channelKey);
    // Shows the chat again; messages are not touched.
    QFuture<void> unhideChannel(const QString& channelKey);

private:
    std::unique_ptr<Database> _db;
    AppDatabase* _appDb = nullptr;

    // The handle that answers settings and recent-connection calls.
    AppDatabase& _settingsDb() { return _appDb ? *_appDb : *this; }

    std::unique_ptr<StoreHandles> _store;
    std::unique_ptr<PrivateKeyVault> _vault;
};
