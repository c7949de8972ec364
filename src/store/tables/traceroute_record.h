#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantMap>

// One row of the table "traceroutes", read by column name; compared by value.
struct TracerouteRecord {
    qint64 id = 0;
    qint64 requestId = 0;
    qint64 targetNum = 0;
    QDateTime time{};
    QByteArray data{};
    bool answered = false;

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static TracerouteRecord fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("TracerouteRecord"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const TracerouteRecord& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.id);
        f(row.requestId);
        f(row.targetNum);
        f(row.time);
        f(row.data);
        f(row.answered);
    }
};

size_t qHash(const TracerouteRecord& row, size_t seed = 0);
