/*
 * Builds INSERT, UPDATE, DELETE and SELECT texts from column shapes and cells matched by position,
 * together with the values for their placeholders. For inserts the text and the values come from
 * separate passes, which must visit the cells in the same order and skip the same kinds. An insert
 * binds its own cells first and those of the conflict update after them; an UPDATE binds the SET
 * values before the WHERE values. The builders do not run the integrity check, so a caller that
 * wants it calls validateIntegrity first.
 */
#include "store/tables/sql_statement.h"

#include "store/sql/sql_quote.h"
#include "store/tables/invalid_data_error.h"

namespace sqlstatement {

QString quoted(const QString& identifier) { return sqlquote::identifier(identifier); }

QStringList integrityProblems(const QList<ColumnShape>& columns, const QList<SqlSlot>& cells, bool forInsert) {
    QStringList problems;
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        const ColumnShape& col = columns.at(i);
        const SqlSlot& s = cells.at(i);
        // Absence matters only on insert: an update leaves the column out of SET, so the stored
        // value stays. A cell adds at most one problem, being either absent or NULL.
        if (forInsert && col.requiredOnInsert && !s.isPresent())
            problems.append(col.fieldName + QStringLiteral(": обязательное значение не задано"));
        else if (col.notNull && s.kind == SqlSlot::Kind::null)
            problems.append(col.fieldName + QStringLiteral(": столбец не принимает NULL"));
    }
    return problems;
}

void validateIntegrity(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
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
            // Appending a list to a QVariantList adds its elements one by one, so an expression
            // with two placeholders adds two values.
            params.append(s.expr.params);
            return s.expr.sql;
        // Callers skip absent cells before asking for their SQL, so the empty text below never
        // reaches a statement.
        case SqlSlot::Kind::absent:
            break;
    }
    return {};
}

// Builds the SET list and collects its values in one pass, which keeps placeholders and parameters
// in step. For columns a, b, c with the cells value 5, absent and NULL it gives "a" = ?, "c" =
// NULL and the single parameter 5.
QString _assignments(const QList<ColumnShape>& columns, const QList<SqlSlot>& cells, QVariantList& params) {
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

// Collects the values for the placeholders that _valueSql writes for the same cells. NULL is a
// literal in the text and an absent cell is left out of it, so neither may add a parameter here.
void _appendParams(const QList<SqlSlot>& cells, QVariantList& params) {
    for (const SqlSlot& s : cells) {
        if (s.kind == SqlSlot::Kind::value)
            params.append(s.value);
        else if (s.kind == SqlSlot::Kind::expression)
            params.append(s.expr.params);
    }
}

// Whether the conflict rule assigns the insert's own cells again.
bool _updatesWithInsertCells(const OnConflict& conflict) {
    // Looks at the length of the update list, not at its slots: a list holding only absent slots
    // is an explicit update that assigns nothing.
    return !conflict.target.isEmpty() && !conflict.doNothing && conflict.update.isEmpty();
}

// "col" = excluded."col" for each present value or NULL, the expression for an expression.
QString _assignmentsFromExcluded(const QList<ColumnShape>& columns, const QList<SqlSlot>& cells) {
    // Only the text is wanted here; insert() binds the expression values itself.
    QVariantList ignored;
    QStringList parts;
    for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i) {
        const SqlSlot& s = cells.at(i);
        if (!s.isPresent()) continue;
        const QString name = quoted(columns.at(i).sqlName);
        parts.append(
            name + QStringLiteral(" = ") +
            (s.kind == SqlSlot::Kind::expression ? _valueSql(s, ignored) : QStringLiteral("excluded.") + name));
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QString insertText(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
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
    // Without a target no conflict clause is written, whatever doNothing and update say.
    if (conflict.target.isEmpty()) return sql;

    QStringList target;
    for (const QString& key : conflict.target) target.append(quoted(key));
    sql += QStringLiteral(" ON CONFLICT (") + target.join(QStringLiteral(", ")) + QLatin1Char(')');
    QString set;
    if (_updatesWithInsertCells(conflict))
        set = _assignmentsFromExcluded(columns, cells);
    else if (!conflict.doNothing)
        set = _assignments(columns, conflict.update, ignored);
    // DO UPDATE SET needs at least one assignment, so an explicit update with only absent slots
    // ends up here as well as doNothing.
    if (set.isEmpty())
        sql += QStringLiteral(" DO NOTHING");
    else
        sql += QStringLiteral(" DO UPDATE SET ") + set;
    return sql;
}

// Adds one digit per update slot for its kind, and the SQL of an expression, since that is part of
// the text. The slots value, absent and the expression n + 1 add 103{n + 1} after the bar. Bound
// values are left out because the text does not depend on them.
void appendConflictKey(const OnConflict& conflict, QByteArray& key) {
    key.append(conflict.doNothing ? '!' : '.');
    for (const QString& t : conflict.target) {
        // The names' own bytes: no conversion on the way.
        key.append(reinterpret_cast<const char*>(t.utf16()), t.size() * qsizetype(sizeof(char16_t)));
        key.append(',');
    }
    key.append('|');
    for (const SqlSlot& s : conflict.update) {
        key.append(char('0' + int(s.kind)));
        if (s.kind == SqlSlot::Kind::expression) key.append('{').append(s.expr.sql.toUtf8()).append('}');
    }
}

void appendUpdateParams(const OnConflict& conflict, QVariantList& params) {
    // Mirrors insertText: without a target or with doNothing the text has no update part, so
    // nothing may be bound for it.
    if (!conflict.target.isEmpty() && !conflict.doNothing) _appendParams(conflict.update, params);
}

SqlExpr insert(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
               const OnConflict& conflict) {
    SqlExpr out;
    out.sql = insertText(table, columns, cells, conflict);
    _appendParams(cells, out.params);
    // Repeats only the expression values, as _assignmentsFromExcluded repeats only their
    // placeholders. A value 5 and an expression ? + 1 bound to 2 give the parameters 5, 2, 2.
    if (_updatesWithInsertCells(conflict)) {
        for (const SqlSlot& s : cells) {
            if (s.kind == SqlSlot::Kind::expression) out.params.append(s.expr.params);
        }
    } else {
        appendUpdateParams(conflict, out.params);
    }
    return out;
}

std::optional<SqlExpr> update(const QString& table, const QList<ColumnShape>& columns, const QList<SqlSlot>& cells,
                              const SqlExpr& where) {
    SqlExpr out;
    const QString set = _assignments(columns, cells, out.params);
    // Leaves before the condition is added, so the caller gets no statement to run instead of an
    // UPDATE with an empty SET.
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
    // The order is plain text with no parameters of its own, so it must not contain placeholders.
    if (!orderBy.isEmpty()) out.sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit) {
        // LIMIT is the last placeholder in the text, so its value goes in after those of the
        // condition.
        out.sql += QStringLiteral(" LIMIT ?");
        out.params.append(QVariant(qlonglong(*limit)));
    }
    return out;
}

}  // namespace sqlstatement
