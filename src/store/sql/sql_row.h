#pragma once

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

// One result row, read by column name (never by position: files upgraded from older schema
// versions have their added columns last).
//
// Values (SqlValue): SQL NULL is an invalid QVariant (`!value.isValid()`); INTEGER is
// qlonglong; REAL is double; TEXT is QString; BLOB is QByteArray (zero bytes read as an empty,
// non-null QByteArray).
//
// Column names are the result's names as SQLite gives them: the column name, or its alias
// ("SELECT MAX(id) AS m" gives "m"; an alias like "nodes.num" can serve prefixed reads).
class SqlRow {
public:
    // The column names of a result, shared by its rows, with an index for lookups by name.
    class Columns {
    public:
        explicit Columns(QStringList names);
        const QStringList& names() const { return _names; }
        qsizetype indexOf(QStringView name) const;

    private:
        QStringList _names;
        QHash<size_t, qsizetype> _byHash;
    };

    SqlRow() = default;
    SqlRow(QSharedPointer<const Columns> columns, QVariantList values);
    SqlRow(const QStringList& columns, QVariantList values);

    // The value of a column; an invalid QVariant for NULL. A name the row lacks throws SqlError
    // (a typo must not read as NULL).
    QVariant value(QStringView column) const;
    // True when the column holds SQL NULL; throws SqlError for an unknown name.
    bool isNull(QStringView column) const;
    // True when the result has a column of that name.
    bool contains(QStringView column) const;
    // The result's column names in result order.
    QStringList columns() const;
    // The column set of the result, shared by all its rows (null for a default row): readers of
    // many rows look their columns up once per set and then read by position.
    const Columns* columnSet() const { return _columns.data(); }
    // The value at a position of columnSet(); the position must be within it.
    const QVariant& valueAt(qsizetype position) const { return _values.at(position); }

    // Same columns and values of the same storage class (live queries compare results).
    bool operator==(const SqlRow& other) const;

private:
    friend class SqlConnection;  // fills one row again for each step of a statement

    qsizetype _indexOf(QStringView column) const;

    QSharedPointer<const Columns> _columns;
    QVariantList _values;
};
