/*
 * Reads the wall clock, which can step backwards when it is set.
 */
#include "nodes/system_clock.h"

Instant SystemClock::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}
