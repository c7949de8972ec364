#include "store/tables/my_node_record.h"

#include "store/tables/row_ops.h"

const TableSpec& MyNodeRecord::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("my_node"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), true, false},
            {QStringLiteral("my_node_num"), QStringLiteral("myNodeNum"), true, true},
            {QStringLiteral("reboot_count"), QStringLiteral("rebootCount"), true, false},
            {QStringLiteral("firmware_version"), QStringLiteral("firmwareVersion"), true, false},
            {QStringLiteral("metadata"), QStringLiteral("metadata"), false, false},
        },
        {QStringLiteral("id")},
        {},
    };
    return spec;
}

MyNodeRecord MyNodeRecord::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<MyNodeRecord>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap MyNodeRecord::toColumns() const { return rowops::toColumns(*this); }

QString MyNodeRecord::toString() const { return rowops::toString(*this); }

size_t qHash(const MyNodeRecord& row, size_t seed) { return rowops::hash(row, seed); }
