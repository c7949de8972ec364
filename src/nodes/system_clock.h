#pragma once

#include "nodes/clock.h"

// The system's clock, at microsecond precision.
class SystemClock final : public Clock {
public:
    Instant now() const override;
};
