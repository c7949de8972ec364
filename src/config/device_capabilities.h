#pragma once

#include <QString>

#include <optional>

// What the section models need to know of the connected radio; derived again on every build of
// a radio page.
struct DeviceCapabilities {
    // Firmware version text; empty when the radio did not report one.
    QString firmware;
    bool hasEthernet = false;
    bool hasWifi = false;
    // The HardwareModel number.
    int hwModel = 0;
    // The primary channel has no key or a one-byte key.
    bool primaryPublic = false;
    // The Config_DeviceConfig_Role number.
    int role = 0;
    // XEdDSA signing support from the device metadata; none without metadata.
    std::optional<bool> xeddsa;

    bool operator==(const DeviceCapabilities&) const = default;
};
