/*
 * Derives a table's shape from the schema, merging keys declared for the whole table with those
 * declared on single columns, and works out which columns an insert must supply.
 */
#include "store/tables/table_shape.h"

#include "store/schema/schema.h"

#include <stdexcept>

TableShape TableShape::of(const QString& table, int columnCount) {
    const Schema::Table& schema = Schema::table(table);
    if (schema.columns.size() != columnCount)
        throw std::logic_error("a row type and the schema count the columns of a table differently");
    TableShape shape;
    shape.name = schema.name;
    shape.primaryKey = schema.primaryKey;
    shape.uniqueKeys = schema.uniqueKeys;
    // SQLite assigns an INTEGER primary key of one column by itself (it is the row number).
    const bool ownRowNumber = schema.primaryKey.size() == 1;
    for (const Schema::Column& column : schema.columns) {
        const bool autoKey = column.constraint == Schema::Constraint::autoIncrementKey;
        // With the primary key {"id"} of type INTEGER, "id" is assigned and not required. In a key
        // of two columns neither is assigned this way, and a single TEXT key is not either.
        const bool assigned = autoKey || (ownRowNumber && schema.primaryKey.first() == column.name &&
                                          column.type == QLatin1String("INTEGER"));
        // A key declared on the column replaces the table's list.
        if (autoKey) shape.primaryKey = QStringList{column.name};
        if (column.constraint == Schema::Constraint::unique) shape.uniqueKeys.append(QStringList{column.name});
        ColumnShape c;
        c.sqlName = column.name;
        c.fieldName = column.fieldName;
        c.notNull = !column.nullable;
        c.requiredOnInsert = c.notNull && column.defaultValue.isEmpty() && !assigned;
        shape.columns.append(c);
    }
    return shape;
}
