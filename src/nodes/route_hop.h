#pragma once

#include <QtGlobal>

#include <optional>

// One node on a traceroute path with the signal-to-noise ratio measured where the packet
// arrived at it, in dB; nothing when it was not measured.
struct RouteHop {
    quint32 num = 0;
    std::optional<double> snr;

    bool operator==(const RouteHop&) const = default;
};
