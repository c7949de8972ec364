/*
 * Computes the status card's figures in one pass over the whole node list and one over the
 * channels, keeping nothing between calls.
 */
#include "nodes/radio_stats.h"

#include <chrono>

RadioStats RadioStats::of(const QList<Node>& nodes, const QList<MeshChannel>& channels, quint32 own, Instant now) {
    constexpr std::chrono::hours recent{2};
    RadioStats stats;
    const Node* ownRow = nullptr;
    for (const Node& node : nodes) {
        if (node.num == static_cast<qint64>(own)) {
            ownRow = &node;  // the last one when the list should hold several
            // Skipped before the counts, so the own node is in neither of them.
            continue;
        }
        if (!node.onRadio) continue;
        ++stats.radioNodes;
        // Exactly 2 hours ago still counts, and so does a time ahead of `now`, whose age is
        // negative.
        if (node.lastHeard && now - instantOf(*node.lastHeard) <= recent) ++stats.recentNodes;
    }
    for (const MeshChannel& channel : channels) {
        if (channel.role != 0) ++stats.activeChannels;
    }
    if (ownRow != nullptr) {
        stats.battery = ownRow->batteryLevel;
        stats.channelUtilization = ownRow->channelUtilization;
        stats.airUtilTx = ownRow->airUtilTx;
    }
    return stats;
}
