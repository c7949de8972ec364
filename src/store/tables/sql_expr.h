#pragma once

#include <QString>
#include <QVariantList>

// A piece of SQL written by the program (a condition, an expression) with "?" placeholders and
// the values bound to them in order. Values never become part of the SQL text.
struct SqlExpr {
    QString sql;
    QVariantList params;

    SqlExpr() = default;
    SqlExpr(QString text, QVariantList values = {}) : sql(std::move(text)), params(std::move(values)) {}

    bool isEmpty() const { return sql.isEmpty(); }
    bool operator==(const SqlExpr& other) const = default;
};
