/*
 * Serves the pins as a flat list and picks the narrowest notice for a new one: none for an equal
 * list, single rows for equal length, a full remove and insert otherwise.
 */
#include "config/ui/pin_rows_model.h"

PinRowsModel::PinRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int PinRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_pins.pins.size()); }

QVariant PinRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _pins.pins.size()) return {};
    const RemotePin& pin = _pins.pins[index.row()];
    switch (role) {
        case GpioRole:
            return QVariant::fromValue(pin.gpio);
        case NameRole:
            return pin.name;
        case TypeRole:
            return pin.type;
        default:
            return {};
    }
}

QHash<int, QByteArray> PinRowsModel::roleNames() const {
    return {{GpioRole, "gpio"}, {NameRole, "name"}, {TypeRole, "type"}};
}

void PinRowsModel::setPins(const RemotePins& pins) {
    if (pins == _pins) return;
    if (pins.pins.size() == _pins.pins.size()) {
        for (int row = 0; row < pins.pins.size(); ++row) {
            // When only the second of three pins was renamed, only row 1 is announced and the
            // other rows keep their state.
            if (pins.pins[row] == _pins.pins[row]) continue;
            _pins.pins[row] = pins.pins[row];
            emit dataChanged(index(row), index(row));
        }
        return;
    }
    if (!_pins.pins.isEmpty()) {
        // The last row is inclusive: going from two pins to three removes rows 0 to 1, then
        // inserts rows 0 to 2. An empty list would give a last row of -1, hence the checks around
        // both steps.
        beginRemoveRows({}, 0, int(_pins.pins.size()) - 1);
        _pins.pins.clear();
        endRemoveRows();
    }
    if (!pins.pins.isEmpty()) {
        beginInsertRows({}, 0, int(pins.pins.size()) - 1);
        _pins = pins;
        endInsertRows();
    }
    emit countChanged();
}
