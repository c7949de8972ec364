#include "nodes/instant.h"

#include <atomic>
#include <limits>

namespace {

// Microseconds since the epoch of the held instant; the lowest value when none is held.
constexpr qint64 kNotHeld = std::numeric_limits<qint64>::min();
std::atomic<qint64> gHeldInstant{kNotHeld};

}  // namespace

void holdCurrentInstant(std::optional<Instant> instant) {
    gHeldInstant.store(instant ? qint64(instant->time_since_epoch().count()) : kNotHeld, std::memory_order_relaxed);
}

Instant currentInstant() {
    const qint64 held = gHeldInstant.load(std::memory_order_relaxed);
    if (held != kNotHeld) return Instant{std::chrono::microseconds(held)};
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
