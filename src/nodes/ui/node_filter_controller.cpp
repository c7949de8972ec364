/*
 * Edits the node filter that the context shares with its other users. The filter is not copied
 * here: getters read the shared state, setters write a changed filter back to it, and its signal
 * then returns to update the sheet. Only the role chips and the mirror flag are cached, so that
 * each can be compared and announced when it really changes. Without a context, reads see a
 * default filter and writes do nothing.
 */
#include "nodes/ui/node_filter_controller.h"

#include "nodes/node_facts.h"
#include "nodes/node_filter_state.h"
#include "nodes/ui/nodes_context.h"

#include <set>

namespace {

NodeFilterState* sharedFilter(const NodesContext* context) { return context ? context->filter() : nullptr; }

}  // namespace

NodeFilterController::NodeFilterController(NodesContext* context, QObject* parent)
    : QObject(parent), ContextLink(context) {
    if (context) contextSet();
    // Without a context this still builds chips, from no nodes and a default filter. With one,
    // contextSet has already done the work and these two calls find nothing changed.
    _refreshChips();
    _refreshMirror();
}

void NodeFilterController::contextSet() {
    NodesContext* environment = context();
    // Each chip carries its chosen flag, so a filter change rebuilds the chips as well as
    // announcing the filter.
    connect(environment->filter(), &NodeFilterState::filterChanged, this, [this] {
        emit filterChanged();
        _refreshChips();
    });
    connect(environment, &NodesContext::nodesChanged, this, &NodeFilterController::_refreshChips);
    connect(environment, &NodesContext::stateChanged, this, &NodeFilterController::_refreshMirror);
    _refreshChips();
    _refreshMirror();
}

NodeFilter NodeFilterController::_filter() const {
    NodeFilterState* state = sharedFilter(context());
    return state ? state->filter() : NodeFilter();
}

void NodeFilterController::_change(const NodeFilter::Changes& changes) {
    if (NodeFilterState* state = sharedFilter(context())) state->setFilter(state->filter().copyWith(changes));
}

QString NodeFilterController::sort() const { return nodeSortName(_filter().sort); }

void NodeFilterController::setSort(const QString& name) {
    // A name that matches no sort leaves the filter as it is.
    for (NodeSort sort : {NodeSort::lastHeard, NodeSort::name, NodeSort::snr, NodeSort::hops})
        if (nodeSortName(sort) == name) _change({.sort = sort});
}

int NodeFilterController::onlineHours() const { return _filter().onlineHours.value_or(-1); }

void NodeFilterController::setOnlineHours(int hours) {
    // Any negative number becomes an empty limit, which the getter reads back as -1; 0 is passed
    // on as a real limit of 0 hours.
    _change({.onlineHours = hours < 0 ? std::optional<int>() : std::optional<int>(hours)});
}

int NodeFilterController::maxHops() const { return _filter().maxHops.value_or(-1); }

void NodeFilterController::setMaxHops(int hops) {
    _change({.maxHops = hops < 0 ? std::optional<int>() : std::optional<int>(hops)});
}

QString NodeFilterController::source() const { return nodeSourceName(_filter().source); }

void NodeFilterController::setSource(const QString& name) {
    for (NodeSource source : {NodeSource::all, NodeSource::radio, NodeSource::mirror})
        if (nodeSourceName(source) == name) _change({.source = source});
}

bool NodeFilterController::active() const {
    NodeFilterState* state = sharedFilter(context());
    return state && state->active();
}

void NodeFilterController::setRoleChosen(int role, bool chosen) {
    // The roles are written back as a whole set, so one chip's change starts from a copy of the
    // current set. Choosing a role twice or dropping an absent one leaves the set equal.
    std::set<qint64> roles = _filter().roles;
    if (chosen)
        roles.insert(role);
    else
        roles.erase(role);
    _change({.roles = roles});
}

void NodeFilterController::clearRoles() { _change({.roles = std::set<qint64>()}); }

void NodeFilterController::reset() {
    NodeFilterState* state = sharedFilter(context());
    if (!state) return;
    // Starting from a default filter resets whatever is not copied below, so a field added to the
    // filter later is reset too unless it is carried over here.
    NodeFilter fresh;
    fresh.query = state->filter().query;
    fresh.sort = state->filter().sort;
    fresh.onlineHours = 24;
    state->setFilter(fresh);
}

void NodeFilterController::_refreshChips() {
    std::set<qint64> present;
    if (NodesContext* environment = context()) {
        // Read in place: looping over the list as a temporary would copy every node first (the
        // list is shared with the node list), once for each step a flood is applied in.
        const QList<Node> nodes = environment->nodes();
        for (const Node& node : nodes) present.insert(node.role);
    }
    const NodeFilter filter = _filter();
    // A chosen role keeps its chip even when no node has it any more. Otherwise the filter would
    // go on using a role that the sheet gives no chip to switch off.
    present.insert(filter.roles.begin(), filter.roles.end());
    QVariantList chips;
    for (qint64 role : roleChoices(present))
        chips.append(QVariantMap{{QStringLiteral("role"), int(role)},
                                 {QStringLiteral("label"), roleTitle(role)},
                                 {QStringLiteral("chosen"), filter.roles.count(role) > 0}});
    // Most node changes need not alter the set of roles; equal chips stop here, so the view does
    // not rebuild them.
    if (chips == _roleChips) return;
    _roleChips = chips;
    emit roleChipsChanged();
}

void NodeFilterController::_refreshMirror() {
    NodesContext* environment = context();
    // A missing context counts as an inactive mirror.
    const bool active = environment && environment->mirrorActive();
    if (active == _mirrorActive) return;
    _mirrorActive = active;
    emit mirrorActiveChanged();
}
