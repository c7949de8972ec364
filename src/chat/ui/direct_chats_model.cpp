/*
 * Extends the wrapped conversation list with a peer's title, short name and open state, answered
 * from a cache keyed by peer. The cache fills as rows arrive; nodesChanged reads it anew and
 * compares it with the former one, so that rows are announced only where something differs. data()
 * reads the cache first and falls back to the lookup for a peer that is not in it yet.
 */
#include "chat/ui/direct_chats_model.h"

#include "core/proto/node_id.h"
#include "mesh/direct_block.h"

#include <utility>

DirectChatsModel::DirectChatsModel(QObject* parent) : QIdentityProxyModel(parent) {
    // Connected before any view: a new row's peer is read before a view asks for it.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { _readRows(first, last); });
    connect(this, &QAbstractItemModel::modelReset, this, &DirectChatsModel::nodesChanged);
}

void DirectChatsModel::setNodeLookup(NodeLookup lookup) {
    _lookup = std::move(lookup);
    nodesChanged();
}

void DirectChatsModel::nodesChanged() {
    // Taking the whole cache out also forgets peers that no longer have a row, since only peers of
    // present rows are put back.
    QHash<quint32, PeerFacts> before = std::exchange(_shown, {});
    _shown.reserve(rowCount());
    for (int i = 0; i < rowCount(); ++i) {
        const quint32 peer = _peerAt(i);
        const auto known = _shown.constFind(peer);
        // When two rows have the same peer, the second takes the value just read, so the lookup
        // runs once and both agree.
        const PeerFacts now = known != _shown.constEnd() ? *known : _read(peer);
        // Stored before dataChanged goes out, because a view may call data() from within that
        // signal.
        _shown.insert(peer, now);
        const auto was = before.constFind(peer);
        // A row not read before shows what it shows now.
        if (was == before.constEnd() || *was == now) continue;
        QList<int> changed;
        if (was->title != now.title) changed.append(PeerTitleRole);
        if (was->shortName != now.shortName) changed.append(PeerShortNameRole);
        if (was->open != now.open) changed.append(DirectOpenRole);
        const QModelIndex at = index(i, 0);
        emit dataChanged(at, at, changed);
    }
}

DirectChatsModel::PeerFacts DirectChatsModel::_read(quint32 peer) const {
    // Without a lookup the peer counts as unknown: its title is the node id text and its short
    // name is empty.
    const std::optional<Node> row = _lookup ? _lookup(peer) : std::nullopt;
    return {row && !row->longName.isEmpty() ? row->longName : nodeIdString(peer), row ? row->shortName : QString(),
            !directBlock(row)};
}

quint32 DirectChatsModel::_peerAt(int row) const {
    return quint32(index(row, 0).data(ConversationsModel::PeerRole).toLongLong());
}

void DirectChatsModel::_readRows(int first, int last) {
    for (int i = first; i <= last; ++i) {
        const quint32 peer = _peerAt(i);
        // A peer already cached keeps its value; nodesChanged is what refreshes it.
        if (!_shown.contains(peer)) _shown.insert(peer, _read(peer));
    }
}

QVariant DirectChatsModel::data(const QModelIndex& index, int role) const {
    if (role < PeerTitleRole || role > DirectOpenRole) return QIdentityProxyModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const quint32 peer = quint32(index.data(ConversationsModel::PeerRole).toLongLong());
    const auto shown = _shown.constFind(peer);
    const PeerFacts facts = shown != _shown.constEnd() ? *shown : _read(peer);
    switch (role) {
        case PeerTitleRole:
            return facts.title;
        case PeerShortNameRole:
            return facts.shortName;
        // The range check at the top leaves only DirectOpenRole for this branch.
        default:
            return facts.open;
    }
}

QHash<int, QByteArray> DirectChatsModel::roleNames() const {
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(PeerTitleRole, "peerTitle");
    names.insert(PeerShortNameRole, "peerShortName");
    names.insert(DirectOpenRole, "directOpen");
    return names;
}
