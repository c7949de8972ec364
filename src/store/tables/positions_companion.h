#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

// A partial row of "positions": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct PositionsCompanion {
    Value<qint64> id{};
    Value<qint64> nodeNum{};
    Value<QDateTime> time{};
    Value<double> latitude{};
    Value<double> longitude{};
    Value<qint64> altitude{};

    // The form for inserts: the required columns present, every other slot absent.
    static PositionsCompanion insert(qint64 nodeNum, const QDateTime& time, double latitude, double longitude);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("PositionsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const PositionsCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.id);
        f(c.nodeNum);
        f(c.time);
        f(c.latitude);
        f(c.longitude);
        f(c.altitude);
    }
};
