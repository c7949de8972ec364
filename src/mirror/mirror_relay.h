#pragma once

#include "mirror/mirror_json.h"

#include <QString>

#include <optional>

// One node that relayed a mirrored message. The entry's "snr", "rssi" and "hops" are not kept.
struct MirrorRelay {
    std::optional<QString> nodeId;

    // From a JSON object; a "node_id" that is neither text nor null throws MirrorFormatError.
    static MirrorRelay fromJson(const MirrorJson& object);

    bool operator==(const MirrorRelay&) const = default;
};
