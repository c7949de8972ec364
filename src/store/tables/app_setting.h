#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/row_fields.h"
#include "store/tables/table_shape.h"

#include <QString>
#include <QVariantMap>

// One row of the table "app_settings", read by column name; compared by value.
struct AppSetting {
    TARVOLT_ROW_FIELDS(TARVOLT_APP_SETTINGS_COLUMNS)

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static AppSetting fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableShape& tableShape();
    static QString typeName() { return QStringLiteral("AppSetting"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const AppSetting& other) const = default;
};

size_t qHash(const AppSetting& row, size_t seed = 0);
