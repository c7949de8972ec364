/*
 * Checks the arithmetic behind a telemetry chart: averaging points into time buckets with a gap
 * where a node was silent, rounding a value range to an axis, and choosing and placing time ticks.
 * The series tests build points as millisecond offsets from one fixed UTC midnight and turn the
 * results back into offsets, so the local zone plays no part in them. The tick tests name a zone
 * first, then build wall-clock times, call timeTicks and compare the ticks as local text.
 */
#include "nodes/telemetry_chart_scale.h"
#include "support/local_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

using namespace std::chrono_literals;

namespace {

// The result carries no zone of its own: Qt reads it in the local zone, so a test has to build its
// LocalZone before the first call.
QDateTime _local(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// The chart tests use this as the start of their period, so an offset of 900000 ms is exactly the
// start of bucket 1 in a day of 15-minute buckets.
const QDateTime _t0 = QDateTime(QDate(2024, 5, 10), QTime(0, 0), Qt::UTC);

ChartPoint _at(qint64 offsetMs, double value) { return ChartPoint{_t0.addMSecs(offsetMs), value}; }

// p must hold a point: a gap in a series is an empty optional and has no time to read.
qint64 _ms(const std::optional<ChartPoint>& p) { return _t0.msecsTo(p->time); }

// ---- chartSeries ----

TEST(ChartSeries, NoPointsNoSeries) { EXPECT_TRUE(chartSeries({}, _t0, _t0.addDays(1)).isEmpty()); }

TEST(ChartSeries, OnePointStaysAlone) {
    const ChartSeries out = chartSeries({_at(3600000, 4.2)}, _t0, _t0.addDays(1));
    ASSERT_EQ(out.size(), 1);
    ASSERT_TRUE(out[0].has_value());
    EXPECT_EQ(out[0]->time, _t0.addMSecs(3600000));
    EXPECT_DOUBLE_EQ(out[0]->value, 4.2);
}

// All three offsets lie in bucket 0, which ends at 900000 ms. The time is (60000 + 120000 +
// 240000) / 3 = 140000 and the value (1 + 2 + 6) / 3 = 3, so a point sits where its reports were,
// not in the middle of its bucket.
TEST(ChartSeries, PointsOfOneBucketAverageAtTheirMeanTime) {
    // A day in 96 buckets of 15 minutes.
    const ChartSeries out = chartSeries({_at(60000, 1), _at(120000, 2), _at(240000, 6)}, _t0, _t0.addDays(1));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(_ms(out[0]), 140000);
    EXPECT_DOUBLE_EQ(out[0]->value, 3.0);

    // The mean time drops its fraction.
    const ChartSeries half = chartSeries({_at(0, 1), _at(1, 2)}, _t0, _t0.addDays(1));
    // The mean of 0 and 1 ms is 0.5 and becomes 0, while the mean value keeps its half.
    ASSERT_EQ(half.size(), 1);
    EXPECT_EQ(_ms(half[0]), 0);
    EXPECT_DOUBLE_EQ(half[0]->value, 1.5);
}

TEST(ChartSeries, SilenceOfFiveHoursInADayBreaksTheLine) {
    QList<ChartPoint> points;
    // One report every 10 minutes puts one or two points into each 15-minute bucket, so neither
    // run has an empty bucket of its own. The silence lies between minute 240 and minute 540.
    for (qint64 m = 0; m <= 240; m += 10) points.append(_at(m * 60000, double(m)));
    for (qint64 m = 540; m <= 720; m += 10) points.append(_at(m * 60000, double(m)));
    const ChartSeries out = chartSeries(points, _t0, _t0.addDays(1));

    qsizetype gaps = 0;
    qsizetype gapAt = -1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!out[i]) {
            ++gaps;
            gapAt = i;
        }
    }
    // These asserts guard the two neighbour lookups below: a gap at either end of the series would
    // have nothing to separate and would index past the list.
    ASSERT_EQ(gaps, 1);
    ASSERT_GT(gapAt, 0);
    ASSERT_LT(gapAt + 1, out.size());
    EXPECT_LE(_ms(out[gapAt - 1]), 240 * 60000);
    // Bucket 36 holds minutes 540 and 550, so its point lies at 545, not at 540.
    EXPECT_GE(_ms(out[gapAt + 1]), 540 * 60000);
    // Every point of the series falls in a 15-minute bucket: buckets 0..16 and 36..48.
    EXPECT_EQ(out.size() - gaps, 17 + 13);
    // Points come in time order.
    qint64 last = -1;
    // Starting from −1 lets a first point at offset 0 pass the strict comparison.
    for (const auto& p : out) {
        if (p) {
            EXPECT_GT(_ms(p), last);
            last = _ms(p);
        }
    }
}

