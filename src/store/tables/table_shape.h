#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One column of a table as the write path needs it: its SQL name, the field name of the row
// type, whether it refuses NULL and whether an insert must give it.
struct ColumnSpec {
    QString sqlName;
    QString fieldName;
    bool notNull = false;
    bool requiredOnInsert = false;
};

// The shape of one table: name, columns in declaration order, primary key and unique keys
// (SQL column names).
struct TableSpec {
    QString name;
    QList<ColumnSpec> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys;

    // Index of a column by SQL name, -1 when the table has none of that name.
    qsizetype indexOf(const QString& sqlName) const;
};
