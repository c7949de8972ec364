#pragma once

#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "my_node": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct MyNodeCompanion {
    Value<qint64> id{};
    Value<qint64> myNodeNum{};
    Value<qint64> rebootCount{};
    Value<QString> firmwareVersion{};
    Value<QByteArray> metadata{};

    // The form for inserts: the required columns present, every other slot absent.
    static MyNodeCompanion insert(qint64 myNodeNum);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("MyNodeCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const MyNodeCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.id);
        f(c.myNodeNum);
        f(c.rebootCount);
        f(c.firmwareVersion);
        f(c.metadata);
    }
};
