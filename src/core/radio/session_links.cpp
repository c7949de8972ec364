/*
 * Wraps a session in callables that hold it through a QPointer, which turns null when the session
 * is destroyed, so each call tests it before use.
 */
#include "core/radio/session_links.h"

#include "core/async/future_outcome.h"
#include "core/radio/radio_session.h"

#include <QPointer>

namespace sessionlinks {

std::function<QFuture<DeliveryResult>(const durazodaze::MeshPacket&)> send(RadioSession& session) {
    return [radio = QPointer<RadioSession>(&session)](const durazodaze::MeshPacket& packet) {
        if (!radio) return readyFuture(DeliveryResult(DeliveryStatus::disconnected));
        // The session gets its own copy, so a change such as a filled-in id stays out of the
        // caller's const packet.
        durazodaze::MeshPacket copy = packet;
        return radio->sendPacket(copy);
    };
}

std::function<std::optional<quint32>()> ownNum(RadioSession& session) {
    return [radio = QPointer<RadioSession>(&session)]() -> std::optional<quint32> {
        if (!radio || radio->state() != RadioState::ready) return std::nullopt;
        return radio->myNodeNum();
    };
}

std::function<quint32()> nextId(RadioSession& session) {
    return [radio = QPointer<RadioSession>(&session)]() -> quint32 { return radio ? radio->queue().nextId() : 1; };
}

}  // namespace sessionlinks
