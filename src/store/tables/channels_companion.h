#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "channels": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct ChannelsCompanion {
    Value<qint64> index{};
    Value<QString> name{};
    Value<qint64> role{};
    Value<QByteArray> psk{};
    Value<QByteArray> settings{};

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("ChannelsCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const ChannelsCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.index);
        f(c.name);
        f(c.role);
        f(c.psk);
        f(c.settings);
    }
};
