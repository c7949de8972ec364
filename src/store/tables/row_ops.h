#pragma once

#include "store/tables/sql_value.h"
#include "store/tables/table_shape.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Generic work on row types and partial-row types. A row type R offers
//   static const TableSpec& tableSpec();
//   static QString typeName();
//   template <class Self, class F> static void forEachField(Self& row, F&& f);  // f(field) per column
// and a partial-row type C offers
//   static const QList<ColumnSpec>& slotSpecs();   // the table's columns, then "rowid" if any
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
    const QList<ColumnSpec>& cols = R::tableSpec().columns;
    qsizetype i = 0;
    R::forEachField(row, [&](auto& field) {
        const QString& name = cols.at(i++).sqlName;
        sqlvalue::fromSql(column(get, prefix, name), field, name);
    });
    return row;
}

// Every field under its SQL column name; a missing optional value is left out.
template <class R>
QVariantMap toColumns(const R& row) {
    QVariantMap out;
    const QList<ColumnSpec>& cols = R::tableSpec().columns;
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
    const QList<ColumnSpec>& cols = R::tableSpec().columns;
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

// The present slots under their SQL column names (NULL as a null QVariant); expression slots
// are left out, they have no value of their own.
template <class C>
QVariantMap companionColumns(const C& companion) {
    QVariantMap out;
    const QList<ColumnSpec>& specs = C::slotSpecs();
    const QList<SqlSlot> all = slotsOf(companion);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const SqlSlot& s = all.at(i);
        if (s.kind == SqlSlot::Kind::value || s.kind == SqlSlot::Kind::null)
            out.insert(specs.at(i).sqlName, s.kind == SqlSlot::Kind::value ? s.value : QVariant());
    }
    return out;
}

template <class C>
QString companionToString(const C& companion) {
    QStringList parts;
    const QList<ColumnSpec>& specs = C::slotSpecs();
    const QList<SqlSlot> all = slotsOf(companion);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const SqlSlot& s = all.at(i);
        const QString slotText =
            s.isPresent() ? QStringLiteral("Value(") + s.text + QLatin1Char(')') : QStringLiteral("Value.absent()");
        parts.append(specs.at(i).fieldName + QStringLiteral(": ") + slotText);
    }
    return C::typeName() + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace rowops
