/*
 * Looks up one result row's values by column name; names and values are separate lists matched by
 * position. Lookups go through a linear, case-sensitive search, so the first of two equal names
 * wins.
 */
#include "data/sql/sql_row.h"

#include "data/sql/sql_error.h"

SqlRow::SqlRow(QSharedPointer<const QStringList> columns, QVariantList values)
    : _columns(std::move(columns)), _values(std::move(values)) {}

qsizetype SqlRow::_indexOf(QStringView column) const {
    if (!_columns)
        return -1;
    for (qsizetype i = 0; i < _columns->size(); ++i) {
        if (_columns->at(i) == column)
            return i;
    }
    return -1;
}

QVariant SqlRow::value(QStringView column) const {
    const qsizetype i = _indexOf(column);
    if (i < 0)
        throw SqlError(QStringLiteral("В результате запроса нет столбца «%1»").arg(column));
    return _values.at(i);
}

bool SqlRow::isNull(QStringView column) const {
    // NULL is an invalid QVariant here; a column that does not exist throws from value() instead
    // of counting as null.
    return !value(column).isValid();
}

bool SqlRow::contains(QStringView column) const {
    return _indexOf(column) >= 0;
}

QStringList SqlRow::columns() const {
    return _columns ? *_columns : QStringList();
}

bool SqlRow::operator==(const SqlRow& other) const {
    if (columns() != other.columns() || _values.size() != other._values.size())
        return false;
    for (qsizetype i = 0; i < _values.size(); ++i) {
        const QVariant& a = _values.at(i);
        const QVariant& b = other._values.at(i);
        // Types are compared as well because QVariant's own comparison converts numbers: int 1 and
        // double 1.0 would otherwise be equal.
        if (a.isValid() != b.isValid() || a.metaType() != b.metaType() || a != b)
            return false;
    }
    return true;
}
