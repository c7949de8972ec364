#pragma once

#include "store/schema/column_kind.h"

#include <QList>
#include <QString>
#include <QStringList>

// The database schema shared by the application database and the node databases: eleven
// tables and the indexes of the queries that need them, schema version 14.
//
// Version 14 is version 13 with four more indexes on "messages" (the channel list, the pending
// own messages and the unread counts would otherwise read the whole table on every change);
// step 14 adds them and nothing else. The number stays at 14: the files of the users who ran
// this program are at 14 already, and a file of a later version than the program's is refused
// (see SchemaMigration), so going back to 13 would lock them out of their own history.
//
// Every identifier is written in double quotes. A table is created by
//   CREATE TABLE IF NOT EXISTS "t" (<column>, <column>, ...[, PRIMARY KEY (...)][, UNIQUE (...)]);
// and a column definition is
//   "name" TYPE NULL|NOT NULL[ DEFAULT literal][ CHECK ("name" IN (0, 1))|PRIMARY KEY AUTOINCREMENT|UNIQUE]
//
// The columns come from the lists in table_columns.h, which the row types are made from too.
class Schema {
public:
    static constexpr int version = 14;

    using Constraint = ColumnKind::Constraint;

    struct Column {
        QString name;
        QString fieldName;  // the member name in the row types
        QString type;       // INTEGER, REAL, TEXT or BLOB
        bool nullable = false;
        QString defaultValue;  // the SQL literal, empty for none
        Constraint constraint = Constraint::none;
        bool dateTime = false;  // TEXT holding a date-time in its stored form

        // The column `name` of `kind`, `fieldName` in the row types.
        static Column of(const char* name, const char* fieldName, const ColumnKind& kind);
        // The column definition text.
        QString sql() const;
    };

    struct Table {
        QString name;
        QList<Column> columns;
        QStringList primaryKey;         // table-level key; empty when a column carries it
        QList<QStringList> uniqueKeys;  // table-level unique keys

        // "CREATE TABLE IF NOT EXISTS ..." with its closing ";".
        QString createSql() const;
        const Column* column(const QString& name) const;
    };

    struct Index {
        QString name;
        QString sql;  // run exactly as written
    };

    // The eleven tables in creation order.
    static const QList<Table>& tables();
    // The indexes in creation order: messages_channel_time, positions_node_time,
    // telemetry_node_kind_time, then the four of step 14.
    static const QList<Index>& indexes();
    static const Table& table(const QString& name);

    // `allTables`: the table names in creation order; the first nine are the node tables.
    static QStringList allTables();
    // `allSchemaEntities`: the entity names (tables, then indexes) in creation order.
    static QStringList allSchemaEntities();
    // The statements that create the schema in an empty file, in order.
    static QStringList createStatements();
};
