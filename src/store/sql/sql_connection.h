#pragma once

#include "store/sql/sql_row.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct DamagedFileMark;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

// One open SQLite connection. Code outside the SQLite layer meets it only inside
// Database::run / Database::transaction / Database::runSync (on the handle's own thread) and
// never keeps it beyond that call.
//
// Statements: exactly one statement per call, values bound to "?" placeholders in order
// (never spliced into the text). Text with a second statement after the first is refused.
// Prepared statements are cached by their text.
//
// Bound values (SqlValue, a QVariant): an invalid QVariant (or nullptr) binds NULL; bool binds
// 0/1; any integer type binds a 64-bit INTEGER (unsigned values above 2^63-1 are refused);
// double/float bind REAL; QString binds TEXT (a null QString binds the empty text); QByteArray
// binds a BLOB (a null QByteArray binds zero bytes, not NULL); QDateTime binds its stored text form
// (DateTimeText::write); SqlUtf8Text binds TEXT of its bytes. Anything else is refused with
// SqlError.
//
// A damaged file: once any connection of the file met damage (SQLITE_CORRUPT, SQLITE_NOTADB), the
// file is marked so for the run (DamagedFiles), and no connection of it writes any more: writing
// statements and the commit of an open transaction fail with SQLITE_CORRUPT (the transaction rolls
// back), reads go on.
//
// Change tracking: every write through the connection records the tables it touched (SQLite's
// update hook plus the tables a writing statement names, so "DELETE FROM t" without WHERE
// counts too). Live queries re-run from this record. Writes that bypass both (none known)
// can announce their tables with notifyTablesChanged.
class SqlConnection {
    struct CachedStatement;

public:
    // Opens (creating when missing) the file at `path`, or an in-memory database for
    // ":memory:". Throws SqlError when SQLite cannot open it or it is not a database file.
    explicit SqlConnection(const QString& path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    QString path() const { return _path; }

    // Process-wide SQLite settings; runs once, before SQLite is first used (the first connection
    // calls it, and so should anything else that calls SQLite before any connection exists).
    static void configureLibrary();

    // Runs one statement; rows it returns are discarded. Throws SqlError.
    void exec(const QString& sql, const QVariantList& params = {});
    // Runs one statement and returns all its rows. Throws SqlError.
    QList<SqlRow> query(const QString& sql, const QVariantList& params = {});
    // Runs one statement and hands each row it returns to `onRow` as SQLite steps to it, keeping
    // none: a reader that turns rows into values of its own never holds the whole result twice,
    // and the arrays of values of rows already read are not left between the texts it keeps (the
    // row handed over reuses its array; a copy of it stays valid). `onRow` runs no statement on this
    // connection while the rows come. Throws SqlError.
    void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const SqlRow&)>& onRow);
    // The first row, or nothing when the statement returns none.
    std::optional<SqlRow> queryOne(const QString& sql, const QVariantList& params = {});
    // The first column of the first row; an invalid QVariant when there is no row or it is NULL.
    QVariant queryValue(const QString& sql, const QVariantList& params = {});

    // A statement prepared once and run many times without looking its text up again (the hot
    // paths that write row after row). It stays usable while this connection is open.
    class Prepared {
    public:
        Prepared() = default;
        bool isValid() const { return bool(_statement); }

    private:
        friend class SqlConnection;
        std::shared_ptr<CachedStatement> _statement;
        QString _sql;
    };
    Prepared prepare(const QString& sql);
    // A statement kept under a key of the caller's choosing, prepared from `makeSql()` the first
    // time the key comes (the table layer keys its writes by the shape of the row, so a row
    // written again costs neither SQL text nor a lookup by text). The reference stays valid
    // until the next call.
    template <class MakeSql>
    const Prepared& preparedFor(const QByteArray& key, MakeSql&& makeSql);
    void exec(const Prepared& statement, const QVariantList& params = {});
    std::optional<SqlRow> queryOne(const Prepared& statement, const QVariantList& params = {});
    QVariant queryValue(const Prepared& statement, const QVariantList& params = {});

    // Row id of the last successful INSERT on this connection.
    qint64 lastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Runs `action` inside a transaction: BEGIN IMMEDIATE ... COMMIT at the outer level, a
    // SAVEPOINT when already inside one. An exception from `action` rolls back (to the
    // savepoint) and is thrown on. Returns what the action returns.
    template <class F>
    auto transaction(F&& action) -> decltype(action(*this));
    bool inTransaction() const { return _depth > 0; }
    // True when SQLite ended the transaction this connection opened by itself (errors such as a
    // full disk roll a whole transaction back): nothing written since its start is kept.
    bool transactionLost() const { return !_transactionAlive(); }

    // How many writing statements ran on this connection (the layer's group commit tells pieces
    // of work that wrote from those that only read).
    qint64 writeCount() const { return _writes; }

    // Most memory SQLite keeps for pages of this file once read (SQLite's default is about 2 MiB).
    // Pages beyond it are read from the file again when next needed.
    void setPageCacheKiB(int kib);

    // Notes the database's present state under `key`; unchangedSince(key) then tells whether it is
    // still that state: no statement on this connection changed a row or the schema, nothing was
    // rolled back (a transaction or a savepoint) and no other connection committed to the file
    // since. Work
    // that leaves the rows in a known state can skip doing it again while nothing could have
    // undone it.
    void noteState(const QByteArray& key);
    bool unchangedSince(const QByteArray& key);

    // PRAGMA user_version.
    int userVersion();
    void setUserVersion(int version);

    // "VACUUM INTO" the given file: a consistent copy of the database. A file already at the
    // target (left by an earlier crash) and its -wal/-shm/-journal companions are removed first.
    void vacuumInto(const QString& targetPath);

    // Announces writes that change tracking did not see; live queries of these tables re-run.
    void notifyTablesChanged(const QStringList& tables);
    // Tables written since the last call, and clears the record (used by the live queries).
    QSet<QString> takeTouchedTables();
    // The rows of one table of the main database that statements on this connection inserted,
    // updated or deleted, by rowid, noted into the set returned until its last holder lets it go
    // (the holder takes the rowids out as it reads them). Each caller gets a set of its own.
    // SQLite does not report rows deleted by emptying a whole table nor those a conflict replaced:
    // a follower finds those gone by reading which rows remain.
    std::shared_ptr<QSet<qint64>> followWrittenRows(const QString& table);
    // Whether this connection notes its writes into `rows` (a set followWrittenRows gave out).
    bool followsWrittenRows(const std::shared_ptr<QSet<qint64>>& rows) const;
    // Read tracking: while on, every statement run records the tables it reads.
    void beginReadTracking();
    QSet<QString> endReadTracking();

    // The raw handle, for the SQLite layer's own use.
    sqlite3* handle() const { return _db; }

    // ---- Files from outside the program ------------------------------------------------------
    // Locks this connection down for a file that came from outside (an imported database): on
    // top of the defensive settings every connection has, no other database file can be
    // attached (the attach limit is 0 and the authorizer refuses ATTACH and DETACH), and
    // triggers and views of the file never run. Cannot be undone; call it before anything else
    // runs on the connection.
    void restrictToUntrustedFile();
    bool isRestricted() const { return _restricted; }
    // ---- end of files from outside ----------------------------------------------------------

