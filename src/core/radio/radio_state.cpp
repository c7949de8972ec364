/*
 * Turns a RadioState into text, with radioStateText building on the bare name from radioStateName.
 */
#include "core/radio/radio_state.h"

QString radioStateName(RadioState state) {
    switch (state) {
        case RadioState::idle:
            return QStringLiteral("idle");
        case RadioState::connecting:
            return QStringLiteral("connecting");
        case RadioState::configuring:
            return QStringLiteral("configuring");
        case RadioState::loadingNodes:
            return QStringLiteral("loadingNodes");
        case RadioState::ready:
            return QStringLiteral("ready");
        case RadioState::waitingReconnect:
            return QStringLiteral("waitingReconnect");
    }
    // Only a value outside the enumerators gets here and gives a null string, so radioStateText
    // would yield just "RadioState.".
    return {};
}

QString radioStateText(RadioState state) { return QStringLiteral("RadioState.") + radioStateName(state); }
