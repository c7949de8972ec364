#pragma once

#include <QString>

// One row of the connection screen's lists (recent endpoints, radios on the network, Bluetooth
// devices, serial ports): what it shows and where a tap connects.
struct ConnectionRow {
    QString key;  // unique within its list
    QString title;
    QString subtitle;  // first line under the title
    QString detail;    // second line (the node id of a recent endpoint); may be empty
    QString kind;      // endpoint kind name: "ble", "tcp" or "serial"
    QString address;   // the endpoint's address
    QString name;      // the endpoint's name; may be empty

    bool operator==(const ConnectionRow&) const = default;
};
