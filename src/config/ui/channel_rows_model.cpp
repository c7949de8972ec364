/*
 * Keeps a flat list of channel rows and turns each new list into the smallest row changes it can,
 * with the slot number as a row's identity. A view thus keeps its state for rows that stay.
 * setRows does the work in one walk over both lists, which is correct only while both are in
 * ascending slot order.
 */
#include "config/ui/channel_rows_model.h"

ChannelRowsModel::ChannelRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void ChannelRowsModel::setRows(const QList<Row>& rows) {
    // With old slots 0, 1, 3 and new slots 0, 2, 3, row 0 is compared in place, slot 1 is removed,
    // slot 2 is inserted at row 1, and slot 3 is matched at row 2. The count is 3 before and
    // after, so countChanged stays silent.
    const int before = int(_rows.size());
    int at = 0;
    for (const Row& row : rows) {
        // Slots that are gone before this one.
        int gone = at;
        while (gone < _rows.size() && _rows[gone].slot < row.slot) ++gone;
        if (gone > at) {
            beginRemoveRows({}, at, gone - 1);
            _rows.remove(at, gone - at);
            endRemoveRows();
        }
        if (at < _rows.size() && _rows[at].slot == row.slot) {
            // The comparison covers the whole row, so an unchanged one sends no signal.
            if (!(_rows[at] == row)) {
                _rows[at] = row;
                emit dataChanged(index(at), index(at));
            }
        } else {
            beginInsertRows({}, at, at);
            _rows.insert(at, row);
            endInsertRows();
        }
        ++at;
    }
    // What remains lies beyond the last new slot; for an empty new list that is the whole model.
    if (at < _rows.size()) {
        beginRemoveRows({}, at, int(_rows.size()) - 1);
        _rows.remove(at, _rows.size() - at);
        endRemoveRows();
    }
    if (_rows.size() != before) emit countChanged();
}

int ChannelRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant ChannelRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const Row& row = _rows[index.row()];
    switch (role) {
        case SlotRole:
            return row.slot;
        case Qt::DisplayRole:
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case LockedRole:
            return row.locked;
        case CheckedRole:
            return row.checked;
    }
    return {};
}

QHash<int, QByteArray> ChannelRowsModel::roleNames() const {
    return {{SlotRole, "slot"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {LockedRole, "locked"},
            {CheckedRole, "checked"}};
}
