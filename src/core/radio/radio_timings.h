#pragma once

#include <chrono>

// Every period and limit of the radio session and its send queue. The defaults are the
// program's; tests shorten them or drive them from a manual clock.
struct RadioTimings {
    // Heartbeat period over TCP, and over the other links (serial, Bluetooth LE).
    std::chrono::milliseconds heartbeatTcp{15000};
    std::chrono::milliseconds heartbeatOther{60000};
    // How long after a heartbeat any frame or log chunk counts as its answer.
    std::chrono::milliseconds heartbeatAnswer{5000};
    // Node-database watchdog: how long the download may go without a node entry.
    std::chrono::milliseconds nodesWatch{10000};
    // Delay before reconnecting, and the shorter one after a Bluetooth GATT error (status 133).
    std::chrono::milliseconds reconnect{5000};
    std::chrono::milliseconds reconnectAfterGattError{1000};
    // How long the send queue waits for the radio's queue report of a packet, and for the
    // mesh acknowledgement of a packet that asked for one.
    std::chrono::milliseconds queueReport{5000};
    std::chrono::milliseconds acknowledgement{300000};
    // How long a disconnection waits for the disconnect notice to be written before it closes
    // the link anyway.
    std::chrono::milliseconds disconnectNotice{2000};
};
