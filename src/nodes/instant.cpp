#include "nodes/instant.h"

Instant currentInstant() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

Instant instantOf(const QDateTime& time) {
    if (!time.isValid()) return Instant{};
    return Instant{std::chrono::milliseconds(time.toMSecsSinceEpoch())};
}

QDateTime localDateTime(Instant instant) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}
