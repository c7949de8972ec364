#include "nodes/telemetry_metric.h"

#include <cmath>

QString Metric::format(double value) const {
    // QString::number rounds an exact decimal half away from zero (unlike printf).
    QString text = QString::number(value, 'f', decimals);
    // A small negative value that rounds to zero is shown as plain zero, not "-0.0".
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0.0) text.remove(0, 1);
    if (!unit.isEmpty()) text += QLatin1Char(' ') + unit;
    return text;
}

bool Metric::accepts(double value) const { return std::isfinite(value) && min <= value && value <= max; }

std::optional<double> Metric::readFrom(const durazodaze::Telemetry& report) const {
    if (!read) return std::nullopt;
    return read(report);
}
