#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/table_shape.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of the table "my_node", read by column name; compared by value.
struct MyNodeRecord {
    qint64 id = 0;
    qint64 myNodeNum = 0;
    qint64 rebootCount = 0;
    QString firmwareVersion{};
    std::optional<QByteArray> metadata{};

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static MyNodeRecord fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("MyNodeRecord"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const MyNodeRecord& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.id);
        f(row.myNodeNum);
        f(row.rebootCount);
        f(row.firmwareVersion);
        f(row.metadata);
    }
};

size_t qHash(const MyNodeRecord& row, size_t seed = 0);
