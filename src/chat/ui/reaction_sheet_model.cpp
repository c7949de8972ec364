#include "chat/ui/reaction_sheet_model.h"

#include "chat/ui/feed_filter_model.h"

#include <algorithm>

ReactionSheetModel::ReactionSheetModel(QObject* parent) : QAbstractListModel(parent) {}

void ReactionSheetModel::show(FeedFilterModel* feed, double packetId, const QString& emoji, double screenHeight) {
    setContent(feed ? feed->reactionSheet(qint64(packetId), emoji, screenHeight) : ReactionSheetContent());
}

void ReactionSheetModel::setContent(ReactionSheetContent content) {
    const int before = count();
    // Another message's sheet: its tabs replace the ones shown, rows and all.
    beginResetModel();
    for (const QPointer<ReactionRowsModel>& rows : std::as_const(_tabs))
        if (rows) rows->deleteLater();
    _tabs.clear();
    _content = std::move(content);
    for (const ReactionSheetTab& tab : std::as_const(_content.tabs))
        _tabs.append(new ReactionRowsModel(tab.rows, this));
    _currentTab = _content.tabs.isEmpty() ? 0 : std::clamp(_content.initialTab, 0, count() - 1);
    endResetModel();
    emit contentChanged();
    emit currentTabChanged();
    if (count() != before) emit countChanged();
}

void ReactionSheetModel::setCurrentTab(int tab) {
    if (tab == _currentTab || tab < 0 || tab >= count()) return;
    _currentTab = tab;
    emit currentTabChanged();
}

int ReactionSheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ReactionSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const ReactionSheetTab& tab = _content.tabs.at(index.row());
    switch (Role(role)) {
        case LabelRole:
            return tab.label;
        case TitleRole:
            return tab.title;
        case RowsRole:
            return QVariant::fromValue(_tabs.at(index.row()).data());
    }
    return {};
}

QHash<int, QByteArray> ReactionSheetModel::roleNames() const {
    return {{LabelRole, "label"}, {TitleRole, "title"}, {RowsRole, "rows"}};
}
