#pragma once

#include "nodes/clock.h"

#include <atomic>

// A clock that reads the instant it was last set to, for tests that replay a mesh recorded at
// another time or move time on by hand.
class HeldClock final : public Clock {
public:
    explicit HeldClock(Instant at) : _at(at.time_since_epoch().count()) {}
    explicit HeldClock(const QDateTime& at) : HeldClock(instantOf(at)) {}

    Instant now() const override { return Instant{std::chrono::microseconds(_at.load(std::memory_order_relaxed))}; }
    void set(Instant at) { _at.store(at.time_since_epoch().count(), std::memory_order_relaxed); }
    void set(const QDateTime& at) { set(instantOf(at)); }

private:
    std::atomic<qint64> _at;
};
