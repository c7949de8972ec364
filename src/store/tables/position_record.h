#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QDateTime>
#include <QVariantMap>

#include <optional>

// One row of the table "positions", read by column name; compared by value.
struct PositionRecord {
    qint64 id = 0;
    qint64 nodeNum = 0;
    QDateTime time{};
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<qint64> altitude{};

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static PositionRecord fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("PositionRecord"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const PositionRecord& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.id);
        f(row.nodeNum);
        f(row.time);
        f(row.latitude);
        f(row.longitude);
        f(row.altitude);
    }
};

size_t qHash(const PositionRecord& row, size_t seed = 0);
