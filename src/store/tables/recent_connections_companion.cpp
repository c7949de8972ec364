/*
 * Builds partial rows and turns them into slots, column maps or text, pairing each slot with its
 * shape by position.
 */
#include "store/tables/recent_connections_companion.h"

#include "store/tables/recent_connection.h"
#include "store/tables/row_ops.h"

// Leaves name, nodeNum and rowid absent, so a plain insert does not supply them.
RecentConnectionsCompanion RecentConnectionsCompanion::insert(const QString& kind, const QString& address,
                                                              const QDateTime& lastUsed) {
    RecentConnectionsCompanion c;
    c.kind = kind;
    c.address = address;
    c.lastUsed = lastUsed;
    return c;
}

const QList<ColumnShape>& RecentConnectionsCompanion::slotShapes() {
    static const QList<ColumnShape> shapes =
        rowops::slotShapes<RecentConnectionsCompanion>(RecentConnection::tableShape());
    return shapes;
}

QList<SqlSlot> RecentConnectionsCompanion::toSlots() const { return rowops::slotsOf(*this); }

// A NULL slot appears as a null QVariant, while absent and expression slots are left out.
QVariantMap RecentConnectionsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString RecentConnectionsCompanion::toString() const { return rowops::companionToString(*this); }