private:
    friend class DatabaseCore;  // the group transaction of the worker

    std::shared_ptr<CachedStatement> _prepare(const QString& sql);
    void _bind(sqlite3_stmt* stmt, const QVariantList& params, const QString& sql);
    // Receives each row of a statement; false stops the statement there.
    using RowSink = std::function<bool(const SqlRow&)>;
    void _run(const QString& sql, const QVariantList& params, const RowSink* sink);
    void _run(CachedStatement& statement, const QString& sql, const QVariantList& params, const RowSink* sink);
    // A sink that appends the rows to `rows`, only the first with `firstOnly`.
    static RowSink _collect(QList<SqlRow>& rows, bool firstOnly);
    [[noreturn]] void _fail(const QString& what, int code) const;
    // Marks the file damaged when `code` says it is.
    void _noteDamage(int code) const;
    // Throws when the file is known to be damaged: nothing writes to it any more.
    void _refuseWriteWhenDamaged() const;
    // Forgets every prepared statement of both caches.
    void _dropStatements();
    enum class Control { savepoint, release, rollbackTo };
    const Prepared& _control(Control which, int depth);
    void _begin();
    void _commit();
    void _rollback();
    // False when SQLite ended the open transaction by itself (errors such as a full disk roll back
    // the whole transaction).
    bool _transactionAlive() const;
    // Forgets a transaction SQLite has ended by itself.
    void _forgetTransaction() {
        _depth = 0;
        ++_rollbacks;
    }

    // What noteState keeps: rows changed by this connection, rollbacks and schema changes seen,
    // and SQLite's count of commits by other connections.
    struct State {
        qint64 changes = 0;
        quint64 rollbacks = 0;
        quint64 schemaChanges = 0;
        qint64 dataVersion = 0;
        bool operator==(const State&) const = default;
    };
    State _state();

    static int _authorize(void* self, int action, const char* a, const char* b, const char* c, const char* d);
    static void _rollbackHook(void* self);
    static void _updateHook(void* self, int op, const char* database, const char* table, long long rowid);
    static void _storedJulianDay(sqlite3_context* context, int count, sqlite3_value** values);

    QString _path;
    sqlite3* _db = nullptr;
    // The damage mark shared by every connection of the file; none in memory.
    std::shared_ptr<DamagedFileMark> _damage;
    QHash<QString, std::shared_ptr<CachedStatement>> _cache;
    QHash<QByteArray, Prepared> _keyed;
    CachedStatement* _preparing = nullptr;
    std::array<const char*, 8> _hookTables{};  // tables the update hook recorded since the last take
    int _hookTableCount = 0;
    quint64 _touchRound = 1;  // counts takeTouchedTables
    QSet<QString> _touched;
    QSet<QString> _read;
    bool _trackReads = false;
    // followWrittenRows: the table's name and the set each follower holds.
    std::vector<std::pair<QByteArray, std::weak_ptr<QSet<qint64>>>> _rowFollowers;
    int _depth = 0;
    qint64 _writes = 0;
    std::vector<Prepared> _controls[3];
    bool _restricted = false;  // restrictToUntrustedFile
    quint64 _rollbacks = 0;
    quint64 _schemaChanges = 0;
    Prepared _dataVersion;
    QHash<QByteArray, State> _notedStates;
};

template <class MakeSql>
const SqlConnection::Prepared& SqlConnection::preparedFor(const QByteArray& key, MakeSql&& makeSql) {
    auto found = _keyed.constFind(key);
    if (found != _keyed.constEnd()) return *found;
    if (_keyed.size() >= 256) _keyed.clear();
    return *_keyed.insert(key, prepare(makeSql()));
}

template <class F>
auto SqlConnection::transaction(F&& action) -> decltype(action(*this)) {
    _begin();
    try {
        if constexpr (std::is_void_v<decltype(action(*this))>) {
            action(*this);
            _commit();
        } else {
            auto result = action(*this);
            _commit();
            return result;
        }
    } catch (...) {
        _rollback();
        throw;
    }
}
