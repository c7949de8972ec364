#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

// A partial row of "neighbors": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct NeighborsCompanion {
    Value<qint64> nodeNum{};
    Value<qint64> neighborNum{};
    Value<double> snr{};
    Value<QDateTime> time{};
    // SQLite's own row number; never set by the program.
    Value<qint64> rowid{};

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("NeighborsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const NeighborsCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.nodeNum);
        f(c.neighborNum);
        f(c.snr);
        f(c.time);
        f(c.rowid);
    }
};