TEST(ChartSeries, TypicalSpacingKeepsSparseSeriesWhole) {
    // A report every two hours: far more than three buckets apart, but that is the node's
    // usual rhythm, so the line is not broken.
    QList<ChartPoint> points;
    // Hour 24 is the end of the period itself and still yields a point, which makes 13.
    for (qint64 h = 0; h <= 24; h += 2) points.append(_at(h * 3600000, 1.0));
    const ChartSeries out = chartSeries(points, _t0, _t0.addDays(1));
    EXPECT_EQ(out.size(), 13);
    for (const auto& p : out) EXPECT_TRUE(p.has_value());

    // One silence of seven hours (> 3 × 2 h) among them does break it.
    points.clear();
    // The spacing is 2 h except between 8 and 15. Ten points and one gap make 11 entries, and the
    // gap follows the five points of hours 0 to 8, hence index 5.
    for (qint64 h : {0, 2, 4, 6, 8, 15, 17, 19, 21, 23}) points.append(_at(h * 3600000, 1.0));
    const ChartSeries broken = chartSeries(points, _t0, _t0.addDays(1));
    ASSERT_EQ(broken.size(), 11);
    EXPECT_FALSE(broken[5].has_value());
}

// Offset −1 must be rounded down to bucket −1. Rounding towards zero would put it into bucket 0
// together with the point at 0, and the two would merge into one of value 6.
TEST(ChartSeries, PointsOutsideThePeriodCountLikeOthers) {
    const ChartSeries out = chartSeries({_at(-1, 5.0), _at(0, 7.0), _at(86400000 + 3600000, 9.0)}, _t0, _t0.addDays(1));
    ASSERT_GE(out.size(), 3);
    // The point before the period has its own bucket (index −1) and comes first.
    ASSERT_TRUE(out.front().has_value());
    EXPECT_EQ(_ms(out.front()), -1);
    EXPECT_DOUBLE_EQ(out.front()->value, 5.0);
    ASSERT_TRUE(out.back().has_value());
    EXPECT_EQ(_ms(out.back()), 86400000 + 3600000);
}

// Start and end are equal, so the period has no width to divide into buckets. With buckets of 1 ms
// the three neighbouring points stay separate and keep their times.
TEST(ChartSeries, EmptyPeriodUsesOneMillisecondBuckets) {
    const ChartSeries out = chartSeries({_at(0, 1), _at(1, 2), _at(2, 3)}, _t0, _t0);
    ASSERT_EQ(out.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        ASSERT_TRUE(out[i].has_value());
        EXPECT_EQ(_ms(out[i]), i);
    }
}

// ---- niceAxis ----

TEST(NiceAxis, Examples) {
    struct Case {
        bool floorAtZero;
        double low;
        double high;
        double step;
        double min;
        double max;
        int digits;
    };
    // The steps fit a quarter of the range rounded up to 1, 2, 2.5 or 5 times a power of ten:
    // 3.1..4.2 gives 1.1 / 4 = 0.275, so 0.5, and the ends move outwards to multiples of it, 3.0
    // and 4.5. That first row also shows that floorAtZero only stops the axis from going below
    // zero; it does not pull it down to zero.
    const Case cases[] = {
        {true, 3.1, 4.2, 0.5, 3.0, 4.5, 1},  {false, 10, 10, 0.05, 9.9, 10.1, 2},  // flat: 2 % of the value high
        {true, -0.5, 2, 1, 0, 2, 0},         {false, -0.5, 2, 1, -1, 2, 0},
        {false, 0, 10, 2.5, 0, 10, 1},  // a 2.5 step needs one more decimal
        {false, 0, 1000, 250, 0, 1000, 0},   {false, 0, 100, 25, 0, 100, 0},
        {false, 3.7, 4.2, 0.2, 3.6, 4.2, 1}, {false, -12.5, -3, 2.5, -12.5, -2.5, 1},
        {true, 0, 0.4, 0.1, 0, 0.4, 1},      {false, 1000, 1000, 5, 990, 1010, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.floorAtZero << " " << c.low << ".." << c.high);
        const AxisScale axis = niceAxis(c.floorAtZero, c.low, c.high);
        // The step and the ends may carry floating-point error, so they are compared with a
        // tolerance; the digits are exact.
        EXPECT_NEAR(axis.step, c.step, 1e-12);
        EXPECT_NEAR(axis.min, c.min, 1e-9);
        EXPECT_NEAR(axis.max, c.max, 1e-9);
        EXPECT_EQ(axis.digits, c.digits);
    }
}

