/*
 * Builds partial "config_blobs" rows and converts them for the write path. ConfigBlobsTable passes
 * these rows to the database after taking the private key out of the security section.
 */
#include "store/tables/config_blobs_companion.h"

#include "store/tables/config_blob.h"
#include "store/tables/row_ops.h"

// Sets the three columns an insert needs and leaves rowid absent for SQLite to assign.
ConfigBlobsCompanion ConfigBlobsCompanion::insert(const QString& key, const QByteArray& data,
                                                  const QDateTime& updated) {
    ConfigBlobsCompanion c;
    c.key = key;
    c.data = data;
    c.updated = updated;
    return c;
}

const QList<ColumnShape>& ConfigBlobsCompanion::slotShapes() {
    static const QList<ColumnShape> shapes = rowops::slotShapes<ConfigBlobsCompanion>(ConfigBlob::tableShape());
    return shapes;
}

QList<SqlSlot> ConfigBlobsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap ConfigBlobsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString ConfigBlobsCompanion::toString() const { return rowops::companionToString(*this); }
