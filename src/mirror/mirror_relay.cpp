#include "mirror/mirror_relay.h"

#include "mirror/mirror_limits.h"
#include "mirror/mirror_reading.h"

MirrorRelay MirrorRelay::fromJson(const MirrorJson& object) {
    std::optional<QString> nodeId = mirrorreading::text(object, QStringLiteral("node_id"));
    // Kept to the length of a node id (and one more), however long the text.
    if (nodeId) nodeId = nodeId->left(mirrorlimits::nodeIdChars);
    return MirrorRelay{nodeId};
}
