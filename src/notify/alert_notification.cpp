/*
 * Turns both alert types into the one shape the desktop shows.
 */
#include "notify/alert_notification.h"

#include "notify/trace_payload.h"

AlertNotification AlertNotification::of(const MessageAlert& alert) {
    return {alert.id, alert.title, alert.body, alert.chat};
}

AlertNotification AlertNotification::of(const TraceAlert& alert) {
    // Traceroute 5 gets id 1073741829.
    return {alert.id + traceIdOffset, alert.title, alert.body, tracePayload(alert.id)};
}
