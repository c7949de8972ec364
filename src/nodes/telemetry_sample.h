#pragma once

#include "core/proto/messages.h"
#include "nodes/instant.h"
#include "nodes/telemetry_chart_scale.h"
#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_metric.h"
#include "store/tables/telemetry_log_data.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>

// Values by metric key, in the order they were taken.
using MetricValues = QList<QPair<QString, double>>;

// The metrics of each chart, by chart title, in the order of each chart's first metric.
using ChartGroups = QList<QPair<QString, QList<Metric>>>;

// One decoded telemetry report; immutable.
struct TelemetrySample {
    QDateTime time;  // the report's stored time
    // The valid values in table order; a derived "dewPoint" comes last.
    MetricValues values;
    // Values that were present but outside their metric's range, or not finite.
    MetricValues rejected;
    // The battery level was above 100: the radio runs on external power.
    bool powered = false;

    // No values, no rejected values and not powered.
    bool isEmpty() const;
    // The valid value of that key, or nothing.
    std::optional<double> value(const QString& key) const;

    bool operator==(const TelemetrySample&) const = default;
};

// The sample of one report: every metric of the kind that the report carries is taken into
// `values` when valid, else into `rejected`. A battery level above 100 only sets `powered`. For
// the environment kind a dew point is added from the valid temperature and a humidity in (0, 100].
TelemetrySample parseSample(TelemetryKind kind, const QDateTime& time, const durazodaze::Telemetry& report);

// The samples of stored reports of the kind, in the order given (the telemetry screens pass the
// newest 2000 rows oldest first): each row's Telemetry is parsed with its stored time; empty
// samples and rows whose data does not decode are left out.
QList<TelemetrySample> parseSamples(TelemetryKind kind, const QList<TelemetryLogData>& rows);

// The samples at most `period` old at `now` (a sample exactly one period old stays), in order;
// all of them when there is no period.
QList<TelemetrySample> inPeriod(const QList<TelemetrySample>& samples, std::optional<std::chrono::microseconds> period,
                                Instant now);

// The charts that the samples fill: the kind's charted metrics whose key occurs among the valid
// values of at least one sample, grouped by chart title.
ChartGroups chartGroups(TelemetryKind kind, const QList<TelemetrySample>& samples);

// The (time, value) points of one key, for each sample in order that has a valid value of it.
QList<ChartPoint> series(const QList<TelemetrySample>& samples, const QString& key);
