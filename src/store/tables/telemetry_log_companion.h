#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "telemetry_log": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct TelemetryLogCompanion {
    Value<qint64> id{};
    Value<qint64> nodeNum{};
    Value<QDateTime> time{};
    Value<QString> kind{};
    Value<QByteArray> data{};

    // The form for inserts: the required columns present, every other slot absent.
    static TelemetryLogCompanion insert(qint64 nodeNum, const QDateTime& time, const QString& kind,
                                        const QByteArray& data);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("TelemetryLogCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const TelemetryLogCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.id);
        f(c.nodeNum);
        f(c.time);
        f(c.kind);
        f(c.data);
    }
};
