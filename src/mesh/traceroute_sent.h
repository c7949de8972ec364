#pragma once

#include "core/radio/delivery_result.h"

#include <QtGlobal>

// A traceroute handed to the radio: the request's packet id (the stored traceroute row carries
// it too) and what the send queue reported for the packet.
struct TracerouteSent {
    quint32 requestId = 0;
    DeliveryResult delivery;

    bool operator==(const TracerouteSent&) const = default;
};
