#pragma once

#include "notify/message_alert.h"
#include "notify/trace_alert.h"

#include <QString>
#include <QtGlobal>

// What the desktop shows for an alert: an id, a title line, a body line and the payload that a
// click hands back (a chat key, or "trace:" + traceroute id).
struct AlertNotification {
    qint64 id = 0;
    QString title;
    QString body;
    QString payload;

    // Traceroute notifications are numbered from 2^30 on, apart from message notifications.
    static constexpr qint64 traceIdOffset = qint64(1) << 30;

    static AlertNotification of(const MessageAlert& alert);
    static AlertNotification of(const TraceAlert& alert);

    bool operator==(const AlertNotification& other) const = default;
};
