#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/row_fields.h"
#include "store/tables/table_shape.h"

#include <QVariantMap>

// One row of the table "traceroutes", read by column name; compared by value.
struct TracerouteRecord {
    TARVOLT_ROW_FIELDS(TARVOLT_TRACEROUTES_COLUMNS)

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static TracerouteRecord fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableShape& tableShape();
    static QString typeName() { return QStringLiteral("TracerouteRecord"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const TracerouteRecord& other) const = default;
};

size_t qHash(const TracerouteRecord& row, size_t seed = 0);
