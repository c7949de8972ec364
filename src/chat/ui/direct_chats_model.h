#pragma once

#include "chat/conversations_model.h"
#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QIdentityProxyModel>

// The direct section of the chat list as its rows show it: each conversation with its peer's
// title (long name, else node id), short name and whether a direct message to it is encrypted,
// read from the node rows. A change of the node rows changes the roles of just the rows whose
// peer now shows differently; the rows themselves come and move as in the conversations.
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

    explicit DirectChatsModel(QObject* parent = nullptr);

    // The node rows by number the peers are read from.
    void setNodes(const QHash<quint32, Node>& nodes);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QHash<quint32, Node> _nodes;
};
