#pragma once

// How one column is stored: its SQL type, whether it takes NULL, its default and its constraint.
// The kinds are constant expressions, so that the row types can pick their field types from the
// same column lists the schema text is made from (store/schema/table_columns.h).
struct ColumnKind {
    enum class Constraint { none, boolean, autoIncrementKey, unique };

    const char* type = "INTEGER";  // INTEGER, REAL, TEXT or BLOB
    bool nullable = false;
    const char* defaultValue = "";  // the SQL literal, empty for none
    Constraint constraint = Constraint::none;
    bool dateTime = false;  // TEXT holding a date-time in its stored form
};

// The kinds the tables use. "opt" kinds take NULL; date-times are stored as text.
namespace columnkind {

constexpr ColumnKind integer() { return {"INTEGER", false, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind integerOrZero() { return {"INTEGER", false, "0", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind optInteger() { return {"INTEGER", true, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind uniqueOptInteger() { return {"INTEGER", true, "", ColumnKind::Constraint::unique, false}; }
constexpr ColumnKind autoKey() { return {"INTEGER", false, "", ColumnKind::Constraint::autoIncrementKey, false}; }
constexpr ColumnKind boolean(bool defaultValue) {
    return {"INTEGER", false, defaultValue ? "1" : "0", ColumnKind::Constraint::boolean, false};
}
constexpr ColumnKind text() { return {"TEXT", false, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind textOrEmpty() { return {"TEXT", false, "''", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind optText() { return {"TEXT", true, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind dateTime() { return {"TEXT", false, "", ColumnKind::Constraint::none, true}; }
constexpr ColumnKind optDateTime() { return {"TEXT", true, "", ColumnKind::Constraint::none, true}; }
constexpr ColumnKind real() { return {"REAL", false, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind optReal() { return {"REAL", true, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind blob() { return {"BLOB", false, "", ColumnKind::Constraint::none, false}; }
constexpr ColumnKind optBlob() { return {"BLOB", true, "", ColumnKind::Constraint::none, false}; }

}  // namespace columnkind
