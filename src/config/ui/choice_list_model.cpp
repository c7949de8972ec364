/*
 * Serves label and number pairs to a drop-down and updates them by position, so a view is not
 * reset when the choices change. setEntries first rewrites the rows both lists share, then adds or
 * removes the tail.
 */
#include "config/ui/choice_list_model.h"

ChoiceListModel::ChoiceListModel(QObject* parent) : QAbstractListModel(parent) {}

int ChoiceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _entries.size()) return {};
    const ChoiceEntry& entry = _entries[index.row()];
    if (role == LabelRole || role == Qt::DisplayRole) return entry.label;
    if (role == ValueRole) return QVariant::fromValue(entry.value);
    return {};
}

QHash<int, QByteArray> ChoiceListModel::roleNames() const { return {{LabelRole, "label"}, {ValueRole, "value"}}; }

void ChoiceListModel::setEntries(const ChoiceEntries& entries) {
    const int common = int(std::min(_entries.size(), entries.size()));
    const int oldCount = int(_entries.size());
    // Going from A, B, C to A, D announces row 1 as changed and then removes row 2. Entries are
    // not matched by value, so one that moves shows up as changed rows.
    for (int row = 0; row < common; ++row) {
        if (_entries[row] == entries[row]) continue;
        _entries[row] = entries[row];
        emit dataChanged(index(row), index(row));
    }
    if (entries.size() > oldCount) {
        beginInsertRows({}, oldCount, int(entries.size()) - 1);
        // The shared rows already equal the new ones, so assigning the whole list only adds the
        // tail, which is exactly the range announced.
        _entries = entries;
        endInsertRows();
    } else if (entries.size() < oldCount) {
        beginRemoveRows({}, int(entries.size()), oldCount - 1);
        _entries = entries;
        endRemoveRows();
    }
    if (oldCount != _entries.size()) emit countChanged();
}

// With duplicate values the first row wins.
int ChoiceListModel::indexOf(qint64 value) const {
    for (int row = 0; row < _entries.size(); ++row)
        if (_entries[row].value == value) return row;
    return -1;
}
