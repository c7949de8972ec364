/*
 * Keeps one process-wide environment over the run's container and, in it, a hash of the node rows
 * by number. Each allNodesChanged rebuilds the hash before nodesChanged goes out, so listeners
 * already read the new rows. The own node, the send and mirror states are not cached but read from
 * LiveSources on each call, with stateChanged as the cue to reread. setProviders must run before
 * current() or providers() give anything but null.
 */
#include "nodes/ui/nodes_environment.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/ui/node_texts.h"
#include "store/app_settings.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/stored_nodes.h"

namespace {

// Made and deleted in setProviders alone; null means that no container was given.
NodesEnvironment* gEnvironment = nullptr;

}  // namespace

NodesEnvironment::NodesEnvironment(ProviderContainer& providers) : _providers(providers) {
    NodeProviders& nodes = providers.nodeProviders();
    LiveSources& sources = providers.liveSources();
    connect(nodes.nodes(), &NodeListModel::allNodesChanged, this, &NodesEnvironment::_rebuildIndex);
    connect(&sources, &LiveSources::canSendChanged, this, &NodesEnvironment::stateChanged);
    connect(&sources, &LiveSources::ownNodeNumChanged, this, &NodesEnvironment::stateChanged);
    connect(&sources, &LiveSources::mirrorActiveChanged, this, &NodesEnvironment::stateChanged);
    // The node pages show settings: the row layout, each node's mute flag and note, ...
    connect(&providers.appSettings(), &AppSettings::anyChanged, this, &NodesEnvironment::stateChanged);
    connect(&providers.livePreset(), &LivePreset::changed, this, &NodesEnvironment::stateChanged);
    connect(&providers.chatProviders(), &ChatProviders::hasDirectChatChanged, this, &NodesEnvironment::stateChanged);
    // Takes in the nodes that were loaded before the connections above existed, for which no
    // signal would come.
    _rebuildIndex();
}

NodesEnvironment::~NodesEnvironment() = default;

// The old environment is deleted together with its connections, so a pointer taken earlier from
// current() must not be used after this call. Passing null leaves no environment.
void NodesEnvironment::setProviders(ProviderContainer* providers) {
    delete gEnvironment;
    gEnvironment = providers ? new NodesEnvironment(*providers) : nullptr;
}

ProviderContainer* NodesEnvironment::providers() { return gEnvironment ? &gEnvironment->_providers : nullptr; }

NodesEnvironment* NodesEnvironment::current() { return gEnvironment; }

void NodesEnvironment::_rebuildIndex() {
    const QList<Node> all = _providers.nodeProviders().nodes()->allNodes();
    // Sized once for all the nodes: not grown and rehashed step by step while they go in.
    QHash<quint32, Node> byNum;
    byNum.reserve(all.size());
    // The key is the number cut to 32 bits; should two rows share a key, the later one stays.
    for (const Node& node : all) byNum.insert(quint32(node.num), node);
    // The finished hash replaces the old one in one step and ahead of the signal, so no listener
    // sees it half filled.
    _byNum = std::move(byNum);
    emit nodesChanged();
}

void NodesEnvironment::_askNodes() const { _providers.liveSources().askStoredNodes(); }

NodeListModel* NodesEnvironment::list() const {
    _askNodes();
    return _providers.nodeProviders().nodes();
}

NodeFilterState* NodesEnvironment::filter() const { return _providers.nodeProviders().filter(); }

// The reference shows whatever the index holds at the moment: a caller that needs the rows past
// the next rebuild must copy them.
const QHash<quint32, Node>& NodesEnvironment::nodes() const {
    _askNodes();
    return _byNum;
}

std::optional<Node> NodesEnvironment::node(quint32 nodeNum) const {
    // Asked before the lookup, so that a rebuild it might set off cannot invalidate the iterator.
    _askNodes();
    const auto found = _byNum.constFind(nodeNum);
    return found == _byNum.constEnd() ? std::nullopt : std::optional<Node>(*found);
}

std::optional<quint32> NodesEnvironment::ownNodeNum() const { return _providers.liveSources().ownNodeNum(); }

bool NodesEnvironment::isOwn(quint32 nodeNum) const {
    const std::optional<quint32> own = ownNodeNum();
    return own && *own == nodeNum;
}

bool NodesEnvironment::canSend() const { return _providers.liveSources().canSend(); }
bool NodesEnvironment::mirrorActive() const { return _providers.liveSources().mirrorActive(); }

QString NodesEnvironment::longName(quint32 nodeNum) const {
    const std::optional<Node> found = node(nodeNum);
    if (found && !found->longName.isEmpty()) return found->longName;
    if (found && !found->shortName.isEmpty()) return found->shortName;
    return node_texts::nodeIdText(qint64(nodeNum));
}
