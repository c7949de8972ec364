#pragma once

#include <QString>
#include <QtGlobal>

// What the classification of one message needs to know besides the row itself.
struct AlertContext {
    quint32 ownNum = 0;
    // Short name of the own node's row; empty when there is no row.
    QString ownShortName;
    // The message answers an existing message that is outgoing or was sent from the own node.
    bool repliesToOwn = false;
    // The sender's node row is marked ignored.
    bool senderIgnored = false;
    // A channel message whose channel's settings are muted.
    bool channelMuted = false;
    // The user muted alerts from the sender.
    bool senderMuted = false;

    bool operator==(const AlertContext& other) const = default;
};
