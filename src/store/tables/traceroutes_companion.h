#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariantMap>

// A partial row of "traceroutes": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct TraceroutesCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS(TARVOLT_TRACEROUTES_COLUMNS)

    // The form for inserts: the required columns present, every other slot absent.
    static TraceroutesCompanion insert(qint64 requestId, qint64 targetNum, const QDateTime& time,
                                       const QByteArray& data);

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("TraceroutesCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const TraceroutesCompanion& other) const = default;
};
