#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/row_fields.h"
#include "store/tables/table_shape.h"

#include <QString>
#include <QTypeInfo>
#include <QVariantMap>

// One row of the table "nodes", read by column name; compared by value.
struct Node {
    TARVOLT_ROW_FIELDS(TARVOLT_NODES_COLUMNS)

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static Node fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableShape& tableShape();
    static QString typeName() { return QStringLiteral("Node"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const Node& other) const = default;
};

// Moved in memory as a whole (texts, keys, times and optional values are): a list of thousands of
// nodes shifts its rows by one copy of their bytes when a row goes in or out at the top.
Q_DECLARE_TYPEINFO(Node, Q_RELOCATABLE_TYPE);

size_t qHash(const Node& row, size_t seed = 0);
