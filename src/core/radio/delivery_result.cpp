/*
 * Words a delivery outcome for people to read. The bare status name is the base on which both the
 * prefixed form and the result's own text are built.
 */
#include "core/radio/delivery_result.h"

QString deliveryStatusName(DeliveryStatus status) {
    switch (status) {
        case DeliveryStatus::acked:
            return QStringLiteral("acked");
        case DeliveryStatus::failed:
            return QStringLiteral("failed");
        case DeliveryStatus::rejected:
            return QStringLiteral("rejected");
        case DeliveryStatus::timeout:
            return QStringLiteral("timeout");
        case DeliveryStatus::disconnected:
            return QStringLiteral("disconnected");
    }
    // Reached only by a value outside the enumeration; deliveryStatusText then gives just
    // "DeliveryStatus.".
    return {};
}

QString deliveryStatusText(DeliveryStatus status) {
    return QStringLiteral("DeliveryStatus.") + deliveryStatusName(status);
}

QString DeliveryResult::toString() const {
    const QString name = deliveryStatusName(_status);
    // The presence of an error alone decides on the brackets, whatever the status is.
    if (!_error) return name;
    // An error number the schema does not list has no name; show the number instead.
    QString error = QString::fromStdString(durazodaze::Routing_Error_Name(*_error));
    if (error.isEmpty()) error = QString::number(int(*_error));
    return name + QLatin1Char('(') + error + QLatin1Char(')');
}
