#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariantMap>

// A partial row of "traceroutes": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct TraceroutesCompanion {
    Value<qint64> id{};
    Value<qint64> requestId{};
    Value<qint64> targetNum{};
    Value<QDateTime> time{};
    Value<QByteArray> data{};
    Value<bool> answered{};

    // The form for inserts: the required columns present, every other slot absent.
    static TraceroutesCompanion insert(qint64 requestId, qint64 targetNum, const QDateTime& time,
                                       const QByteArray& data);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("TraceroutesCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const TraceroutesCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.id);
        f(c.requestId);
        f(c.targetNum);
        f(c.time);
        f(c.data);
        f(c.answered);
    }
};
