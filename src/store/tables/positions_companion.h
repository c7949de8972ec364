#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

// A partial row of "positions": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct PositionsCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS(TARVOLT_POSITIONS_COLUMNS)

    // The form for inserts: the required columns present, every other slot absent.
    static PositionsCompanion insert(qint64 nodeNum, const QDateTime& time, double latitude, double longitude);

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("PositionsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const PositionsCompanion& other) const = default;
};
