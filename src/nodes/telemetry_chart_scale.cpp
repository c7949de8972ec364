/*
 * Prepares what a telemetry chart draws: a thinned series, a value axis and time ticks.
 * chartSeries averages points in time buckets and puts an empty entry where the line should break.
 * niceAxis widens a value range to multiples of a round step. timeStep picks a tick spacing for a
 * span, and timeTicks lays such a spacing out on local clock times. The functions share only
 * constants and can be called in any order.
 */
#include "nodes/telemetry_chart_scale.h"

#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr qint64 _buckets = 96;
constexpr qint64 _dayMs = 86400000;

// Division rounding towards minus infinity (C++ division truncates towards zero).
qint64 _floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    // For -1 / 10 the truncated 0 becomes -1, so a point just before `from` gets its own bucket
    // and not a share of bucket 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

struct Bucket {
    double sum = 0.0;
    qint64 count = 0;
    qint64 offsetSum = 0;  // milliseconds after `from`, summed
};

constexpr std::array<std::chrono::milliseconds, 13> _timeSteps = {
    5min, 15min, 30min, 1h, 2h, 3h, 6h, 12h, 24h, 48h, 168h, 336h, 720h,
};

}  // namespace

ChartSeries chartSeries(const QList<ChartPoint>& points, const QDateTime& from, const QDateTime& to) {
    ChartSeries out;
    if (points.isEmpty()) return out;

    // Local date-times are costly to convert, so each point's time is read once.
    std::vector<qint64> times;
    times.reserve(points.size());
    for (const ChartPoint& point : points) times.push_back(point.time.toMSecsSinceEpoch());

    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 span = to.toMSecsSinceEpoch() - fromMs;
    // Rounded up: a day gives 15 minutes, a span of 97 ms gives 2 ms. A point exactly at `to` can
    // open a 97th bucket. An empty or reversed range takes width 1, which avoids dividing by zero.
    const qint64 width = span > 0 ? (span + _buckets - 1) / _buckets : 1;

    // Ordered by index, so the means come out in time order. A bucket exists only once a point
    // falls in it, so its count is never 0.
    std::map<qint64, Bucket> buckets;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const qint64 offset = times[size_t(i)] - fromMs;
        Bucket& bucket = buckets[_floorDiv(offset, width)];
        bucket.sum += points.at(i).value;
        bucket.count += 1;
        bucket.offsetSum += offset;
    }

    // Typical spacing: the upper median of the differences between neighbouring points.
    qint64 spacing = 0;
    if (times.size() > 1) {
        std::vector<qint64> gaps;
        gaps.reserve(times.size() - 1);
        // Relies on the points being in time order; otherwise differences turn negative and spoil
        // the median.
        for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        spacing = gaps[gaps.size() / 2];
    }
    // The larger of the two keeps a sparse but regular series in one piece. With 15-minute buckets
    // and readings every 30 minutes, the line breaks after more than 90 minutes.
    const qint64 gapLimit = 3 * std::max(width, spacing);

    std::optional<qint64> previousMean;
    for (const auto& [index, bucket] : buckets) {
        Q_UNUSED(index);
        // The mean of the times, fraction dropped: the mean offset rounded down, then moved
        // back to the epoch (the same as dividing the sum of epoch times).
        const qint64 meanMs = fromMs + _floorDiv(bucket.offsetSum, bucket.count);
        if (previousMean && meanMs - *previousMean > gapLimit) out.append(std::nullopt);
        out.append(ChartPoint{QDateTime::fromMSecsSinceEpoch(meanMs), bucket.sum / double(bucket.count)});
        previousMean = meanMs;
    }
    return out;
}

