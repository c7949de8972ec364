/*
 * Turns a node number into the texts, colours and flags of one list row. Signals of the context
 * and a new number all lead to _refresh, which looks the node up in the context, builds a fresh
 * Facts and publishes it only if it differs from the last. A field the layout hides stays at its
 * default, so a blank text may mean either hidden or unknown.
 */
#include "nodes/ui/node_row_controller.h"

#include "app/provider_container.h"
#include "nodes/clock.h"
#include "nodes/displayed_position.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"
#include "store/live_preset.h"

NodeRowController::NodeRowController(NodesContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

void NodeRowController::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::nodesChanged, this, &NodeRowController::_refresh);
    connect(environment, &NodesContext::stateChanged, this, &NodeRowController::_refresh);
}

void NodeRowController::setNodeNum(double nodeNum) {
    const qint64 num = qint64(nodeNum);
    if (num == _nodeNum) return;
    _nodeNum = num;
    emit nodeNumChanged();
    _refresh();
}

void NodeRowController::_refresh() {
    Facts next;
    NodesContext* environment = context();
    // The sign is tested before the cast, since -1 as quint32 would become 4294967295 and be
    // looked up as a real number.
    const std::optional<Node> found =
        environment && _nodeNum >= 0 ? environment->node(quint32(_nodeNum)) : std::optional<Node>();
    if (found) {
        const Node& node = *found;
        ProviderContainer& providers = environment->container();
        const NodeLayout layout = providers.nodeProviders().settings()->nodeLayout();
        // Needed even when the layout hides the preset, because the SNR colour is judged by it.
        const std::optional<QString> preset = node_texts::effectivePreset(node, providers.livePreset().presetName());
        next.exists = true;
        next.title = node_texts::nodeTitle(node);
        next.shortName = node.shortName;
        next.firstLine = node_texts::rowFirstLine(node, layout, preset);
        const Instant now = environment->clock().now();
        // Hiding this field also clears recent, so the row loses its freshness mark together with
        // the time.
        if (layout.shows(NodeRowField::lastHeard) && node.lastHeard) {
            next.lastHeard = lastHeardText(*node.lastHeard, now);
            next.recent = heardRecently(node.lastHeard, now);
        }
        // 0 hops gives "direct", 3 gives "3", and an unknown count leaves the text empty.
        if (layout.shows(NodeRowField::hops) && node.hopsAway)
            next.hops = *node.hopsAway == 0 ? QStringLiteral("direct") : QString::number(*node.hopsAway);
        next.position = layout.shows(NodeRowField::position) && nodePosition(node, false, {}, now).has_value();
        next.unmessagable = node.isUnmessagable;
        if (layout.shows(NodeRowField::signal) && node.snr) {
            next.snrText = QString::number(*node.snr, 'f', 1) + QStringLiteral(" dB");
            next.snrColor = node_texts::qualityColor(snrQuality(preset, *node.snr));
        }
        if (layout.shows(NodeRowField::signal) && node.rssi) {
            next.rssiText = QString::number(*node.rssi) + QStringLiteral(" dBm");
            next.rssiColor = node_texts::qualityColor(node_texts::rssiQuality(*node.rssi));
        }
        next.mqtt = layout.shows(NodeRowField::mqtt) && node.viaMqtt;
        if (layout.shows(NodeRowField::publicKey)) {
            // Tested first, so a node with both a stored key and a new one shows "mismatch" and
            // not "ok".
            if (node.newPublicKey)
                next.keyMark = QStringLiteral("mismatch");
            else if (node.publicKey && !node.publicKey->isEmpty())
                next.keyMark = QStringLiteral("ok");
            else
                next.keyMark = QStringLiteral("none");
        }
        next.mirrorOnly = !node.onRadio;
        next.ignored = node.isIgnored;
        next.favorite = node.isFavorite;
    }
    // An SNR moving from 5.01 to 5.04 reads "5.0 dB" both times, so with the same colour the row
    // emits nothing.
    if (next == _facts) return;
    _facts = next;
    emit changed();
}
