#include "store/tables/recent_connection.h"

#include "store/tables/row_ops.h"

const TableSpec& RecentConnection::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("recent_connections"),
        {
            {QStringLiteral("kind"), QStringLiteral("kind"), true, true},
            {QStringLiteral("address"), QStringLiteral("address"), true, true},
            {QStringLiteral("name"), QStringLiteral("name"), true, false},
            {QStringLiteral("node_num"), QStringLiteral("nodeNum"), false, false},
            {QStringLiteral("last_used"), QStringLiteral("lastUsed"), true, true},
        },
        {QStringLiteral("kind"), QStringLiteral("address")},
        {},
    };
    return spec;
}

RecentConnection RecentConnection::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<RecentConnection>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap RecentConnection::toColumns() const { return rowops::toColumns(*this); }

QString RecentConnection::toString() const { return rowops::toString(*this); }

size_t qHash(const RecentConnection& row, size_t seed) { return rowops::hash(row, seed); }
