#pragma once

#include "store/tables/ack_state.h"
#include "store/tables/column_shape.h"
#include "store/tables/row_fields.h"
#include "store/tables/sql_slot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "messages": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct MessagesCompanion {
    TARVOLT_PARTIAL_ROW_SLOTS(TARVOLT_MESSAGES_COLUMNS)

    // The form for inserts: the required columns present, every other slot absent.
    static MessagesCompanion insert(qint64 packetId, qint64 fromNum, qint64 toNum, const QString& body,
                                    const QDateTime& rxTime);

    static const QList<ColumnShape>& slotShapes();
    static QString typeName() { return QStringLiteral("MessagesCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const MessagesCompanion& other) const = default;
};
