/*
 * Chooses the one position to show for a node out of its radio position, mirror position and two
 * last good points, then words the note beneath it. The choice is a chain of early returns, so the
 * order of the tests is the order of preference. No state is kept: the result follows from the
 * arguments, and a good point can expire between two calls for an unchanged node.
 */
#include "nodes/displayed_position.h"

#include "nodes/node_facts.h"

#include <chrono>

namespace {

// How old a last good point may be to replace a position inside a zone.
constexpr std::chrono::hours _goodPointAge{120};

// Both coordinates present and not both exactly 0 (0, 0 means no position; a coordinate that
// is not a number counts as non-zero).
bool _present(const std::optional<double>& lat, const std::optional<double>& lon) {
    return lat && lon && !(*lat == 0.0 && *lon == 0.0);
}

bool _usable(const std::optional<double>& lat, const std::optional<double>& lon, const std::optional<QDateTime>& at,
             const JammerZones& zones, Instant now) {
    // The presence tests come first because the rest dereferences all three optionals. A point
    // exactly 120 hours old still passes.
    return _present(lat, lon) && at && now - instantOf(*at) <= _goodPointAge && !zones.isBad(*lat, *lon);
}

}  // namespace

std::optional<DisplayedPosition> nodePosition(const Node& node, bool correction, const JammerZones& zones,
                                              Instant now) {
    std::optional<DisplayedPosition> mirrorCandidate;
    if (_present(node.mirrorLat, node.mirrorLon))
        mirrorCandidate =
            DisplayedPosition{std::nullopt, node.mirrorCorrected, *node.mirrorLat, *node.mirrorLon, true, false};

    // With zones configured this shortcut is off, so a radio position outside them wins over a
    // corrected mirror one.
    if (zones.isEmpty() && correction && node.mirrorCorrected && mirrorCandidate) return mirrorCandidate;

    std::optional<DisplayedPosition> base;
    if (_present(node.latitude, node.longitude))
        base = DisplayedPosition{std::nullopt, false, *node.latitude, *node.longitude, false, false};
    else
        base = mirrorCandidate;

    if (!base) return std::nullopt;
    // A corrected base is returned even inside a zone. It can only be the mirror's, used when the
    // radio gave no position.
    if (base->corrected || !zones.isBad(base->lat, base->lon)) return base;

    if (correction) {
        if (_usable(node.radioGoodLat, node.radioGoodLon, node.radioGoodAt, zones, now))
            return DisplayedPosition{node.radioGoodAt, false, *node.radioGoodLat, *node.radioGoodLon, false, false};
        // Here the base is a radio position inside a zone, since a corrected mirror base has
        // already returned.
        if (node.mirrorCorrected && mirrorCandidate) return mirrorCandidate;
        if (_usable(node.mirrorGoodLat, node.mirrorGoodLon, node.mirrorGoodAt, zones, now))
            return DisplayedPosition{node.mirrorGoodAt, false, *node.mirrorGoodLat, *node.mirrorGoodLon, true, false};
    }

    DisplayedPosition spoofed = *base;
    spoofed.spoofed = true;
    return spoofed;
}

std::optional<DisplayedPosition> nodePositionBy(const Node& node, const PositionRules& rules, Instant now) {
    return nodePosition(node, rules.correction, rules.zones, now);
}

std::optional<QString> positionNote(const DisplayedPosition& position, Instant now) {
    if (position.spoofed) return QStringLiteral("вероятно, подменённая точка (зона глушилки)");
    if (position.at) return QStringLiteral("последняя точка вне зоны глушилки, ") + lastHeardText(*position.at, now);
    if (position.corrected) return QStringLiteral("скорректировано по соседям");
    return std::nullopt;
}
