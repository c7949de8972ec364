#pragma once

#include "store/tables/column_shape.h"

#include <QList>
#include <QString>
#include <QStringList>

// The shape of one table as the write path needs it: name, columns in declaration order, primary
// key and unique keys (SQL column names). Taken from the schema, which takes its columns from the
// same lists as the row types.
struct TableShape {
    QString name;
    QList<ColumnShape> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys;

    // The shape of the schema's table `table`, for a row type of `columnCount` fields; throws
    // std::logic_error when the schema has no such table or its column count differs.
    static TableShape of(const QString& table, int columnCount);
};
