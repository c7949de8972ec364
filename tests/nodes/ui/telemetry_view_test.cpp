// The telemetry screen's selection: the samples table and its paging, out-of-range values, and
// a span that samples dated ahead of the clock never turn empty or backwards.
#include "nodes/ui/telemetry_view.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

TelemetrySample sample(const QDateTime& time, MetricValues values, MetricValues rejected = {}) {
    TelemetrySample s;
    s.time = time;
    s.values = std::move(values);
    s.rejected = std::move(rejected);
    return s;
}

}  // namespace

TEST(TelemetryView, FortyFiveSamplesShowThirtyThenAllAfterOnePress) {
    QList<TelemetrySample> samples;
    for (int i = 44; i >= 0; --i)
        samples.append(sample(kNow.addSecs(-600 * i), {{QStringLiteral("battery"), 50.0 + i % 10}}));
    TelemetryView view;
    view.setSamples(samples, kNow);
    ASSERT_EQ(view.sampleCount(), 45);
    EXPECT_EQ(view.shownRows(), 30);
    view.showMore();
    EXPECT_EQ(view.shownRows(), 45);
    // Newest first.
    EXPECT_EQ(view.rowCells(0).first().toMap().value("text").toString(), kNow.toLocalTime().toString("dd.MM HH:mm"));
}

TEST(TelemetryView, OutOfRangeValueIsMarkedAndNotCharted) {
    TelemetryView view;
    view.setKind(QStringLiteral("environment"));
    view.setSamples({sample(kNow.addSecs(-60), {}, {{QStringLiteral("temperature"), 90.0}})}, kNow);
    ASSERT_EQ(view.columns().size(), 1);
    const QVariantMap cell = view.rowCells(0).at(1).toMap();
    EXPECT_EQ(cell.value("text").toString(), "90.0?");
    EXPECT_TRUE(cell.value("error").toBool());
    EXPECT_TRUE(view.charts().isEmpty());
}

TEST(TelemetryView, SamplesAheadOfTheClockKeepTheSpanForward) {
    TelemetryView view;
    view.setPeriod(3);
    view.setSamples({sample(kNow.addSecs(3600), {{QStringLiteral("battery"), 40.0}}),
                     sample(kNow.addSecs(7200), {{QStringLiteral("battery"), 42.0}})},
                    kNow);
    ASSERT_EQ(view.charts().size(), 1);
    const QVariantMap chart = view.charts().first().toMap();
    ASSERT_TRUE(chart.value("drawn").toBool());
    EXPECT_LT(chart.value("from").toDouble(), chart.value("to").toDouble());
    EXPECT_GE(chart.value("to").toDouble(), double(kNow.addSecs(7200).toMSecsSinceEpoch()));
}

TEST(TelemetryView, OnePointGivesItsValueAndTime) {
    TelemetryView view;
    view.setSamples({sample(kNow.addSecs(-60), {{QStringLiteral("battery"), 55.0}})}, kNow);
    ASSERT_EQ(view.charts().size(), 1);
    const QVariantMap chart = view.charts().first().toMap();
    EXPECT_FALSE(chart.value("drawn").toBool());
    EXPECT_EQ(chart.value("single").toString(), "55 % · " + kNow.addSecs(-60).toLocalTime().toString("dd.MM HH:mm"));
}
