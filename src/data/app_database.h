#pragma once

#include "data/schema.h"
#include "data/sql/database.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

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

    // ---- Table handles (nodes(), messages(), channels(), positions(), telemetryLog(),
    // ---- traceroutes(), neighbors(), myNode(), configBlobs(), recentConnections(),
    // ---- appSettings()) are added here.

    // ---- Settings and recent-connection operations (getSetting, setSetting, watchSetting,
    // ---- watchSettings, touchRecent, watchRecent, forgetRecent, hidden channels) are added here.

private:
    std::unique_ptr<Database> _db;
    AppDatabase* _appDb = nullptr;

    // ---- Members of the table handles and settings operations are added here.
};
