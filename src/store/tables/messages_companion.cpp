/*
 * Builds partial rows of "messages" and hands their slots to the shared rowops templates, with the
 * column shapes taken from the full row type.
 */
#include "store/tables/messages_companion.h"

#include "store/tables/message.h"
#include "store/tables/row_ops.h"

MessagesCompanion MessagesCompanion::insert(qint64 packetId, qint64 fromNum, qint64 toNum, const QString& body,
                                            const QDateTime& rxTime) {
    // Starts with every slot absent, so a column not assigned below, such as one added later,
    // falls to its default in the database.
    MessagesCompanion c;
    c.packetId = packetId;
    c.fromNum = fromNum;
    c.toNum = toNum;
    c.body = body;
    c.rxTime = rxTime;
    return c;
}

const QList<ColumnShape>& MessagesCompanion::slotShapes() {
    // Derived once from the table shape of Message, so both types describe the same columns.
    static const QList<ColumnShape> shapes = rowops::slotShapes<MessagesCompanion>(Message::tableShape());
    return shapes;
}

QList<SqlSlot> MessagesCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap MessagesCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString MessagesCompanion::toString() const { return rowops::companionToString(*this); }
