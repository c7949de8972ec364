#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "my_node": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct MyNodeCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS(TARVOLT_MY_NODE_COLUMNS)

    // The form for inserts: the required columns present, every other slot absent.
    static MyNodeCompanion insert(qint64 myNodeNum);

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("MyNodeCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const MyNodeCompanion& other) const = default;
};
