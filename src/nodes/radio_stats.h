#pragma once

#include "nodes/instant.h"
#include "store/tables/mesh_channel.h"
#include "store/tables/node.h"

#include <QList>

#include <optional>

// The figures of the connection screen's status card, from the node list, the channels and the
// own node's row; immutable.
struct RadioStats {
    int radioNodes = 0;                        // nodes in the radio's node database, the own node not counted
    int recentNodes = 0;                       // of those, the ones heard at most 2 hours ago
    int activeChannels = 0;                    // channels that are not disabled
    std::optional<qint64> battery;             // the own node's battery level
    std::optional<double> channelUtilization;  // the own node's channel utilisation
    std::optional<double> airUtilTx;           // the own node's transmit air time

    static RadioStats of(const QList<Node>& nodes, const QList<MeshChannel>& channels, quint32 own, Instant now);

    bool operator==(const RadioStats&) const = default;
};
