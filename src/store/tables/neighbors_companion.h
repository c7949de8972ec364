#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

// A partial row of "neighbors": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct NeighborsCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS_AND_ROWID(TARVOLT_NEIGHBORS_COLUMNS)

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("NeighborsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const NeighborsCompanion& other) const = default;
};
