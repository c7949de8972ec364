/*
 * Serves one list of the connection screen to views by role and hands out whole rows by number. A
 * new list goes through the base's applyRows, and the count notification is derived from the
 * model's own insert, remove and reset signals.
 */
#include "connection/ui/connection_rows_model.h"

ConnectionRowsModel::ConnectionRowsModel(QObject* parent) : KeyedListModel(parent) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &ConnectionRowsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ConnectionRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ConnectionRowsModel::countChanged);
}

void ConnectionRowsModel::setRows(const QList<ConnectionRow>& rows) { applyRows(rows); }

// A row number may be out of date after a list change, so one outside the list gives no row
// instead of reaching rowAt.
std::optional<ConnectionRow> ConnectionRowsModel::at(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return rowAt(row);
}

QVariant ConnectionRowsModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const ConnectionRow& row = rowAt(index.row());
    switch (role) {
        case TitleRole:
        case Qt::DisplayRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case DetailRole:
            return row.detail;
        case KindRole:
            return row.kind;
        case AddressRole:
            return row.address;
        case NameRole:
            return row.name;
        case LinesRole:
            // The newline is added only when there is a detail, so a row without one gets no blank
            // second line.
            return row.detail.isEmpty() ? row.subtitle : row.subtitle + QLatin1Char('\n') + row.detail;
        default:
            return {};
    }
}

QHash<int, QByteArray> ConnectionRowsModel::roleNames() const {
    return {{TitleRole, "title"},     {SubtitleRole, "subtitle"}, {DetailRole, "detail"}, {KindRole, "kind"},
            {AddressRole, "address"}, {NameRole, "name"},         {LinesRole, "lines"}};
}
