/*
 * Feeds the list page from two objects the context owns or hands out, the node list and the node
 * filter, and keeps no copy of their values: each getter reads them again on every call. Both
 * pointers are null until contextSet runs, so the getters test them first and give a blank answer
 * until then.
 */
#include "nodes/ui/node_list_controller.h"

#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"

NodeListController::NodeListController(NodesContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

void NodeListController::contextSet() {
    NodesContext* environment = context();
    _nodes = environment->list();
    _filter = environment->filter();
    // Three signals of the list end in one of ours because title and emptyText mix readiness with
    // both counts: a total going from 9 to 12 changes the title even if 5 rows stay shown.
    connect(_nodes, &NodeListModel::countChanged, this, &NodeListController::listChanged);
    connect(_nodes, &NodeListModel::readyChanged, this, &NodeListController::listChanged);
    connect(_nodes, &NodeListModel::allNodesChanged, this, &NodeListController::listChanged);
    connect(_filter, &NodeFilterState::filterChanged, this, &NodeListController::filterChanged);
}

QString NodeListController::title() const {
    if (!_nodes) return node_texts::listTitle(false, 0, 0);
    return node_texts::listTitle(_nodes->ready(), _nodes->count(), _nodes->totalCount());
}

// A first reading that failed is over: the page shows its text, not a spinner.
bool NodeListController::loading() const { return _nodes && !_nodes->ready() && _nodes->error().isEmpty(); }

QString NodeListController::error() const { return _nodes ? _nodes->error() : QString(); }

QString NodeListController::emptyText() const {
    if (!_nodes) return {};
    // Tested before readiness, since a list whose first reading failed is not ready either and
    // would otherwise give a blank text.
    if (!_nodes->error().isEmpty()) return _nodes->error();
    if (!_nodes->ready()) return {};
    return node_texts::listEmptyText(_nodes->count(), _nodes->totalCount());
}

QString NodeListController::query() const { return _filter ? _filter->query() : QString(); }

void NodeListController::setQuery(const QString& query) {
    if (_filter) _filter->setQuery(query);
}

bool NodeListController::filterActive() const { return _filter && _filter->active(); }
