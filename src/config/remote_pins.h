#pragma once

#include <QList>
#include <QString>

// One GPIO pin that the remote hardware module offers to the mesh.
struct RemotePin {
    qint64 gpio = 0;
    QString name;
    // The number of a RemoteHardwarePinType value: 0 unknown, 1 digital read, 2 digital write.
    int type = 0;

    bool operator==(const RemotePin&) const = default;
};

// The list of offered pins, edited as one value of a settings form. Equal only when the same
// entries stand in the same order, so that reordering the pins counts as an edit.
struct RemotePins {
    QList<RemotePin> pins;

    bool operator==(const RemotePins&) const = default;
};
