#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "app_settings": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct AppSettingsCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS_AND_ROWID(TARVOLT_APP_SETTINGS_COLUMNS)

    // The form for inserts: the required columns present, every other slot absent.
    static AppSettingsCompanion insert(const QString& key, const QString& value);

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("AppSettingsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const AppSettingsCompanion& other) const = default;
};
