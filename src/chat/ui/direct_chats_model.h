#pragma once

#include "chat/conversations_model.h"
#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QIdentityProxyModel>

#include <functional>
#include <optional>

// The direct section of the chat list as its rows show it: each conversation with its peer's
// title (long name, else node id), short name and whether a direct message to it is encrypted,
// read from the node rows. A change of the node rows changes the roles of just the rows whose
// peer now shows differently; the rows themselves come and move as in the conversations.
//
// The node rows are looked up, not held: the model keeps only what its rows' peers show, so the
// index of every node it reads from is never shared (and copied whole on its next change).
class DirectChatsModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        PeerTitleRole = ConversationsModel::UnreadKnownRole + 1,
        PeerShortNameRole,
        DirectOpenRole,
    };
    Q_ENUM(Role)

    // The node row of a number; none when no row is stored for it.
    using NodeLookup = std::function<std::optional<Node>(quint32 nodeNum)>;

    explicit DirectChatsModel(QObject* parent = nullptr);

    // Where the peers' node rows are read from; none: every peer is unknown.
    void setNodeLookup(NodeLookup lookup);
    // The node rows changed: the peers of the rows are read again.
    void nodesChanged();

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // What a row shows of its peer.
    struct PeerFacts {
        QString title;
        QString shortName;
        bool open = false;
        bool operator==(const PeerFacts&) const = default;
    };

    PeerFacts _read(quint32 peer) const;
    quint32 _peerAt(int row) const;
    // Reads the peers of the rows from `first` to `last`.
    void _readRows(int first, int last);

    NodeLookup _lookup;
    // What the rows show, by peer.
    QHash<quint32, PeerFacts> _shown;
};
