/*
 * Takes the companion's column list from MeshChannel, so both follow one table description, and
 * leaves the conversions to the shared rowops helpers.
 */
#include "data/store/channels_companion.h"

#include "data/store/mesh_channel.h"
#include "data/store/row_ops.h"

const QList<ColumnSpec>& ChannelsCompanion::slotSpecs() {
    return MeshChannel::tableSpec().columns;
}

QList<SqlSlot> ChannelsCompanion::toSlots() const {
    return rowops::slotsOf(*this);
}

QVariantMap ChannelsCompanion::toColumns() const {
    return rowops::companionColumns(*this);
}

QString ChannelsCompanion::toString() const {
    return rowops::companionToString(*this);
}
