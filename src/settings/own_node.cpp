/*
 * Follows the row of the reported own node number: a change of database or number runs _bind, and
 * _set emits changed only when the node differs.
 */
#include "settings/own_node.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/nodes_table.h"

OwnNode::OwnNode(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &OwnNode::_bind);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &OwnNode::_bind);
    _bind();
}

OwnNode::~OwnNode() = default;

void OwnNode::_bind() {
    _watch.reset();
    // Drops the previous node at once, so it does not stay visible until the new watch delivers
    // its row.
    _set(std::nullopt);
    const std::optional<quint32> own = _sources.ownNodeNum();
    if (!own) {
        _set(std::nullopt);
        return;
    }
    _watch = _sources.database().nodes().watchOne(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qlonglong(*own))}),
                                                  this, [this](const std::optional<Node>& row) { _set(row); });
}

void OwnNode::_set(const std::optional<Node>& node) {
    if (node == _node) return;
    _node = node;
    emit changed();
}
