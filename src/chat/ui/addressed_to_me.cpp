/*
 * Tests the body for the user's short name first, then whether the answered message is the user's
 * own.
 */
#include "chat/ui/addressed_to_me.h"

#include "notify/message_alerts.h"

bool addressedToMe(const Message& message, const Message* answered, std::optional<quint32> ownNum,
                   const QString& ownShortName) {
    if (MessageAlerts::mentions(message.body, ownShortName)) return true;
    if (!message.replyId || !answered) return false;
    // An outgoing message counts even while ownNum is unknown.
    return answered->isOutgoing || (ownNum && answered->fromNum == qint64(*ownNum));
}
