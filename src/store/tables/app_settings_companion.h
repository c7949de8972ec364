#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "app_settings": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct AppSettingsCompanion {
    Value<QString> key{};
    Value<QString> value{};
    // SQLite's own row number; never set by the program.
    Value<qint64> rowid{};

    // The form for inserts: the required columns present, every other slot absent.
    static AppSettingsCompanion insert(const QString& key, const QString& value);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("AppSettingsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const AppSettingsCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.key);
        f(c.value);
        f(c.rowid);
    }
};
