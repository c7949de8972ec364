#pragma once

#include "core/proto/messages.h"

#include <QString>

#include <functional>
#include <optional>

// One value that a kind of telemetry report can carry, with how it is read, shown, charted and
// checked. Rows of the metric table; immutable.
struct Metric {
    // Takes the value from a report: nothing when the report's metrics message of the metric's
    // kind does not carry the field (field presence, not a zero test) or the report is of another
    // kind.
    using Reader = std::function<std::optional<double>(const durazodaze::Telemetry&)>;

    QString key;         // unique within its kind; the key of sample values
    QString label;       // full Russian name (chart legends)
    QString shortLabel;  // compact name (tooltips, value table heads)
    QString unit;        // shown after the number; may be empty
    Reader read;         // never set for derived values
    int decimals = 0;
    std::optional<QString> chartGroup;  // title of the chart that draws it; none = never charted
    double min = 0.0;                   // valid range, both bounds included; ±infinity = no bound
    double max = 0.0;

    // The value with exactly `decimals` digits after a decimal point (an exact half of the last
    // digit rounds away from zero), then a blank and the unit when there is one ("3.70 В", "57").
    // A value that rounds to zero is written without a minus sign.
    QString format(double value) const;

    // Whether the value is a finite number within the valid range.
    bool accepts(double value) const;

    // The value read from the report, or nothing (also for a metric without a reader).
    std::optional<double> readFrom(const durazodaze::Telemetry& report) const;
};
