#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

#include "core/proto/messages.h"

// The outcome of one packet handed to the radio.
enum class DeliveryStatus {
    acked,
    failed,
    rejected,
    timeout,
    disconnected,
};

// "acked", "failed", ...
QString deliveryStatusName(DeliveryStatus status);
// "DeliveryStatus.acked", ...
QString deliveryStatusText(DeliveryStatus status);

// The outcome of one sent packet, with what the radio and the mesh said about it.
//
// - `sent`: only for `disconnected`: the radio had confirmed taking the packet (its queue
//   report said so) and the packet was waiting for its acknowledgement when the link went
//   down. Callers that write configuration count that as success, since the radio may have
//   rebooted to apply it; so a packet the radio was only assumed to have taken (no queue
//   report came) never gets it.
// - `error`: the routing error of a `failed` result.
// - `ackProof`: the acknowledgement-proof status of the routing answer, for `acked` and
//   `failed` results that came from one.
// - `acceptanceObserved`: the radio's queue report accepted the packet (res 0). False when
//   the packet never got that far, was refused, or was only taken to be accepted because no
//   report came in time.
class DeliveryResult {
public:
    DeliveryResult() = default;
    DeliveryResult(DeliveryStatus status, bool sent = false,
                   std::optional<durazodaze::Routing_Error> error = std::nullopt,
                   std::optional<durazodaze::MeshPacket_AckProofStatus> ackProof = std::nullopt,
                   bool acceptanceObserved = false)
        : _status(status), _sent(sent), _error(error), _ackProof(ackProof), _acceptanceObserved(acceptanceObserved) {}

    DeliveryStatus status() const { return _status; }
    bool sent() const { return _sent; }
    const std::optional<durazodaze::Routing_Error>& error() const { return _error; }
    const std::optional<durazodaze::MeshPacket_AckProofStatus>& ackProof() const { return _ackProof; }
    bool acceptanceObserved() const { return _acceptanceObserved; }

    // The status name, with the routing error's name in brackets when there is one:
    // "acked", "failed(MAX_RETRANSMIT)".
    QString toString() const;

    bool operator==(const DeliveryResult&) const = default;

private:
    DeliveryStatus _status = DeliveryStatus::disconnected;
    bool _sent = false;
    std::optional<durazodaze::Routing_Error> _error;
    std::optional<durazodaze::MeshPacket_AckProofStatus> _ackProof;
    bool _acceptanceObserved = false;
};

Q_DECLARE_METATYPE(DeliveryResult)
