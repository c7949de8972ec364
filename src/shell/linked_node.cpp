#include "shell/linked_node.h"

#include "app/provider_container.h"
#include "core/radio/radio_session.h"
#include "store/app_database.h"
#include "store/tables/nodes_table.h"

LinkedNode::LinkedNode(ProviderContainer& providers, QObject* parent) : QObject(parent), _providers(providers) {
    // Only the own node number of the session matters, not its other changes. The session does not
    // announce the number itself: it comes while the link is configured and goes with a
    // disconnection, and the state set that follows each is announced.
    connect(&_providers.radioProvider(), &RadioSession::changed, this, [this] { _rebind(); });
    connect(&_providers, &ProviderContainer::activeNodeDbProviderChanged, this, [this] { _rebind(); });
    connect(&_providers, &ProviderContainer::databaseProviderChanged, this, [this] { _rebind(true); });
    _rebind(true);
}

LinkedNode::~LinkedNode() = default;

void LinkedNode::_rebind(bool force) {
    const auto& own = _providers.radioProvider().myNodeNum();
    const quint32 num = own ? *own : _providers.activeNodeDbProvider();
    if (num == _num && !force) return;
    _num = num;
    _query.reset();
    if (num == 0) {
        _set(std::nullopt);
        return;
    }
    const qint64 key = num;
    _query = _providers.databaseProvider().watch(
        {NodesTable::name()},
        [key](SqlConnection& c) { return NodesTable::selectOneOn(c, SqlExpr(QStringLiteral("num = ?"), {key})); }, this,
        [this](const std::optional<Node>& node) { _set(node); });
}

void LinkedNode::_set(const std::optional<Node>& node) {
    if (node == _node) return;
    _node = node;
    emit changed();
}
