#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>

// The rows of a channel list, one per slot in index order: the slot's index, title, role text,
// lock and, on the share page, whether the slot is chosen. New rows are applied row by row:
// slots that came or went are inserted or removed, changed slots announce their change.
class ChannelRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the channel screens")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    struct Row {
        int slot = 0;
        QString title;
        QString subtitle;
        bool locked = false;
        bool checked = false;

        bool operator==(const Row&) const = default;
    };
    enum Role { SlotRole = Qt::UserRole + 1, TitleRole, SubtitleRole, LockedRole, CheckedRole };

    explicit ChannelRowsModel(QObject* parent = nullptr);

    const QList<Row>& rows() const { return _rows; }
    // Takes the new rows (ascending slots).
    void setRows(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> _rows;
};
