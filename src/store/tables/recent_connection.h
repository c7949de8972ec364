#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of the table "recent_connections", read by column name; compared by value.
struct RecentConnection {
    QString kind{};
    QString address{};
    QString name{};
    std::optional<qint64> nodeNum{};
    QDateTime lastUsed{};

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static RecentConnection fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("RecentConnection"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const RecentConnection& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.kind);
        f(row.address);
        f(row.name);
        f(row.nodeNum);
        f(row.lastUsed);
    }
};

size_t qHash(const RecentConnection& row, size_t seed = 0);
