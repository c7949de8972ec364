#include "chat/ui/direct_chats_model.h"

#include "core/proto/node_id.h"
#include "mesh/direct_block.h"

namespace {

std::optional<Node> nodeIn(const QHash<quint32, Node>& nodes, quint32 num) {
    const auto found = nodes.constFind(num);
    return found == nodes.constEnd() ? std::nullopt : std::optional<Node>(*found);
}

QVariant peerFact(const QHash<quint32, Node>& nodes, quint32 num, int role) {
    const std::optional<Node> row = nodeIn(nodes, num);
    switch (role) {
        case DirectChatsModel::PeerTitleRole:
            return row && !row->longName.isEmpty() ? row->longName : nodeIdString(num);
        case DirectChatsModel::PeerShortNameRole:
            return row ? row->shortName : QString();
        case DirectChatsModel::DirectOpenRole:
            return !directBlock(row);
        default:
            return {};
    }
}

constexpr int peerRoles[] = {DirectChatsModel::PeerTitleRole, DirectChatsModel::PeerShortNameRole,
                             DirectChatsModel::DirectOpenRole};

}  // namespace

DirectChatsModel::DirectChatsModel(QObject* parent) : QIdentityProxyModel(parent) {}

void DirectChatsModel::setNodes(const QHash<quint32, Node>& nodes) {
    const QHash<quint32, Node> before = std::exchange(_nodes, nodes);
    for (int i = 0; i < rowCount(); ++i) {
        const QModelIndex at = index(i, 0);
        const quint32 peer = quint32(at.data(ConversationsModel::PeerRole).toLongLong());
        QList<int> changed;
        for (int role : peerRoles)
            if (peerFact(before, peer, role) != peerFact(_nodes, peer, role)) changed.append(role);
        if (!changed.isEmpty()) emit dataChanged(at, at, changed);
    }
}

QVariant DirectChatsModel::data(const QModelIndex& index, int role) const {
    if (role < PeerTitleRole || role > DirectOpenRole) return QIdentityProxyModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    return peerFact(_nodes, quint32(index.data(ConversationsModel::PeerRole).toLongLong()), role);
}

QHash<int, QByteArray> DirectChatsModel::roleNames() const {
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(PeerTitleRole, "peerTitle");
    names.insert(PeerShortNameRole, "peerShortName");
    names.insert(DirectOpenRole, "directOpen");
    return names;
}
