#pragma once

#include "config/remote_pins.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

// The rows of a GPIO pin list: number, name and type of each pin. A change of the number of
// pins removes and inserts every row, so that the inputs of the rows start fresh; an edit of a
// pin changes its row only.
class PinRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the form view")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { GpioRole = Qt::UserRole + 1, NameRole, TypeRole };

    explicit PinRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const RemotePins& pins() const { return _pins; }
    void setPins(const RemotePins& pins);

signals:
    void countChanged();

private:
    RemotePins _pins;
};
