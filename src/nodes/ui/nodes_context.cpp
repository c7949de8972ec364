#include "nodes/ui/nodes_context.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/ui/node_texts.h"
#include "store/app_settings.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/stored_nodes.h"

NodesContext::NodesContext(ProviderContainer& providers, QObject* parent) : QObject(parent), _providers(providers) {
    NodeProviders& nodes = providers.nodeProviders();
    LiveSources& sources = providers.liveSources();
    connect(nodes.nodes(), &NodeListModel::allNodesChanged, this, &NodesContext::_rebuildIndex);
    connect(&sources, &LiveSources::canSendChanged, this, &NodesContext::stateChanged);
    connect(&sources, &LiveSources::ownNodeNumChanged, this, &NodesContext::stateChanged);
    connect(&sources, &LiveSources::mirrorActiveChanged, this, &NodesContext::stateChanged);
    // The node pages show settings: the row layout, each node's mute flag and note, ...
    connect(&providers.appSettings(), &AppSettings::anyChanged, this, &NodesContext::stateChanged);
    connect(&providers.livePreset(), &LivePreset::changed, this, &NodesContext::stateChanged);
    connect(&providers.chatProviders(), &ChatProviders::hasDirectChatChanged, this, &NodesContext::stateChanged);
    _rebuildIndex();
}

NodesContext::~NodesContext() = default;

void NodesContext::_rebuildIndex() {
    const QList<Node> all = _providers.nodeProviders().nodes()->allNodes();
    // Sized once for all the nodes: not grown and rehashed step by step while they go in.
    QHash<quint32, Node> byNum;
    byNum.reserve(all.size());
    for (const Node& node : all) byNum.insert(quint32(node.num), node);
    _byNum = std::move(byNum);
    emit nodesChanged();
}

void NodesContext::_askNodes() const { _providers.liveSources().askStoredNodes(); }

NodeListModel* NodesContext::list() const {
    _askNodes();
    return _providers.nodeProviders().nodes();
}

NodeFilterState* NodesContext::filter() const { return _providers.nodeProviders().filter(); }

const QHash<quint32, Node>& NodesContext::nodes() const {
    _askNodes();
    return _byNum;
}

std::optional<Node> NodesContext::node(quint32 nodeNum) const {
    _askNodes();
    const auto found = _byNum.constFind(nodeNum);
    return found == _byNum.constEnd() ? std::nullopt : std::optional<Node>(*found);
}

std::optional<quint32> NodesContext::ownNodeNum() const { return _providers.liveSources().ownNodeNum(); }

bool NodesContext::isOwn(quint32 nodeNum) const {
    const std::optional<quint32> own = ownNodeNum();
    return own && *own == nodeNum;
}

bool NodesContext::canSend() const { return _providers.liveSources().canSend(); }
bool NodesContext::mirrorActive() const { return _providers.liveSources().mirrorActive(); }

QString NodesContext::longName(quint32 nodeNum) const {
    const std::optional<Node> found = node(nodeNum);
    if (found && !found->longName.isEmpty()) return found->longName;
    if (found && !found->shortName.isEmpty()) return found->shortName;
    return node_texts::nodeIdText(qint64(nodeNum));
}
