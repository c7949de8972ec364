#pragma once

#include "nodes/instant.h"

// Where "now" is read: the instant every age, relative time ("5 мин назад") and "heard within"
// rule counts from. The program has one (its provider container's), the system's clock unless it
// was started on another; rules themselves take "now" as an argument.
class Clock {
public:
    virtual ~Clock() = default;

    // The current instant; safe to call from any thread.
    virtual Instant now() const = 0;
};
