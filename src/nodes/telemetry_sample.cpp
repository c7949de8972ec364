/*
 * Turns stored telemetry reports into samples and samples into chart data. parseSample runs a
 * report through the metric table and sorts what it finds into valid and rejected values.
 * chartGroups then picks the charts that have something to draw, and series extracts the points of
 * one metric. Values are matched to metrics by key throughout.
 */
#include "nodes/telemetry_sample.h"

#include "core/proto/wire.h"
#include "nodes/telemetry_metrics.h"

#include <QSet>

#include <cmath>

namespace {

const QString _battery = QStringLiteral("battery");
const QString _temperature = QStringLiteral("temperature");
const QString _humidity = QStringLiteral("humidity");
const QString _dewPoint = QStringLiteral("dewPoint");

// A linear search suffices for the few values of one sample.
std::optional<double> _find(const MetricValues& values, const QString& key) {
    for (const auto& [name, value] : values) {
        if (name == key) return value;
    }
    return std::nullopt;
}

// Magnus–Tetens dew point in °C of a temperature in °C and a relative humidity in percent.
double _dewPointOf(double temperature, double humidity) {
    // Example: 20 °C at 50 % gives gamma ≈ -0.693 + 1.339 = 0.646 and a dew point of about 9.3 °C.
    // At 100 % the logarithm is 0 and the result is the temperature itself.
    constexpr double b = 17.62;
    constexpr double c = 243.12;
    const double gamma = std::log(humidity / 100.0) + b * temperature / (c + temperature);
    return c * gamma / (b - gamma);
}

}  // namespace

bool TelemetrySample::isEmpty() const { return values.isEmpty() && rejected.isEmpty() && !powered; }

std::optional<double> TelemetrySample::value(const QString& key) const { return _find(values, key); }

TelemetrySample parseSample(TelemetryKind kind, const QDateTime& time, const durazodaze::Telemetry& report) {
    TelemetrySample sample;
    sample.time = time;
    for (const Metric& metric : metricsOf(kind)) {
        const std::optional<double> value = metric.readFrom(report);
        // Also skips the dew point, which has no reader.
        if (!value) continue;
        // Above 100 the battery level signals external power; it is no percentage.
        if (metric.key == _battery && *value > 100) {
            // A level of 101 ends up in neither list, while exactly 100 is still an ordinary
            // value.
            sample.powered = true;
            continue;
        }
        if (metric.accepts(*value))
            sample.values.append({metric.key, *value});
        else
            sample.rejected.append({metric.key, *value});
    }
    // Runs after the loop because both inputs must have been accepted; a rejected temperature or
    // humidity yields no dew point.
    if (kind == TelemetryKind::environment) {
        const std::optional<double> temperature = sample.value(_temperature);
        const std::optional<double> humidity = sample.value(_humidity);
        // A humidity of 0 is a valid value but has no finite logarithm, so it gets no dew point.
        if (temperature && humidity && *humidity > 0 && *humidity <= 100)
            sample.values.append({_dewPoint, _dewPointOf(*temperature, *humidity)});
    }
    return sample;
}

QList<TelemetrySample> parseSamples(TelemetryKind kind, const QList<TelemetryLogData>& rows) {
    QList<TelemetrySample> samples;
    samples.reserve(rows.size());
    for (const TelemetryLogData& row : rows) {
        durazodaze::Telemetry report;
        try {
            report = fromBuffer<durazodaze::Telemetry>(row.data);
        } catch (const InvalidMessageError&) {
            continue;  // one unreadable report must not hide the others
        }
        TelemetrySample sample = parseSample(kind, row.time, report);
        if (!sample.isEmpty()) samples.append(std::move(sample));
    }
    return samples;
}

QList<TelemetrySample> inPeriod(const QList<TelemetrySample>& samples, std::optional<std::chrono::microseconds> period,
                                Instant now) {
    if (!period) return samples;
    QList<TelemetrySample> kept;
    for (const TelemetrySample& sample : samples) {
        // A sample dated after `now` has a negative age and is kept.
        if (now - instantOf(sample.time) <= *period) kept.append(sample);
    }
    return kept;
}

ChartGroups chartGroups(TelemetryKind kind, const QList<TelemetrySample>& samples) {
    // Only valid values count, so a metric with nothing but rejected values opens no chart.
    QSet<QString> present;
    for (const TelemetrySample& sample : samples) {
        for (const auto& entry : sample.values) present.insert(entry.first);
    }
    ChartGroups groups;
    for (const Metric& metric : metricsOf(kind)) {
        if (!metric.chartGroup || !present.contains(metric.key)) continue;
        // Groups are merged by title, even if other metrics stand between them in the table; a new
        // title goes to the end.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == *metric.chartGroup; });
        if (group == groups.end())
            groups.append({*metric.chartGroup, {metric}});
        else
            group->second.append(metric);
    }
    return groups;
}

QList<ChartPoint> series(const QList<TelemetrySample>& samples, const QString& key) {
    QList<ChartPoint> points;
    for (const TelemetrySample& sample : samples) {
        // Samples without the key leave no placeholder; chartSeries finds gaps from the times
        // alone.
        if (const std::optional<double> value = sample.value(key)) points.append(ChartPoint{sample.time, *value});
    }
    return points;
}
