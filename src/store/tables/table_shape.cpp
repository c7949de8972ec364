#include "store/tables/table_shape.h"

qsizetype TableSpec::indexOf(const QString& sqlName) const {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).sqlName == sqlName) return i;
    }
    return -1;
}
