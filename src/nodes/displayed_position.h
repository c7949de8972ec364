#pragma once

#include "nodes/instant.h"
#include "nodes/jammer_zones.h"
#include "store/tables/node.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How positions are chosen: whether the mirror's corrections and the last good points may replace
// a position (setting "map.correction"), and the areas of unreliable satellite positions.
struct PositionRules {
    bool correction = false;
    JammerZones zones;

    bool operator==(const PositionRules&) const = default;
};

// The one position shown for a node; immutable.
struct DisplayedPosition {
    std::optional<QDateTime> at;  // set only when a last good point is shown: its time
    bool corrected = false;       // the mirror's position corrected from the node's neighbours
    double lat = 0.0;
    double lon = 0.0;
    bool mirror = false;   // the coordinates come from the mirror (position or good point)
    bool spoofed = false;  // inside a jamming zone, and no better point was available

    bool operator==(const DisplayedPosition&) const = default;
};

// The position to show for a node, or none when it has none. A radio position wins over an
// uncorrected mirror position. With correction on and no zones, a corrected mirror position wins
// over the radio position. A position inside the zones is replaced, with correction on, by a
// usable last good radio point, else the corrected mirror position, else a usable last good mirror
// point (usable: outside the zones and at most 120 hours old); otherwise it is shown marked
// spoofed.
std::optional<DisplayedPosition> nodePosition(const Node& node, bool correction, const JammerZones& zones, Instant now);
std::optional<DisplayedPosition> nodePositionBy(const Node& node, const PositionRules& rules, Instant now);

// A short note under a shown position: why it may be wrong or where it comes from; none for a
// plain position.
std::optional<QString> positionNote(const DisplayedPosition& position, Instant now);
