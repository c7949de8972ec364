/*
 * Gives partial "channels" rows their column descriptions, SQL slots and printable form through
 * the shared rowops templates, with the column facts taken from MeshChannel's table shape.
 */
#include "store/tables/channels_companion.h"

#include "store/tables/mesh_channel.h"
#include "store/tables/row_ops.h"

const QList<ColumnShape>& ChannelsCompanion::slotShapes() {
    // Built on the first call and shared afterwards.
    static const QList<ColumnShape> shapes = rowops::slotShapes<ChannelsCompanion>(MeshChannel::tableShape());
    return shapes;
}

QList<SqlSlot> ChannelsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap ChannelsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString ChannelsCompanion::toString() const { return rowops::companionToString(*this); }
