#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class AppDatabase;
class SqlConnection;

// A database file that came from outside the program (an imported node or application
// database). Nothing in it is trusted until it has passed these checks:
// - the connection is locked down before anything runs on it: defensive mode, no functions
//   from the file's schema beyond harmless ones, triggers and views never run, and no other
//   database file can be attached;
// - the file holds no trigger and no view, and "PRAGMA quick_check" finds it intact;
// - after the version check (which may upgrade the file in place or empty an obsolete one) its
//   schema is exactly this program's: the eleven tables as plain rowid tables with their
//   columns (type, NULL or NOT NULL, default, primary key), their unique keys, the schema's
//   indexes and nothing else but SQLite's own entries.
// Before a file is installed it is rebuilt (see rebuild()).
// A file that fails a check is refused with NodeDbError "Это не база Tarvolt Mesh".
class ImportedDbFile {
public:
    // A handle directly on the file at `path`, without a link to the application database,
    // running SQLite on the calling thread. The checks run on its first piece of work, which
    // fails when one of them does.
    static std::unique_ptr<AppDatabase> open(const QString& path);

    // The checks before the version check: no trigger or view, quick_check "ok".
    static void checkContent(SqlConnection& connection);
    // The check after the version check: the schema is the expected one.
    static void checkSchema(SqlConnection& connection);

    // Replaces the checked file at `path` by a fresh file with this program's own schema holding
    // the same rows, so that nothing of the file's own making stays: its table texts (constraints,
    // collations, conflict clauses, defaults), its statistics and its AUTOINCREMENT counters. The
    // rows are copied column by column; a row with a date-time that does not read as the stored
    // form, or one that breaks a constraint of the schema, refuses the file ("Это не база Tarvolt
    // Mesh") and leaves it as it was.
    static void rebuild(const QString& path);

    // The own node number of the file's first own-node record. No record: NodeDbError "В файле
    // нет данных ноды". A number that is not an integer in 0…4294967295 (it becomes part of a
    // file name): "Это не база Tarvolt Mesh".
    static quint32 ownNodeNumberOn(SqlConnection& connection);
};
