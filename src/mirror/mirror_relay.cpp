#include "mirror/mirror_relay.h"

#include "mirror/mirror_reading.h"

MirrorRelay MirrorRelay::fromJson(const MirrorJson& object) {
    return MirrorRelay{mirrorreading::text(object, QStringLiteral("node_id"))};
}
