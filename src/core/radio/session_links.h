#pragma once

#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"

#include <QFuture>

#include <functional>
#include <optional>

class RadioSession;

// What a sender of packets needs of the radio session, as functions that stay safe to call after
// the session is gone.
namespace sessionlinks {

// Hands a packet to the link; a session that is gone answers "disconnected".
std::function<QFuture<DeliveryResult>(const durazodaze::MeshPacket&)> send(RadioSession& session);
// The own node number while the radio is ready, nothing otherwise.
std::function<std::optional<quint32>()> ownNum(RadioSession& session);
// A fresh packet id (1 once the session is gone).
std::function<quint32()> nextId(RadioSession& session);

}  // namespace sessionlinks
