#pragma once

#include "store/sql/sql_connection.h"
#include "store/sql/sql_row.h"
#include "store/tables/column_shape.h"
#include "store/tables/sql_value.h"
#include "store/tables/table_shape.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Generic work on row types and partial-row types (both made from a column list, row_fields.h).
// A row type R offers
//   static const TableShape& tableShape();
//   static QString typeName();
//   template <class Self, class F> static void forEachField(Self& row, F&& f);  // f(field) per column
// and a partial-row type C offers
//   static const QList<ColumnShape>& slotShapes();   // the table's columns, then "rowid" if any
//   static constexpr bool hasRowid;
//   static QString typeName();
//   template <class Self, class F> static void forEachSlot(Self& c, F&& f);  // f(Value<T>&) per slot
namespace rowops {

// A column of the result row, by SQL name or "prefix.name".
template <class Getter>
QVariant column(Getter&& get, const QString& prefix, const QString& name) {
    return get(prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name);
}

template <class R, class Getter>
R read(Getter&& get, const QString& prefix) {
    R row;
    const QList<ColumnShape>& cols = R::tableShape().columns;
    qsizetype i = 0;
    R::forEachField(row, [&](auto& field) {
        const QString& name = cols.at(i++).sqlName;
        sqlvalue::fromSql(column(get, prefix, name), field, name);
    });
    return row;
}

// How a field is read from its column's value: as the table stores it.
struct FieldFromSql {
    template <class T>
    void operator()(const QVariant& value, T& field, const QString& column) const {
        sqlvalue::fromSql(value, field, column);
    }
};

// Reads rows of a result into R, each field by position: the positions are looked up by name once
// per column set (the rows of one result share theirs). A column the result lacks throws SqlError,
// as a read by name does. `readField(value, field, column)` reads each field.
template <class R, class ReadField = FieldFromSql>
class RowReader {
public:
    explicit RowReader(ReadField readField = {}) : _readField(std::move(readField)) {}

