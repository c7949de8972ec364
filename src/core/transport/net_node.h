#pragma once

#include <QString>

// One radio found on the local network.
struct NetNode {
    QString title;
    QString host;  // an IPv4 address or a host name, without a trailing dot
    int port = 0;

    // "[" + host + "]:" + port when the host contains ":", else host + ":" + port.
    QString address() const;

    bool operator==(const NetNode&) const = default;
};