TEST(NiceAxis, AlwaysCoversTheRangeWithAPositiveStep) {
    // Flat ranges are the hard ones. At 0, 2 % of the value is no height at all, and at −40 it
    // would be negative if the sign counted, yet both need a positive step.
    const double ranges[][2] = {{0, 0}, {-0.0001, 0.0001}, {1e-6, 2e-6}, {-3e6, 7e6}, {0.5, 0.5}, {-40, -40}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(::testing::Message() << r[0] << ".." << r[1]);
        const AxisScale axis = niceAxis(false, r[0], r[1]);
        EXPECT_GT(axis.step, 0.0);
        EXPECT_LE(axis.min, r[0]);
        EXPECT_GE(axis.max, r[1]);
        EXPECT_GT(axis.max, axis.min);
        EXPECT_GE(axis.digits, 0);
    }
}

TEST(NiceAxis, ValuesThatAreNotFiniteGiveAPlainAxis) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything and an infinite range has no finite step, so no rounding
    // could give a usable axis. One bad end is enough to get 0..1.
    for (const auto& [low, high] : {std::pair{nan, 1.0}, std::pair{0.0, inf}, std::pair{-inf, inf}}) {
        const AxisScale axis = niceAxis(true, low, high);
        EXPECT_EQ(axis.min, 0.0);
        EXPECT_EQ(axis.max, 1.0);
        EXPECT_EQ(axis.step, 1.0);
        EXPECT_EQ(axis.digits, 0);
    }
}

// ---- timeStep ----

TEST(TimeStep, AtMostFiveIntervals) {
    struct Case {
        std::chrono::milliseconds span;
        std::chrono::milliseconds step;
    };
    // The smallest fitting step wins: 25 min is exactly five steps of 5 min, and one millisecond
    // more moves on to 15 min. The last row shows that 720 h is still the answer for 365 days,
    // where it makes about twelve intervals.
    const Case cases[] = {
        {0ms, 5min},    {25min, 5min}, {25min + 1ms, 15min}, {1h, 15min},       {5h, 1h},
        {5h + 1ms, 2h}, {24h, 6h},     {7 * 24h, 48h},       {150 * 24h, 720h}, {365 * 24h, 720h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.count());
        EXPECT_EQ(timeStep(c.span), c.step);
    }
}

// ---- timeTicks ----