    void read(const SqlRow& row, R& out) {
        const QList<ColumnShape>& cols = R::tableShape().columns;
        if (row.columnSet() != _positionsOf || !_positionsOf) {
            _positions.clear();
            for (const ColumnShape& col : cols) {
                const qsizetype at = row.columnSet() ? row.columnSet()->indexOf(col.sqlName) : -1;
                if (at < 0) (void)row.value(col.sqlName);  // throws the error of a missing column
                _positions.append(at);
            }
            _positionsOf = row.columnSet();
        }
        qsizetype i = 0;
        R::forEachField(out, [&](auto& field) {
            _readField(row.valueAt(_positions.at(i)), field, cols.at(i).sqlName);
            ++i;
        });
    }

private:
    ReadField _readField;
    const SqlRow::Columns* _positionsOf = nullptr;
    QList<qsizetype> _positions;
};

// The rows of a result (see RowReader).
template <class R, class ReadField = FieldFromSql>
QList<R> readRows(const QList<SqlRow>& rows, ReadField readField = {}) {
    QList<R> out;
    out.reserve(rows.size());
    RowReader<R, ReadField> reader(std::move(readField));
    for (const SqlRow& row : rows) reader.read(row, out.emplace_back());
    return out;
}

// The rows of a statement, read as SQLite steps to them (SqlConnection::forEachRow): the result is
// never held as rows of values besides. `expected` rows are made room for at first.
template <class R, class ReadField = FieldFromSql>
QList<R> readRows(SqlConnection& connection, const QString& sql, const QVariantList& params, ReadField readField = {},
                  qsizetype expected = 0) {
    QList<R> out;
    out.reserve(expected);
    RowReader<R, ReadField> reader(std::move(readField));
    connection.forEachRow(sql, params, [&](const SqlRow& row) { reader.read(row, out.emplace_back()); });
    return out;
}

// Every field under its SQL column name; a missing optional value is left out.
template <class R>
QVariantMap toColumns(const R& row) {
    QVariantMap out;
    const QList<ColumnShape>& cols = R::tableShape().columns;
    qsizetype i = 0;
    R::forEachField(row, [&](const auto& field) {
        const SqlSlot s = sqlvalue::slotOfField(field);
        if (s.isPresent()) out.insert(cols.at(i).sqlName, s.value);
        ++i;
    });
    return out;
}

// The slots that write the whole row: every field present, missing optional values absent.
template <class R>
QList<SqlSlot> slotsOfRow(const R& row) {
    QList<SqlSlot> out;
    R::forEachField(row, [&](const auto& field) { out.append(sqlvalue::slotOfField(field)); });
    return out;
}

template <class R>
QString toString(const R& row) {
    QStringList parts;
    const QList<ColumnShape>& cols = R::tableShape().columns;
    qsizetype i = 0;
    R::forEachField(row, [&](const auto& field) {
        parts.append(cols.at(i++).fieldName + QStringLiteral(": ") + sqlvalue::text(field));
    });
    return R::typeName() + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class T>
size_t hashField(const T& v, size_t seed) {
    return qHash(v, seed);
}
inline size_t hashField(double v, size_t seed) {
    // Equal numbers hash alike (0.0 and -0.0 compare equal).
    return qHash(v == 0.0 ? 0.0 : v, seed);
}
inline size_t hashField(AckState v, size_t seed) { return qHash(ackStateIndex(v), seed); }
template <class T>
size_t hashField(const std::optional<T>& v, size_t seed) {
    return v ? hashField(*v, seed ^ 0x9e3779b9u) : qHash(0, seed);
}

template <class R>
size_t hash(const R& row, size_t seed) {
    size_t h = seed;
    R::forEachField(row, [&](const auto& field) { h = hashField(field, h) * 31u + 7u; });
    return h;
}

template <class C>
QList<SqlSlot> slotsOf(const C& companion) {
    QList<SqlSlot> out;
    C::forEachSlot(companion, [&](const auto& v) { out.append(sqlvalue::slot(v)); });
    return out;
}

// Whether any slot is present.
template <class C>
bool anyPresent(const C& companion) {
    bool any = false;
    C::forEachSlot(companion, [&](const auto& v) { any = any || v.isPresent(); });
    return any;
}

// Appends what tells the statement of a partial row apart to `key`: for each slot whether it
// is absent, a value, NULL or an expression (with the expression's text).
template <class C>
void appendShapeKey(const C& companion, QByteArray& key) {
    C::forEachSlot(companion, [&](const auto& v) {
        key.append(char('0' + int(v.state())));
        if (v.isExpression()) key.append('{').append(v.expr().sql.toUtf8()).append('}');
    });
}

// Appends the values a partial row binds, in slot order: each value, and each expression's own.
template <class C>
void appendParams(const C& companion, QVariantList& params) {
    C::forEachSlot(companion, [&](const auto& v) {
        if (v.hasValue())
            params.append(sqlvalue::toSql(v.value()));
        else if (v.isExpression())
            params.append(v.expr().params);
    });
}

// Appends the values of the expression slots alone, in slot order.
template <class C>
void appendExpressionParams(const C& companion, QVariantList& params) {
    C::forEachSlot(companion, [&](const auto& v) {
        if (v.isExpression()) params.append(v.expr().params);
    });
}

// The present slots under their SQL column names (NULL as a null QVariant); expression slots
// are left out, they have no value of their own.
template <class C>
QVariantMap companionColumns(const C& companion) {
    QVariantMap out;
    const QList<ColumnShape>& shapes = C::slotShapes();
    qsizetype i = 0;
    C::forEachSlot(companion, [&](const auto& v) {
        if (v.hasValue())
            out.insert(shapes.at(i).sqlName, sqlvalue::toSql(v.value()));
        else if (v.isNull())
            out.insert(shapes.at(i).sqlName, QVariant());
        ++i;
    });
    return out;
}

template <class T>
QString slotText(const Value<T>& v) {
    switch (v.state()) {
        case Value<T>::State::absent:
            return QStringLiteral("Value.absent()");
        case Value<T>::State::value:
            return QStringLiteral("Value(") + sqlvalue::text(v.value()) + QLatin1Char(')');
        case Value<T>::State::null:
            return QStringLiteral("Value(null)");
        case Value<T>::State::expression:
            return QStringLiteral("Value(") + v.expr().sql + QLatin1Char(')');
    }
    return {};
}

template <class C>
QString companionToString(const C& companion) {
    QStringList parts;
    const QList<ColumnShape>& shapes = C::slotShapes();
    qsizetype i = 0;
    C::forEachSlot(companion,
                   [&](const auto& v) { parts.append(shapes.at(i++).fieldName + QStringLiteral(": ") + slotText(v)); });
    return C::typeName() + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The slot shapes of a partial row of C: the table's columns, then "rowid" when C has that slot.
template <class C>
QList<ColumnShape> slotShapes(const TableShape& table) {
    QList<ColumnShape> out = table.columns;
    if constexpr (C::hasRowid) out.append({QStringLiteral("rowid"), QStringLiteral("rowid"), false, false});
    return out;
}

// The problems of a partial row as the integrity check finds them: on insert each required
// column that is absent; on insert and update each NULL given to a NOT NULL column. Expression
// slots are accepted as they are. Walks the slots without building anything for a sound row.
template <class C>
QStringList integrityProblems(const C& companion, bool forInsert) {
    const QList<ColumnShape>& shapes = C::slotShapes();
    QStringList problems;
    qsizetype i = 0;
    C::forEachSlot(companion, [&](const auto& v) {
        const ColumnShape& column = shapes.at(i++);
        if (forInsert && column.requiredOnInsert && v.isAbsent())
            problems.append(column.fieldName + QStringLiteral(": обязательное значение не задано"));
        else if (column.notNull && v.isNull())
            problems.append(column.fieldName + QStringLiteral(": столбец не принимает NULL"));
    });
    return problems;
}

}  // namespace rowops
