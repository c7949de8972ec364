/*
 * Answers the node screens' questions straight from the provider container and keeps no copy of
 * any node or state. The constructor ties the providers' signals to just two of its own:
 * nodesChanged for node rows, stateChanged for the rest, so a screen rereads on either. The reads
 * that hand out nodes first call _askNodes, and longName does so through node.
 */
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

// Signals are chained directly to signals, since there is nothing here to bring up to date before
// a screen rereads.
NodesContext::NodesContext(ProviderContainer& providers, QObject* parent) : QObject(parent), _providers(providers) {
    NodeProviders& nodes = providers.nodeProviders();
    LiveSources& sources = providers.liveSources();
    connect(nodes.nodes(), &NodeListModel::allNodesChanged, this, &NodesContext::nodesChanged);
    connect(&sources, &LiveSources::canSendChanged, this, &NodesContext::stateChanged);
    connect(&sources, &LiveSources::ownNodeNumChanged, this, &NodesContext::stateChanged);
    connect(&sources, &LiveSources::mirrorActiveChanged, this, &NodesContext::stateChanged);
    // The node pages show settings: the row layout, each node's mute flag and note, ...
    connect(&providers.appSettings(), &AppSettings::anyChanged, this, &NodesContext::stateChanged);
    connect(&providers.livePreset(), &LivePreset::changed, this, &NodesContext::stateChanged);
    connect(&providers.chatProviders(), &ChatProviders::hasDirectChatChanged, this, &NodesContext::stateChanged);
}

NodesContext::~NodesContext() = default;

void NodesContext::_askNodes() const { _providers.liveSources().askStoredNodes(); }

NodeListModel* NodesContext::list() const {
    _askNodes();
    return _providers.nodeProviders().nodes();
}

const Clock& NodesContext::clock() const { return _providers.clock(); }

NodeFilterState* NodesContext::filter() const { return _providers.nodeProviders().filter(); }

// Asks for the stored nodes before reading, so a call made early may return a short or empty list;
// nodesChanged tells when to read again.
QList<Node> NodesContext::nodes() const {
    _askNodes();
    return _providers.nodeProviders().nodes()->allNodes();
}

std::optional<Node> NodesContext::node(quint32 nodeNum) const {
    _askNodes();
    // The list's own nodes only: one known from the mirror alone while the mirror is off is not
    // among them. Read from the stored nodes' one index, as the list's rows are.
    std::optional<Node> found = _providers.liveSources().storedNodes().node(nodeNum);
    // A mirror-only row passes only while the mirror is active; a row with onRadio set passes
    // either way.
    if (found && !found->onRadio && !_providers.liveSources().mirrorActive()) return std::nullopt;
    return found;
}

std::optional<quint32> NodesContext::ownNodeNum() const { return _providers.liveSources().ownNodeNum(); }

bool NodesContext::isOwn(quint32 nodeNum) const {
    const std::optional<quint32> own = ownNodeNum();
    // With no own node known yet, no number counts as own.
    return own && *own == nodeNum;
}

bool NodesContext::canSend() const { return _providers.liveSources().canSend(); }
bool NodesContext::mirrorActive() const { return _providers.liveSources().mirrorActive(); }

// Goes through node(), so a mirror-only node loses its name while the mirror is off and shows as
// its id, such as "!1234abcd".
QString NodesContext::longName(quint32 nodeNum) const {
    const std::optional<Node> found = node(nodeNum);
    if (found && !found->longName.isEmpty()) return found->longName;
    if (found && !found->shortName.isEmpty()) return found->shortName;
    return node_texts::nodeIdText(qint64(nodeNum));
}
