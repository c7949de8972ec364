/*
 * Builds partial rows of "telemetry_log" and passes them to rowops, which turns them into slots,
 * columns or text.
 */
#include "store/tables/telemetry_log_companion.h"

#include "store/tables/row_ops.h"
#include "store/tables/telemetry_log_data.h"

TelemetryLogCompanion TelemetryLogCompanion::insert(qint64 nodeNum, const QDateTime& time, const QString& kind,
                                                    const QByteArray& data) {
    // Each assignment marks its slot present, even for an empty kind or data; id is not set and
    // stays absent.
    TelemetryLogCompanion c;
    c.nodeNum = nodeNum;
    c.time = time;
    c.kind = kind;
    c.data = data;
    return c;
}

const QList<ColumnShape>& TelemetryLogCompanion::slotShapes() {
    // Built on first use, after the table's shape it is derived from.
    static const QList<ColumnShape> shapes = rowops::slotShapes<TelemetryLogCompanion>(TelemetryLogData::tableShape());
    return shapes;
}

QList<SqlSlot> TelemetryLogCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap TelemetryLogCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString TelemetryLogCompanion::toString() const { return rowops::companionToString(*this); }
