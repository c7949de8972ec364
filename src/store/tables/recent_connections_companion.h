#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "recent_connections": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct RecentConnectionsCompanion {
    Value<QString> kind{};
    Value<QString> address{};
    Value<QString> name{};
    Value<qint64> nodeNum{};
    Value<QDateTime> lastUsed{};
    // SQLite's own row number; never set by the program.
    Value<qint64> rowid{};

    // The form for inserts: the required columns present, every other slot absent.
    static RecentConnectionsCompanion insert(const QString& kind, const QString& address, const QDateTime& lastUsed);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("RecentConnectionsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const RecentConnectionsCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.kind);
        f(c.address);
        f(c.name);
        f(c.nodeNum);
        f(c.lastUsed);
        f(c.rowid);
    }
};
