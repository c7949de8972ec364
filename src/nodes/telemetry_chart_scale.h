#pragma once

#include <QDateTime>
#include <QList>

#include <chrono>
#include <optional>

// Scaling of the telemetry charts: thinning of a metric's points into time buckets with
// holes where the node was silent, a readable value axis and the time grid.

// One value of a metric at one time (a sample's time and one of its valid values).
struct ChartPoint {
    QDateTime time;
    double value = 0.0;

    bool operator==(const ChartPoint&) const = default;
};

// A thinned series: points in time order; an empty element (a gap) tells the chart to break
// the line there.
using ChartSeries = QList<std::optional<ChartPoint>>;

// The value axis of a chart.
struct AxisScale {
    int digits = 0;     // decimals of the axis labels
    double max = 0.0;   // top of the axis
    double min = 0.0;   // bottom of the axis
    double step = 0.0;  // distance between horizontal grid lines
};

// Averages the points into about 96 buckets of the period [from, to] (points outside count
// like the others). Each bucket becomes one point at its mean time and mean value; a gap is
// placed before a bucket whose mean time is more than three times the larger of the bucket
// width and the typical spacing of the points after the previous one.
ChartSeries chartSeries(const QList<ChartPoint>& points, const QDateTime& from, const QDateTime& to);

// A value axis over [low, high] with about four grid intervals of 1, 2, 2.5 or 5 times a power
// of ten; a flat range still gets an axis 2 % of its value high. With floorAtZero the bottom is
// never below 0. Values that are not finite give the axis 0..1 with step 1.
AxisScale niceAxis(bool floorAtZero, double low, double high);

// The grid step of the time axis: the first of 5, 15, 30 min, 1, 2, 3, 6, 12 h, 1, 2, 7, 14,
// 30 days that splits the span into at most five steps; 30 days when none does.
std::chrono::milliseconds timeStep(std::chrono::milliseconds span);

// Grid times from `from` to `to`, both included, on local clock boundaries: multiples of the
// step's minutes within the hour, multiples of the step's hours within the day, or local
// midnights (calendar days, so daylight-saving changes keep the grid on midnight). Returned
// in local time. An empty list for a step that is not positive or invalid times.
QList<QDateTime> timeTicks(const QDateTime& from, const QDateTime& to, std::chrono::milliseconds step);
