#pragma once

#include "notify/alert_kind.h"

#include <QString>
#include <QtGlobal>

// A notification decided for one stored message.
struct MessageAlert {
    QString body;
    // The chat it opens: "dm:" + node number, or the channel key.
    QString chat;
    // The messages row id.
    qint64 id = 0;
    AlertKind kind = AlertKind::direct;
    QString title;

    bool operator==(const MessageAlert& other) const = default;
};
