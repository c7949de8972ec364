/*
 * Turns a stored traceroute result into one View for QML: the texts, the hops there and back, and
 * the legs and markers of the map. Changes of the traceroute, of the nodes or of the context's
 * state all lead to _refresh, which fills a new View from nothing and swaps it in only if it
 * differs. The names and positions are looked up at that time and not taken from the result, so a
 * renamed or moved node changes an old route's picture too.
 */
#include "nodes/ui/traceroute_controller.h"

#include "app/provider_container.h"
#include "nodes/clock.h"
#include "nodes/displayed_position.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/route_leg.h"
#include "nodes/traceroute_result.h"
#include "nodes/traceroute_value.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"

#include <QSet>

#include <cmath>

TracerouteController::TracerouteController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

void TracerouteController::contextSet() {
    NodesContext* environment = context();
    connect(environment, &NodesContext::nodesChanged, this, &TracerouteController::_refresh);
    connect(environment, &NodesContext::stateChanged, this, &TracerouteController::_refresh);
}

void TracerouteController::setTracerouteId(double id) {
    const qint64 next = qint64(id);
    if (next == _id) return;
    _id = next;
    // The value of the earlier id is let go before _value is overwritten, since afterwards there
    // would be no pointer left to disconnect it by.
    if (_value) disconnect(_value, nullptr, this, nullptr);
    NodesContext* environment = context();
    _value = environment ? environment->container().nodeProviders().traceroute(_id) : nullptr;
    if (_value) connect(_value, &TracerouteValue::changed, this, &TracerouteController::_refresh);
    emit tracerouteIdChanged();
    _refresh();
}

void TracerouteController::_refresh() {
    View next;
    NodesContext* environment = context();
    next.ready = _value && _value->ready();
    // Without a result the View keeps its defaults apart from `ready`, so QML can tell a value
    // still loading from one that is ready but has nothing to show. Whatever an earlier traceroute
    // showed is cleared as well.
    if (!environment || !_value || !_value->result()) {
        if (!(next == _view)) {
            _view = next;
            emit changed();
        }
        return;
    }
    const TracerouteResult& result = *_value->result();
    const NodeSettings& settings = *environment->container().nodeProviders().settings();
    const PositionRules rules{settings.positionCorrection(), settings.jammerZones()};
    // One reading of the clock serves the hops, the legs and the markers, so a node can't count as
    // placed in one and not in another.
    const Instant now = environment->clock().now();
    const auto hops = [&](const QList<RouteHop>& list) {
        QVariantList out;
        for (const RouteHop& hop : list) {
            const std::optional<Node> node = environment->node(hop.num);
            QString snr;
            // Three cases: no reading leaves the text empty, a reading that is not a number shows
            // as "NaN", and a number gets one decimal and the unit, as in "-12.5 дБ".
            if (hop.snr)
                snr = std::isnan(*hop.snr) ? QStringLiteral("NaN")
                                           : QString::number(*hop.snr, 'f', 1) + QStringLiteral(" дБ");
            out.append(QVariantMap{{QStringLiteral("name"), environment->longName(hop.num)},
                                   {QStringLiteral("placed"), node && nodePositionBy(*node, rules, now).has_value()},
                                   {QStringLiteral("snr"), snr}});
        }
        return out;
    };
    // The route map: legs between placed hops and the chips of the placed nodes (first place of
    // each).
    const auto positionOf = [&](quint32 num) -> std::optional<HopPosition> {
        const std::optional<Node> node = environment->node(num);
        // An unknown node and a known one without a position to display are alike here: neither
        // has a place on the map.
        if (!node) return std::nullopt;
        const std::optional<DisplayedPosition> shown = nodePositionBy(*node, rules, now);
        if (!shown) return std::nullopt;
        return HopPosition{shown->corrected, shown->lat, shown->lon};
    };
    // Both directions are worked out before a leg is added to the View, because whether a leg is
    // shared depends on the two lists together.
    const QList<RouteLeg> forwardLegs = routeLegs(result.forward, positionOf);
    const QList<RouteLeg> backLegs = routeLegs(result.back, positionOf);
    const SharedLegs shared = sharedLegs(forwardLegs, backLegs);
    const auto addLegs = [&](const QList<RouteLeg>& list, bool forward) {
        for (const RouteLeg& leg : list)
            next.legs.append(QVariantMap{{QStringLiteral("forward"), forward},
                                         {QStringLiteral("aLat"), leg.a.lat},
                                         {QStringLiteral("aLon"), leg.a.lon},
                                         {QStringLiteral("bLat"), leg.b.lat},
                                         {QStringLiteral("bLon"), leg.b.lon},
                                         {QStringLiteral("skipped"), leg.skipped},
                                         {QStringLiteral("shared"), isShared(leg, shared)},
                                         {QStringLiteral("dashed"), leg.skipped > 0 || leg.a.approx || leg.b.approx}});
    };
    addLegs(forwardLegs, true);
    addLegs(backLegs, false);
    QSet<quint32> placed;
    // The first hop of the way there is highlighted along with the target. With no such hops the 0
    // stands in for its number.
    const quint32 first = result.forward.isEmpty() ? 0 : result.forward.first().num;
    for (const QList<RouteHop>* list : {&result.forward, &result.back})
        for (const RouteHop& hop : *list) {
            // A node met on both ways, or twice on one, gets a single marker. The way there is
            // walked first, so it sets the markers' order.
            if (placed.contains(hop.num)) continue;
            const std::optional<HopPosition> at = positionOf(hop.num);
            if (!at) continue;
            placed.insert(hop.num);
            const std::optional<Node> node = environment->node(hop.num);
            // A node without a short name is labelled with its id, so its chip isn't blank.
            const QString label =
                node && !node->shortName.isEmpty() ? node->shortName : node_texts::nodeIdText(hop.num);
            next.markers.append(
                QVariantMap{{QStringLiteral("lat"), at->lat},
                            {QStringLiteral("lon"), at->lon},
                            {QStringLiteral("label"), label},
                            {QStringLiteral("highlighted"), hop.num == result.target || hop.num == first}});
        }
    next.exists = true;
    next.target = double(result.target);
    next.title = environment->longName(result.target);
    next.line = node_texts::dateTimeText(result.time) + QStringLiteral(" · ") + traceSummary(result, now);
    next.answered = result.answered;
    next.forward = hops(result.forward);
    next.back = hops(result.back);
    next.forwardTitle = QStringLiteral("Маршрут · ") + hopsText(result.forward);
    next.backTitle = QStringLiteral("Маршрут обратно · ") + hopsText(result.back);
    // The comparison comes after the last field is filled; a field set below it would not reach
    // QML.
    if (next == _view) return;
    _view = next;
    emit changed();
}
