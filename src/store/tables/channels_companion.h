#pragma once

#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "channels": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct ChannelsCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS(TARVOLT_CHANNELS_COLUMNS)

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("ChannelsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const ChannelsCompanion& other) const = default;
};
