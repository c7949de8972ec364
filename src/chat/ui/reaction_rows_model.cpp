/*
 * Serves the reaction rows handed over at construction to the page by role. Nothing here changes
 * them afterwards, so there are no change signals, and other rows need another model.
 */
#include "chat/ui/reaction_rows_model.h"

#include "chat/ui/bubble_facts.h"

ReactionRowsModel::ReactionRowsModel(QList<ReactionSheetRow> rows, QObject* parent)
    : QAbstractListModel(parent), _rows(std::move(rows)) {}

int ReactionRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant ReactionRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const ReactionSheetRow& row = _rows.at(index.row());
    switch (Role(role)) {
        case NodeNumRole:
            // Node numbers, counts and mirror ids go out as double, the script's number type,
            // which holds whole numbers exactly up to 2^53.
            return double(row.nodeNum);
        case ShortNameRole:
            return row.shortName;
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case EmojiRole:
            return row.emoji;
        case RelayChipRole:
            return row.relayChip;
        case RelayCountRole:
            return double(row.relayCount);
        case MirrorIdRole:
            return double(row.mirrorId);
        case RelayHintRole:
            // Worked out from the count at each read, so the row stores no second text to keep in
            // step.
            return relayHint(row.relayCount);
    }
    // Roles outside the enum, such as Qt::DisplayRole, end here with an empty value.
    return {};
}

QHash<int, QByteArray> ReactionRowsModel::roleNames() const {
    return {{NodeNumRole, "nodeNum"},       {ShortNameRole, "shortName"}, {TitleRole, "title"},
            {SubtitleRole, "subtitle"},     {EmojiRole, "emoji"},         {RelayChipRole, "relayChip"},
            {RelayCountRole, "relayCount"}, {MirrorIdRole, "mirrorId"},   {RelayHintRole, "relayHint"}};
}