QStringList _texts(const QList<QDateTime>& ticks) {
    // Ticks are turned into local time first, so the texts depend on the zone in force and the
    // same instants read differently under another LocalZone.
    QStringList out;
    for (const QDateTime& t : ticks) out.append(t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return out;
}

TEST(TimeTicks, ClockBoundariesWithinADay) {
    const LocalZone zone("UTC");
    struct Case {
        QDateTime from;
        QDateTime to;
        std::chrono::milliseconds step;
        QStringList ticks;
    };
    // Ticks lie on multiples of the step counted from local midnight, not from the start: 07:30
    // with 6 h gives 12:00, not 13:30. The end counts when it falls on a boundary, as 11:00 does
    // in the first case.
    const Case cases[] = {
        {_local(2024, 5, 10, 10, 7),
         _local(2024, 5, 10, 11, 0),
         15min,
         {"2024-05-10 10:15", "2024-05-10 10:30", "2024-05-10 10:45", "2024-05-10 11:00"}},
        {_local(2024, 5, 10, 7, 30), _local(2024, 5, 10, 23, 0), 6h, {"2024-05-10 12:00", "2024-05-10 18:00"}},
        {_local(2024, 5, 10, 10, 7, 30),
         _local(2024, 5, 10, 10, 20),
         5min,
         {"2024-05-10 10:10", "2024-05-10 10:15", "2024-05-10 10:20"}},
        {_local(2024, 5, 10, 10, 7),
         _local(2024, 5, 10, 13, 0),
         1h,
         {"2024-05-10 11:00", "2024-05-10 12:00", "2024-05-10 13:00"}},
        {_local(2024, 5, 10, 10, 7),
         _local(2024, 5, 10, 20, 0),
         3h,
         {"2024-05-10 12:00", "2024-05-10 15:00", "2024-05-10 18:00"}},
        // A start on a boundary is itself a tick.
        {_local(2024, 5, 10, 10, 30), _local(2024, 5, 10, 11, 0), 30min, {"2024-05-10 10:30", "2024-05-10 11:00"}},
        {_local(2024, 5, 10, 22, 0), _local(2024, 5, 11, 6, 0), 12h, {"2024-05-11 00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(_texts(timeTicks(c.from, c.to, c.step)), c.ticks);
    }
}

TEST(TimeTicks, DaySteps) {
    const LocalZone zone("UTC");
    EXPECT_EQ(_texts(timeTicks(_local(2024, 1, 1, 0, 0), _local(2024, 1, 3, 12, 0), 24h)),
              QStringList({"2024-01-01 00:00", "2024-01-02 00:00", "2024-01-03 00:00"}));
    // Midnight of 1 January lies before the 09:00 start and is dropped, and the weekly grid goes
    // on from that day to the 8th and the 15th.
    EXPECT_EQ(_texts(timeTicks(_local(2024, 1, 1, 9, 0), _local(2024, 1, 15, 0, 0), 7 * 24h)),
              QStringList({"2024-01-08 00:00", "2024-01-15 00:00"}));
}

TEST(TimeTicks, DayStepsStayOnMidnightAcrossDaylightSaving) {
    const LocalZone zone("Europe/Berlin");
    // Summer time starts on 31 March 2024.
    const QList<QDateTime> ticks = timeTicks(_local(2024, 3, 28, 10, 0), _local(2024, 4, 5, 12, 0), 48h);
    EXPECT_EQ(_texts(ticks),
              QStringList({"2024-03-30 00:00", "2024-04-01 00:00", "2024-04-03 00:00", "2024-04-05 00:00"}));
    // The grid follows the calendar: 47 hours across the change, not 48.
    ASSERT_EQ(ticks.size(), 4);
    // Adding 48 hours of elapsed time to 30 March 00:00 would land on 1 April 01:00, so day steps
    // have to count dates.
    EXPECT_EQ(ticks[0].secsTo(ticks[1]), 47 * 3600);
}

TEST(TimeTicks, HourStepsAddTheDurationAcrossDaylightSaving) {
    const LocalZone zone("Europe/Berlin");
    // One hour after 01:00 the clock already shows 03:00, because 02:00 is skipped. Hour steps
    // count elapsed time, unlike day steps.
    EXPECT_EQ(_texts(timeTicks(_local(2024, 3, 31, 0, 30), _local(2024, 3, 31, 5, 0), 1h)),
              QStringList({"2024-03-31 01:00", "2024-03-31 03:00", "2024-03-31 04:00", "2024-03-31 05:00"}));
    // The first boundary (02:00) does not exist that night; the grid still comes out.
    EXPECT_EQ(_texts(timeTicks(_local(2024, 3, 31, 3, 30), _local(2024, 3, 31, 8, 0), 2h)),
              QStringList({"2024-03-31 04:00", "2024-03-31 06:00", "2024-03-31 08:00"}));
}

TEST(TimeTicks, NothingForAnEmptyOrBackwardSpanOrABadStep) {
    const LocalZone zone("UTC");
    // In order: an end before the start, a minute with no quarter hour in it, a step of zero that
    // would never move forward, and an invalid start.
    EXPECT_TRUE(timeTicks(_local(2024, 5, 10, 11, 0), _local(2024, 5, 10, 10, 0), 15min).isEmpty());
    EXPECT_TRUE(timeTicks(_local(2024, 5, 10, 10, 7), _local(2024, 5, 10, 10, 8), 15min).isEmpty());
    EXPECT_TRUE(timeTicks(_local(2024, 5, 10, 10, 0), _local(2024, 5, 10, 11, 0), 0ms).isEmpty());
    EXPECT_TRUE(timeTicks(QDateTime(), _local(2024, 5, 10, 11, 0), 15min).isEmpty());
}

// The same span and ticks as the first case of ClockBoundariesWithinADay, but given in UTC: the
// clock boundaries must be those of the viewer's zone.
TEST(TimeTicks, UtcInputsAreTakenInLocalTime) {
    const LocalZone zone("Asia/Kolkata");                                         // UTC+05:30
    const QDateTime from = QDateTime(QDate(2024, 5, 10), QTime(4, 37), Qt::UTC);  // 10:07 local
    const QDateTime to = QDateTime(QDate(2024, 5, 10), QTime(5, 30), Qt::UTC);    // 11:00 local
    EXPECT_EQ(_texts(timeTicks(from, to, 15min)),
              QStringList({"2024-05-10 10:15", "2024-05-10 10:30", "2024-05-10 10:45", "2024-05-10 11:00"}));
}

}  // namespace