AxisScale niceAxis(bool floorAtZero, double low, double high) {
    const AxisScale fallback{0, 1.0, 0.0, 1.0};
    if (!std::isfinite(low) || !std::isfinite(high)) return fallback;

    const double mid = (low + high) / 2.0;
    const double minHeight = std::max(0.02 * std::fabs(mid), 0.001);
    // A flat or very narrow range is widened around its middle: 50 to 50 becomes 49.5 to 50.5.
    // Without this a zero height would reach the logarithm below.
    if (high - low < minHeight) {
        low = mid - minHeight / 2.0;
        high = mid + minHeight / 2.0;
    }
    const double rough = (high - low) / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log(rough) / std::log(10.0)));

    double step = 10.0 * magnitude;
    bool stepIsTwoAndHalf = false;
    // For 3 to 12, rough is 2.25 and magnitude 1, so the step is 2.5 and the axis runs from 2.5 to
    // 12.5. For 12 to 47, rough is 8.75 and the step is 10.
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * magnitude >= rough) {
            step = factor * magnitude;
            stepIsTwoAndHalf = factor == 2.5;
            break;
        }
    }
    // Catches extreme ranges whose step overflowed to infinity or shrank to 0.
    if (!std::isfinite(step) || step <= 0.0) return fallback;

    AxisScale axis;
    axis.step = step;
    axis.min = std::floor(low / step) * step;
    if (floorAtZero && axis.min < 0.0) axis.min = 0.0;
    axis.max = std::ceil(high / step) * step;
    // For -4 to 0 with the floor at zero both ends land on 0; one step of height is added.
    if (axis.max == axis.min) axis.max = axis.min + step;
    const int k = stepIsTwoAndHalf ? 1 : 0;
    // The extra digit is for the 2.5 family: a step of 2.5 needs 1 decimal and 0.25 needs 2, while
    // 0.2 needs 1.
    axis.digits = std::max(0, k - static_cast<int>(std::floor(std::log(step) / std::log(10.0))));
    return axis;
}

std::chrono::milliseconds timeStep(std::chrono::milliseconds span) {
    for (const std::chrono::milliseconds step : _timeSteps) {
        // The steps ascend, so the first that fits is the finest: 24 hours is 8 steps of 3h but 4
        // of 6h, so 6h is taken. Spans too long for every step get the last one.
        if (double(span.count()) / double(step.count()) <= 5.0) return step;
    }
    return _timeSteps.back();
}

QList<QDateTime> timeTicks(const QDateTime& from, const QDateTime& to, std::chrono::milliseconds step) {
    QList<QDateTime> ticks;
    // A step of 0 or less would keep the loop below from ever passing `end`.
    if (step.count() <= 0 || !from.isValid() || !to.isValid()) return ticks;

    const QDateTime start = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    const qint64 stepMs = step.count();
    const bool byDays = stepMs >= _dayMs;

    QDateTime tick;
    if (!byDays) {
        const qint64 stepMinutes = stepMs / 60000;
        const int minute = start.time().minute();
        int firstMinute = minute;
        if (stepMinutes >= 60)
            firstMinute = 0;
        else if (stepMinutes > 0)
            firstMinute = minute - int(minute % stepMinutes);
        int hour = start.time().hour();
        const qint64 stepHours = stepMs / 3600000;
        if (stepHours > 1 && stepHours < 24) {
            // Aligned to the clock: from 14:40 with a 3h step the start is 12:00, and the first
            // tick kept is 15:00.
            hour -= int(hour % stepHours);
            firstMinute = 0;
        }
        tick = QDateTime(start.date(), QTime(hour, firstMinute));
        // A clock time skipped by a daylight-saving change does not exist locally; take it
        // at the offset of `from` instead, which puts it just before `from`.
        if (!tick.isValid())
            tick = QDateTime(start.date(), QTime(hour, firstMinute), Qt::OffsetFromUTC, start.offsetFromUtc())
                       .toLocalTime();
    } else {
        tick = start.date().startOfDay();
    }

    const qint64 stepDays = stepMs / _dayMs;
    while (tick.isValid() && tick <= end) {
        // The aligned start may lie before the range, so it is stepped over and not shown.
        if (tick >= start) ticks.append(tick);
        // Day steps go by the calendar, which keeps ticks at the start of the day when a
        // daylight-saving change makes a day 23 or 25 hours long.
        tick = byDays ? tick.date().addDays(stepDays).startOfDay() : tick.addMSecs(stepMs);
    }
    return ticks;
}
