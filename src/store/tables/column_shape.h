#pragma once

#include <QString>

// One column of a table as the write path needs it: its SQL name, the field name of the row
// type, whether it refuses NULL and whether an insert must give it.
struct ColumnShape {
    QString sqlName;
    QString fieldName;
    bool notNull = false;
    bool requiredOnInsert = false;
};
