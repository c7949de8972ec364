/*
 * Checks coordinates and converts degrees and metres to 32-bit integers, with limits for values
 * that do not fit.
 */
#include "mesh/coordinate_units.h"

#include <cmath>
#include <limits>

namespace {

qint32 _roundToInt32(double value) {
    if (std::isnan(value)) return 0;
    // std::round takes halves away from zero.
    const double rounded = std::round(value);
    // Compared before the cast, because converting an out-of-range double to an integer is
    // undefined.
    if (rounded <= double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    if (rounded >= double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}

}  // namespace

bool isValidCoordinate(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

// 52.5 becomes 525000000; 180 degrees still fits.
qint32 degreesE7(double degrees) { return _roundToInt32(degrees * 1e7); }

std::optional<qint32> wholeMetres(const std::optional<double>& metres) {
    if (!metres || !std::isfinite(*metres)) return std::nullopt;
    return _roundToInt32(*metres);
}
