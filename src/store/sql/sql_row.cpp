/*
 * Finds row values by column name through a column set that rows can share, so the names are
 * hashed once per set. Lookups by name go through _indexOf, which gives -1 for an unknown name and
 * for a default row; value turns that into an exception, contains into false.
 */
#include "store/sql/sql_row.h"

#include "store/sql/sql_error.h"

SqlRow::Columns::Columns(QStringList names) : _names(std::move(names)) {
    for (qsizetype i = 0; i < _names.size(); ++i) {
        const size_t hash = qHash(QStringView(_names.at(i)));
        // The first position wins: for the names a, b, a the index keeps 0 for a, as the scan in
        // indexOf would find.
        if (!_byHash.contains(hash)) _byHash.insert(hash, i);
    }
}

qsizetype SqlRow::Columns::indexOf(QStringView name) const {
    const auto found = _byHash.constFind(qHash(name));
    // The index holds hashes without names, so a hit counts only when the name itself matches.
    if (found != _byHash.constEnd() && _names.at(*found) == name) return *found;
    // A hash shared by two names, or a name given twice in the result: look through them all.
    for (qsizetype i = 0; i < _names.size(); ++i) {
        if (_names.at(i) == name) return i;
    }
    return -1;
}

SqlRow::SqlRow(QSharedPointer<const Columns> columns, QVariantList values)
    : _columns(std::move(columns)), _values(std::move(values)) {}

SqlRow::SqlRow(const QStringList& columns, QVariantList values)
    : SqlRow(QSharedPointer<const Columns>::create(columns), std::move(values)) {}

qsizetype SqlRow::_indexOf(QStringView column) const { return _columns ? _columns->indexOf(column) : -1; }

QVariant SqlRow::value(QStringView column) const {
    const qsizetype i = _indexOf(column);
    if (i < 0) throw SqlError(QStringLiteral("В результате запроса нет столбца «%1»").arg(column));
    // The position comes from the names, so _values must be at least as long as they are.
    return _values.at(i);
}

bool SqlRow::isNull(QStringView column) const { return !value(column).isValid(); }

bool SqlRow::contains(QStringView column) const { return _indexOf(column) >= 0; }

QStringList SqlRow::columns() const { return _columns ? _columns->names() : QStringList(); }

bool SqlRow::operator==(const SqlRow& other) const {
    if (_values.size() != other._values.size()) return false;
    if (_columns != other._columns && columns() != other.columns()) return false;
    for (qsizetype i = 0; i < _values.size(); ++i) {
        const QVariant& a = _values.at(i);
        const QVariant& b = other._values.at(i);
        // QVariant compares numbers across types, so 1 and 1.0 would be equal without the check of
        // the types.
        if (a.isValid() != b.isValid() || a.metaType() != b.metaType() || a != b) return false;
    }
    return true;
}
