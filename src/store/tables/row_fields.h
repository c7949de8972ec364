#pragma once

#include "store/schema/column_kind.h"
#include "store/schema/table_columns.h"
#include "store/tables/ack_state.h"
#include "store/tables/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>

// Row types and partial rows made from the column lists of table_columns.h:
//   struct Node { TARVOLT_ROW_FIELDS(TARVOLT_NODES_COLUMNS) ... };
//   struct NodesCompanion { TARVOLT_PARTIAL_ROW_SLOTS(TARVOLT_NODES_COLUMNS) ... };
// give each column its member (in the row type `FieldType`, or std::optional of it when the
// column takes NULL; in the partial row Value<FieldType>) and the walk over the members in
// column order that every mapping between rows and statement values goes through.
namespace rowfield {

// The member type of a column in the row type.
template <class T, bool nullable>
using Stored = std::conditional_t<nullable, std::optional<T>, T>;

// Whether values of T are stored in a column of `kind` (checked when a row type is compiled).
template <class T>
constexpr bool fits(const ColumnKind& kind) {
    const std::string_view type = kind.type;
    const bool boolean = kind.constraint == ColumnKind::Constraint::boolean;
    if constexpr (std::is_same_v<T, bool>)
        return type == "INTEGER" && boolean;
    else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, AckState>)
        return type == "INTEGER" && !boolean;
    else if constexpr (std::is_same_v<T, double>)
        return type == "REAL";
    else if constexpr (std::is_same_v<T, QString>)
        return type == "TEXT" && !kind.dateTime;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return type == "TEXT" && kind.dateTime;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return type == "BLOB";
    else
        return false;
}

}  // namespace rowfield

#define TARVOLT_ROW_MEMBER(field, sqlName, FieldType, kind) \
    rowfield::Stored<FieldType, columnkind::kind.nullable> field{};
#define TARVOLT_ROW_VISIT(field, sqlName, FieldType, kind) f(row.field);
#define TARVOLT_COLUMN_FITS(field, sqlName, FieldType, kind)   \
    static_assert(rowfield::fits<FieldType>(columnkind::kind), \
                  "the field type of " sqlName " does not match how the column is stored");
#define TARVOLT_COUNT_COLUMN(field, sqlName, FieldType, kind) +1
#define TARVOLT_SLOT_MEMBER(field, sqlName, FieldType, kind) Value<FieldType> field{};
#define TARVOLT_SLOT_VISIT(field, sqlName, FieldType, kind) f(c.field);

// The members of a row type, its column count and forEachField(row, f): f(field) per column.
#define TARVOLT_ROW_FIELDS(COLUMNS)                                     \
    COLUMNS(TARVOLT_ROW_MEMBER)                                         \
    COLUMNS(TARVOLT_COLUMN_FITS)                                        \
    static constexpr int columnCount = 0 COLUMNS(TARVOLT_COUNT_COLUMN); \
    template <class Self, class F>                                      \
    static void forEachField(Self& row, F&& f) {                        \
        COLUMNS(TARVOLT_ROW_VISIT)                                      \
    }

// The slots of a partial row, one per column, and forEachSlot(c, f): f(Value<T>&) per slot.
#define TARVOLT_PARTIAL_ROW_SLOTS(COLUMNS)    \
    COLUMNS(TARVOLT_SLOT_MEMBER)              \
    static constexpr bool hasRowid = false;   \
    template <class Self, class F>            \
    static void forEachSlot(Self& c, F&& f) { \
        COLUMNS(TARVOLT_SLOT_VISIT)           \
    }

// The same for a table whose rows have SQLite's own row number beside their key: one slot more,
// "rowid", after the columns (never set by the program).
#define TARVOLT_PARTIAL_ROW_SLOTS_AND_ROWID(COLUMNS) \
    COLUMNS(TARVOLT_SLOT_MEMBER)                     \
    Value<qint64> rowid{};                           \
    static constexpr bool hasRowid = true;           \
    template <class Self, class F>                   \
    static void forEachSlot(Self& c, F&& f) {        \
        COLUMNS(TARVOLT_SLOT_VISIT)                  \
        f(c.rowid);                                  \
    }
