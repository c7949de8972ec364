#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of the table "channels", read by column name; compared by value.
struct MeshChannel {
    qint64 index = 0;
    QString name{};
    qint64 role = 0;
    std::optional<QByteArray> psk{};
    std::optional<QByteArray> settings{};

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static MeshChannel fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("MeshChannel"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const MeshChannel& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.index);
        f(row.name);
        f(row.role);
        f(row.psk);
        f(row.settings);
    }
};

size_t qHash(const MeshChannel& row, size_t seed = 0);
