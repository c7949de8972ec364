/*
 * Maps each adapter state to a fixed text through a switch without a default case.
 */
#include "core/transport/ble_central.h"

QString bleAdapterStateName(BleAdapterState state) {
    switch (state) {
        case BleAdapterState::unknown:
            return QStringLiteral("unknown");
        case BleAdapterState::resetting:
            return QStringLiteral("resetting");
        case BleAdapterState::unsupported:
            return QStringLiteral("unsupported");
        case BleAdapterState::unauthorized:
            return QStringLiteral("unauthorized");
        case BleAdapterState::poweredOff:
            return QStringLiteral("poweredOff");
        case BleAdapterState::poweredOn:
            return QStringLiteral("poweredOn");
    }
    // A value outside the enumerators, such as one cast from an integer, ends here as a null
    // string.
    return {};
}
