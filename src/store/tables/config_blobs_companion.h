#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "config_blobs": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct ConfigBlobsCompanion {
    Value<QString> key{};
    Value<QByteArray> data{};
    Value<QDateTime> updated{};
    // SQLite's own row number; never set by the program.
    Value<qint64> rowid{};

    // The form for inserts: the required columns present, every other slot absent.
    static ConfigBlobsCompanion insert(const QString& key, const QByteArray& data, const QDateTime& updated);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("ConfigBlobsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const ConfigBlobsCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.key);
        f(c.data);
        f(c.updated);
        f(c.rowid);
    }
};
