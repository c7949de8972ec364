#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QDateTime>
#include <QVariantMap>

// One row of the table "neighbors", read by column name; compared by value.
struct NeighborRecord {
    qint64 nodeNum = 0;
    qint64 neighborNum = 0;
    double snr = 0.0;
    QDateTime time{};

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static NeighborRecord fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("NeighborRecord"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const NeighborRecord& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.nodeNum);
        f(row.neighborNum);
        f(row.snr);
        f(row.time);
    }
};

size_t qHash(const NeighborRecord& row, size_t seed = 0);
