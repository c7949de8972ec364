#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/row_fields.h"
#include "store/tables/table_shape.h"

#include <QString>
#include <QVariantMap>

// One row of the table "config_blobs", read by column name; compared by value.
struct ConfigBlob {
    TARVOLT_ROW_FIELDS(TARVOLT_CONFIG_BLOBS_COLUMNS)

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static ConfigBlob fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableShape& tableShape();
    static QString typeName() { return QStringLiteral("ConfigBlob"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const ConfigBlob& other) const = default;
};

size_t qHash(const ConfigBlob& row, size_t seed = 0);
