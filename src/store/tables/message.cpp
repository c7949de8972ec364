/*
 * Ties the row type of "messages" to the shared rowops templates and holds the one table shape
 * they and the companion use.
 */
#include "store/tables/message.h"

#include "store/tables/row_ops.h"

const TableShape& Message::tableShape() {
    // Built on the first call; later calls return the same object, so references stay valid.
    static const TableShape shape = TableShape::of(QStringLiteral("messages"), columnCount);
    return shape;
}

Message Message::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<Message>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap Message::toColumns() const { return rowops::toColumns(*this); }

QString Message::toString() const { return rowops::toString(*this); }

size_t qHash(const Message& row, size_t seed) { return rowops::hash(row, seed); }
