#include "chat/ui/message_rows_model.h"

#include "chat/ui/feed_filter_model.h"

#include "chat/chat_feed_model.h"

#include <algorithm>

MessageRowsModel::MessageRowsModel(QObject* parent) : QIdentityProxyModel(parent) {}

void MessageRowsModel::setShown(FeedFilterModel* shown) {
    if (shown == _shown) return;
    if (_shown) disconnect(_shown, nullptr, this, nullptr);
    _shown = shown;
    setSourceModel(shown);
    if (shown) {
        // A change of what the value is made of reaches the row as one change of it. The feed's
        // other fields (a delivery state, the mirror's marks) are followed by the facts drawn from
        // them, so a row is told once.
        connect(shown, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    if (!roles.isEmpty() && std::none_of(roles.begin(), roles.end(), _carried)) return;
                    emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), {MessageRole});
                });
    }
    emit shownChanged();
}

bool MessageRowsModel::_carried(int role) {
    switch (role) {
        case ChatFeedModel::PacketIdRole:
        case ChatFeedModel::FromRole:
        case ChatFeedModel::BodyRole:
        case ChatFeedModel::OutgoingRole:
        case FeedFilterModel::FilteredRole:
        case FeedFilterModel::CollapsedRole:
            return true;
        default:
            return role >= FeedFilterModel::FactsRole && role <= FeedFilterModel::LinksRole;
    }
}

QVariant MessageRowsModel::data(const QModelIndex& index, int role) const {
    if (role == MessageRole) {
        if (!_shown || !index.isValid() || index.model() != this) return {};
        return QVariant::fromValue(_shown->rowValue(index.row()));
    }
    return QIdentityProxyModel::data(index, role);
}

QHash<int, QByteArray> MessageRowsModel::roleNames() const { return {{MessageRole, "message"}}; }
