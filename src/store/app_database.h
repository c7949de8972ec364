#pragma once

#include "store/queries/feed_scope.h"
#include "store/schema/schema.h"
#include "store/sql/database.h"

#include <QDateTime>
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
struct MeshChannel;
struct Message;
struct Node;
struct RecentConnection;

namespace durazodaze {
class Channel;
}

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

    // The folder of the database files: the user's documents folder. Empty when none can be found
    // (opening then fails). A caller that keeps its files elsewhere names the folder itself
    // (ProviderContainer::Options::documentsFolder) or the path (defaultOptions).
    static QString documentsFolder();
    // documentsFolder() + "/" + name + ".sqlite".
    static QString pathOf(const QString& name);

    // The executor options of the default opener for a file: a worker thread of its own and the
    // version check on opening. The first call per process also points SQLite's temporary
    // directory to the system's temporary folder.
    static Database::Options defaultOptions(const QString& path);
    // The default opener's options for a node database: those of defaultOptions, and a page cache
    // that holds the node table of a large mesh (tens of thousands of rows), so that the cost of
    // a write does not grow with the number of known nodes, while the rest of the file (a long
    // chat is read a page of rows at a time) is read again when needed. The journal mode stays
    // SQLite's own (a rollback journal made and deleted by each commit).
    static Database::Options nodeDbOptions(const QString& path);
    static constexpr int nodeDbPageCacheKiB = 8192;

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
    // Work whose statements each stand on their own, without a savepoint; see Database::runStatement.
    template <class F>
    auto runStatement(F&& work) {
        return _db->runStatement(std::forward<F>(work));
    }
    // Outside any transaction (what SQLite refuses inside one, such as VACUUM).
    template <class F>
    auto runAlone(F&& work) {
        return _db->runAlone(std::forward<F>(work));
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
    [[nodiscard]] QFuture<void> close();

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
    [[nodiscard]] QFuture<std::optional<QString>> getSetting(const QString& key);
    // Writes the value (a new row, or the stored row takes the value).
    [[nodiscard]] QFuture<void> setSetting(const QString& key, const QString& value);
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
    [[nodiscard]] QFuture<void> touchRecent(const QString& kind, const QString& address, const QString& name,
                                            std::optional<qint64> nodeNum);
    // At most `limit` recent connections, most recently used first.
    std::unique_ptr<LiveQuery> watchRecent(QObject* context,
                                           std::function<void(const QList<RecentConnection>&)> onResult, int limit = 5,
                                           ErrorHandler onError = {});
    [[nodiscard]] QFuture<void> forgetRecent(const QString& kind, const QString& address);

    // Hidden channel chats (the setting "chat.hiddenChannels").
    [[nodiscard]] QFuture<QSet<QString>> hiddenChannels();
    std::unique_ptr<LiveQuery> watchHiddenChannels(QObject* context, std::function<void(const QSet<QString>&)> onResult,
                                                   ErrorHandler onError = {});
    // Hides the chat and, in one transaction of this handle, deletes its messages known only
    // from the mirror service. The setting itself is written by the settings handle, outside
    // that transaction.
    [[nodiscard]] QFuture<void> hideChannel(const QString& channelKey);
    // Shows the chat again; messages are not touched.
    [[nodiscard]] QFuture<void> unhideChannel(const QString& channelKey);

    // ---- Chat and node queries (defined in app_database_queries.cpp, library tm_queries) -------
    // Live ("watch...") results arrive on `context`'s event loop at once and again after writes
    // through this handle that change them; the watch ends when the returned object is destroyed.
    // The include-mirror flag widens channel reads (never direct chats) to messages known only
    // from the mirror service; without it a channel message counts when it was heard on the
    // radio or sent by the user.

    // The channel chat of a key, newest first, at most `limit` messages.
    std::unique_ptr<LiveQuery> watchChannelMessages(const QString& channelKey, bool includeMirror, qint64 limit,
                                                    QObject* context,
                                                    std::function<void(const QList<Message>&)> onResult,
                                                    ErrorHandler onError = {});
    // The direct chat with a peer (both directions), newest first, at most `limit` messages.
    std::unique_ptr<LiveQuery> watchDirectMessages(qint64 peer, qint64 limit, QObject* context,
                                                   std::function<void(const QList<Message>&)> onResult,
                                                   ErrorHandler onError = {});
    // Every direct message, newest first.
    std::unique_ptr<LiveQuery> watchAllDirect(QObject* context, std::function<void(const QList<Message>&)> onResult,
                                              ErrorHandler onError = {});
    // How many messages of the chat have a receive time at or after `since`. Fails at once,
    // running no SQL, when the scope names no chat.
    [[nodiscard]] QFuture<qint64> feedCountSince(const QDateTime& since, const FeedScope& scope);
    // The chat's messages without reactions, newest first, at most 5000; the same refusal.
    [[nodiscard]] QFuture<QList<Message>> feedForSearch(const FeedScope& scope);
    // Incoming channel messages of the key received after the read marker (all without one).
    std::unique_ptr<LiveQuery> watchUnreadCount(const QString& channelKey, const std::optional<QDateTime>& readMarker,
                                                bool includeMirror, QObject* context,
                                                std::function<void(const qint64&)> onResult, ErrorHandler onError = {});
    // Direct messages from the peer received after the read marker (all without one).
    std::unique_ptr<LiveQuery> watchDirectUnread(qint64 peer, const std::optional<QDateTime>& readMarker,
                                                 QObject* context, std::function<void(const qint64&)> onResult,
                                                 ErrorHandler onError = {});
    // The distinct non-empty channel keys of channel messages, each once.
    std::unique_ptr<LiveQuery> watchMessageChannelKeys(bool includeMirror, QObject* context,
                                                       std::function<void(const QStringList&)> onResult,
                                                       ErrorHandler onError = {});
    // The smallest mirror id of any message; none when no message has one.
    [[nodiscard]] QFuture<std::optional<qint64>> oldestMirrorId();
    // Deletes the direct chat with the peer in both directions; the peer's channel messages stay.
    [[nodiscard]] QFuture<int> deleteDirectChat(qint64 peer);

    // Every channel slot, by index.
    std::unique_ptr<LiveQuery> watchChannels(QObject* context, std::function<void(const QList<MeshChannel>&)> onResult,
                                             ErrorHandler onError = {});
    // Writes the slot of the channel's index (insert or replace).
    [[nodiscard]] QFuture<void> upsertChannel(const durazodaze::Channel& channel);
    // In one transaction deletes every channel slot and every stored configuration section;
    // afterwards forgets the radio's private key kept for this database.
    [[nodiscard]] QFuture<void> clearDeviceConfig();

    // The node list: every node with the include-mirror flag, else the radio's nodes only;
    // favourites first, then the most recently heard, never-heard nodes last.
    std::unique_ptr<LiveQuery> watchNodes(bool includeMirror, QObject* context,
                                          std::function<void(const QList<Node>&)> onResult, ErrorHandler onError = {});
    // Gives every heard node without a first-heard time its last-heard time; returns how many.
    [[nodiscard]] QFuture<int> fillFirstHeard();
    // In one transaction: spares the own node (and with keepFavourites the favourites), deletes
    // the other nodes only the radio knew, and clears the favourite mark and the radio mark of
    // the rest.
    [[nodiscard]] QFuture<void> resetRadioNodes(qint64 ownNum, bool keepFavourites);
    // ---- End of chat and node queries ---------------------------------------------------------

private:
    std::unique_ptr<Database> _db;
    AppDatabase* _appDb = nullptr;

    // The handle that answers settings and recent-connection calls.
    AppDatabase& _settingsDb() { return _appDb ? *_appDb : *this; }

    std::unique_ptr<StoreHandles> _store;
    std::unique_ptr<PrivateKeyVault> _vault;
};
