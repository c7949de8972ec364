#pragma once

#include "chat/ui/reaction_sheet.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

// The rows of one tab of the reactions sheet: one reaction each, who sent it, when and how it
// came, and the gateway chip of a mirrored one.
class ReactionRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the reactions sheet makes its rows")

public:
    enum Role {
        NodeNumRole = Qt::UserRole + 1,
        ShortNameRole,
        TitleRole,
        SubtitleRole,
        EmojiRole,
        RelayChipRole,
        RelayCountRole,
        MirrorIdRole,
        RelayHintRole,  // the gateway chip's tooltip
    };

    explicit ReactionRowsModel(QList<ReactionSheetRow> rows, QObject* parent = nullptr);

    const QList<ReactionSheetRow>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ReactionSheetRow> _rows;
};
