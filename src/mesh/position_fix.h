#pragma once

#include <QDateTime>

#include <optional>

// One position fix of the computer (from the location service, or typed by the user).
struct PositionFix {
    // Metres above sea level; none when the fix has no altitude.
    std::optional<double> altitude;
    // Degrees: latitude −90 … 90, longitude −180 … 180.
    double lat = 0.0;
    double lon = 0.0;
    // When the fix was taken (local time).
    QDateTime time;

    bool operator==(const PositionFix&) const = default;
};
