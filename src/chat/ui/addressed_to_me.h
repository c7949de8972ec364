// Whether a message of a conversation is addressed to the user, so that its bubble takes the
// mention colour.
#pragma once

#include "store/tables/message.h"

#include <QString>

#include <optional>

// True when the body names the own short name as a whole word; otherwise when the message
// answers a loaded message (`answered`) that is outgoing or was sent from the own node (known
// only while a radio is linked). An empty short name names nobody.
bool addressedToMe(const Message& message, const Message* answered, std::optional<quint32> ownNum,
                   const QString& ownShortName);
