#pragma once

#include <QString>
#include <QStringList>

class SqlConnection;

// The version check run when a database file is opened, with its two rules: create (a file
// without a schema version) and upgrade (an older version to 14). Each rule runs in one
// transaction together with "PRAGMA user_version = 14"; a failure rolls back both, leaving
// the file with its tables and its version.
//
// A file of a later version than 14 is refused: opening fails with SqlError and the file is
// not changed (a newer program's file must stay readable by that program).
class SchemaMigration {
public:
    // The version check on `connection`; throws SqlError when the file cannot be brought to
    // version 14.
    static void openCheck(SqlConnection& connection);

    // Drops every table and view of the file (names quoted, one statement each) and creates
    // the schema. Runs inside the caller's transaction.
    static void recreate(SqlConnection& connection);

    // The statements of the upgrade step to `version` (6 to 14).
    static QStringList stepStatements(int version);
    // Runs the steps from `from` + 1 up to 14. Runs inside the caller's transaction.
    static void upgrade(SqlConnection& connection, int from);
};
