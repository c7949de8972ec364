#pragma once

#include "store/tables/sql_expr.h"

#include <QString>
#include <QVariant>

// One slot of a partial row in the form the write path uses: what to write to one column.
struct SqlSlot {
    enum class Kind { absent, value, null, expression };

    Kind kind = Kind::absent;
    QVariant value;  // the bound value when kind is value
    SqlExpr expr;    // the expression when kind is expression

    bool isPresent() const { return kind != Kind::absent; }
};
