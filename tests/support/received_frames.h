#pragma once

#include "core/proto/messages.h"

#include <QString>

// Frames as the radio hands them over, for tests that feed the frame pipeline themselves.
namespace received {

// The radio's own node number, as it tells it first.
inline durazodaze::FromRadio myInfo(quint32 ownNum) {
    durazodaze::FromRadio frame;
    frame.mutable_my_info()->set_my_node_num(ownNum);
    return frame;
}

// A text to everyone on the primary channel from `from`, received at 1765000000 + `id` seconds.
inline durazodaze::FromRadio broadcastText(quint32 id, quint32 from, const QString& body) {
    durazodaze::FromRadio frame;
    auto* packet = frame.mutable_packet();
    packet->set_id(id);
    packet->set_from(from);
    packet->set_to(0xFFFFFFFF);
    packet->set_rx_time(1765000000 + id);
    packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    packet->mutable_decoded()->set_payload(body.toUtf8().toStdString());
    return frame;
}

}  // namespace received
