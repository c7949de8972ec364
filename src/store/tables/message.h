#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/row_fields.h"
#include "store/tables/table_shape.h"

#include <QString>
#include <QVariantMap>

// One row of the table "messages", read by column name; compared by value.
struct Message {
    TARVOLT_ROW_FIELDS(TARVOLT_MESSAGES_COLUMNS)

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static Message fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableShape& tableShape();
    static QString typeName() { return QStringLiteral("Message"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const Message& other) const = default;
};

size_t qHash(const Message& row, size_t seed = 0);
