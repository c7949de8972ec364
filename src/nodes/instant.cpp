/*
 * Converts between QDateTime and the microsecond Instant; flooring takes instants before 1970 back
 * to the earlier millisecond, not towards zero.
 */
#include "nodes/instant.h"

Instant instantOf(const QDateTime& time) {
    if (!time.isValid()) return Instant{};
    return Instant{std::chrono::milliseconds(time.toMSecsSinceEpoch())};
}

QDateTime localDateTime(Instant instant) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}
