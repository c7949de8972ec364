#include "store/tables/sql_statement.h"

#include "store/sql/sql_quote.h"
#include "store/tables/invalid_data_error.h"

#include <QHash>

namespace sqlstatement {

QString quoted(const QString& identifier) { return sqlquote::identifier(identifier); }

QStringList integrityProblems(const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells, bool forInsert) {
    QStringList problems;
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        const ColumnSpec& col = columns.at(i);
        const SqlSlot& s = cells.at(i);
        if (forInsert && col.requiredOnInsert && !s.isPresent())
            problems.append(col.fieldName + QStringLiteral(": обязательное значение не задано"));
        else if (col.notNull && s.kind == SqlSlot::Kind::null)
            problems.append(col.fieldName + QStringLiteral(": столбец не принимает NULL"));
    }
    return problems;
}

void validateIntegrity(const QString& table, const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells,
                       bool forInsert) {
    const QStringList problems = integrityProblems(columns, cells, forInsert);
    if (!problems.isEmpty()) throw InvalidDataError(table, problems);
}

namespace {

// The SQL of a slot's value, its parameters appended to `params`.
QString _valueSql(const SqlSlot& s, QVariantList& params) {
    switch (s.kind) {
        case SqlSlot::Kind::value:
            params.append(s.value);
            return QStringLiteral("?");
        case SqlSlot::Kind::null:
            return QStringLiteral("NULL");
        case SqlSlot::Kind::expression:
            params.append(s.expr.params);
            return s.expr.sql;
        case SqlSlot::Kind::absent:
            break;
    }
    return {};
}

QString _assignments(const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells, QVariantList& params) {
    QStringList parts;
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        if (cells.at(i).isPresent())
            parts.append(quoted(columns.at(i).sqlName) + QStringLiteral(" = ") + _valueSql(cells.at(i), params));
    }
    return parts.join(QStringLiteral(", "));
}

void _appendWhere(QString& sql, QVariantList& params, const SqlExpr& where) {
    if (where.isEmpty()) return;
    sql += QStringLiteral(" WHERE ") + where.sql;
    params.append(where.params);
}

}  // namespace

namespace {

// The text of an insert depends only on the shape of its row: which slots are present and how
// (value, NULL or expression), the conflict rule and the update's shape. Rows of one shape come
// again and again (a download writes thousands), so the text is built once per shape and thread.
QByteArray _shapeKey(const QString& table, const QList<SqlSlot>& cells, const OnConflict& conflict) {
    QByteArray key = table.toUtf8();
    key.reserve(key.size() + cells.size() * 2 + 16);
    auto addSlots = [&key](const QList<SqlSlot>& cellList) {
        key.append('|');
        for (const SqlSlot& s : cellList) {
            key.append(char('0' + int(s.kind)));
            if (s.kind == SqlSlot::Kind::expression) key.append('{').append(s.expr.sql.toUtf8()).append('}');
        }
    };
    addSlots(cells);
    key.append(conflict.doNothing ? '!' : '.');
    for (const QString& t : conflict.target) key.append(t.toUtf8()).append(',');
    if (!conflict.update.isEmpty()) addSlots(conflict.update);
    return key;
}

void _appendParams(const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells, QVariantList& params) {
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        const SqlSlot& s = cells.at(i);
        if (s.kind == SqlSlot::Kind::value)
            params.append(s.value);
        else if (s.kind == SqlSlot::Kind::expression)
            params.append(s.expr.params);
    }
}

QString _insertText(const QString& table, const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells,
                    const OnConflict& conflict) {
    QVariantList ignored;
    QStringList names;
    QStringList values;
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        if (!cells.at(i).isPresent()) continue;
        names.append(quoted(columns.at(i).sqlName));
        values.append(_valueSql(cells.at(i), ignored));
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table);
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               values.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (conflict.target.isEmpty()) return sql;

    QStringList target;
    for (const QString& key : conflict.target) target.append(quoted(key));
    sql += QStringLiteral(" ON CONFLICT (") + target.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString set = conflict.doNothing
                            ? QString()
                            : _assignments(columns, conflict.update.isEmpty() ? cells : conflict.update, ignored);
    if (set.isEmpty())
        sql += QStringLiteral(" DO NOTHING");
    else
        sql += QStringLiteral(" DO UPDATE SET ") + set;
    return sql;
}

}  // namespace

SqlExpr insert(const QString& table, const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells,
               const OnConflict& conflict) {
    thread_local QHash<QByteArray, QString> texts;
    const QByteArray key = _shapeKey(table, cells, conflict);
    auto found = texts.constFind(key);
    if (found == texts.constEnd()) {
        if (texts.size() >= 512) texts.clear();
        found = texts.insert(key, _insertText(table, columns, cells, conflict));
    }
    SqlExpr out;
    out.sql = *found;
    _appendParams(columns, cells, out.params);
    if (!conflict.target.isEmpty() && !conflict.doNothing)
        _appendParams(columns, conflict.update.isEmpty() ? cells : conflict.update, out.params);
    return out;
}

std::optional<SqlExpr> update(const QString& table, const QList<ColumnSpec>& columns, const QList<SqlSlot>& cells,
                              const SqlExpr& where) {
    SqlExpr out;
    const QString set = _assignments(columns, cells, out.params);
    if (set.isEmpty()) return std::nullopt;
    out.sql = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ") + set;
    _appendWhere(out.sql, out.params, where);
    return out;
}

SqlExpr remove(const QString& table, const SqlExpr& where) {
    SqlExpr out;
    out.sql = QStringLiteral("DELETE FROM ") + quoted(table);
    _appendWhere(out.sql, out.params, where);
    return out;
}

SqlExpr select(const QString& table, const SqlExpr& where, const QString& orderBy, std::optional<qint64> limit) {
    SqlExpr out;
    out.sql = QStringLiteral("SELECT * FROM ") + quoted(table);
    _appendWhere(out.sql, out.params, where);
    if (!orderBy.isEmpty()) out.sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit) {
        out.sql += QStringLiteral(" LIMIT ?");
        out.params.append(QVariant(qlonglong(*limit)));
    }
    return out;
}

}  // namespace sqlstatement
