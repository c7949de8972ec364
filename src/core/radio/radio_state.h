#pragma once

#include <QString>

// The state of the link to the radio, in the order the connection goes through them.
enum class RadioState {
    idle,
    connecting,
    configuring,
    loadingNodes,
    ready,
    waitingReconnect,
};

// The value's name as reports show it ("loadingNodes").
QString radioStateName(RadioState state);
// The value's full text form ("RadioState.loadingNodes").
QString radioStateText(RadioState state);
