#include "store/tables/mesh_channel.h"

#include "store/tables/row_ops.h"

const TableSpec& MeshChannel::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("channels"),
        {
            {QStringLiteral("index"), QStringLiteral("index"), true, false},
            {QStringLiteral("name"), QStringLiteral("name"), true, false},
            {QStringLiteral("role"), QStringLiteral("role"), true, false},
            {QStringLiteral("psk"), QStringLiteral("psk"), false, false},
            {QStringLiteral("settings"), QStringLiteral("settings"), false, false},
        },
        {QStringLiteral("index")},
        {},
    };
    return spec;
}

MeshChannel MeshChannel::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<MeshChannel>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap MeshChannel::toColumns() const { return rowops::toColumns(*this); }

QString MeshChannel::toString() const { return rowops::toString(*this); }

size_t qHash(const MeshChannel& row, size_t seed) { return rowops::hash(row, seed); }
