// The telemetry screen's selection: the samples table and its paging (kept over a change of period,
// back at 30 rows when the table shows again), battery-only and externally powered samples,
// out-of-range values, a span that samples dated ahead of the clock never turn empty or backwards,
// metrics hidden for as long as their chart stays (every one hidden leaves title and legend), and
// chart tooltips, readable on their card in every theme.
#include "nodes/ui/telemetry_view.h"
#include "kit/color_scheme.h"
#include "kit/kit.h"
#include "nodes/ui/telemetry_chart.h"
#include "settings/appearance.h"
#include "support/held_clock.h"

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
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setSamples(samples);
    ASSERT_EQ(view.sampleCount(), 45);
    EXPECT_EQ(view.shownRows(), 30);
    view.showMore();
    EXPECT_EQ(view.shownRows(), 45);
    // Newest first.
    EXPECT_EQ(view.rowCells(0).first().toMap().value("text").toString(), kNow.toLocalTime().toString("dd.MM HH:mm"));
}

// Samples every 30 minutes for three days up to two hours ago: 145 in "7Д", 45 in "24Ч", none in
// "1Ч". The rows shown stay over a change of period while the table stays; the table that goes
// and comes back starts at 30 rows again.
TEST(TelemetryView, TheRowsShownLastAsLongAsTheTable) {
    QList<TelemetrySample> samples;
    for (int i = 144; i >= 0; --i)
        samples.append(sample(kNow.addSecs(-7200 - 1800 * i), {{QStringLiteral("battery"), 50.0 + i % 10}}));
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setSamples(samples);
    view.setPeriod(2);
    ASSERT_EQ(view.sampleCount(), 145);
    view.showMore();
    EXPECT_EQ(view.shownRows(), 60);
    view.setPeriod(1);
    ASSERT_EQ(view.sampleCount(), 45);
    EXPECT_EQ(view.shownRows(), 45) << "the table stayed: its rows shown stay";
    view.setPeriod(2);
    EXPECT_EQ(view.shownRows(), 60);
    view.setPeriod(0);
    ASSERT_EQ(view.sampleCount(), 0);
    view.setPeriod(2);
    EXPECT_EQ(view.shownRows(), 30) << "a table shown anew starts at 30 rows";
}

// A metric hidden on a chart stays hidden while the chart stays over a change of period, and shows
// again on a chart of its group that comes back after its group was gone.
TEST(TelemetryView, AHiddenMetricLastsAsLongAsItsChart) {
    QList<TelemetrySample> samples;
    for (int i = 10; i >= 1; --i)
        samples.append(sample(kNow.addSecs(-7200 * i),
                              {{QStringLiteral("chUtil"), 10.0 + i}, {QStringLiteral("airUtil"), 2.0 + i}}));
    samples.append(sample(kNow.addSecs(-1200), {{QStringLiteral("battery"), 60.0}}));
    samples.append(sample(kNow.addSecs(-600), {{QStringLiteral("battery"), 61.0}}));
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setSamples(samples);
    const auto hidden = [&](const QString& key) -> std::optional<bool> {
        for (const QVariant& chart : view.charts())
            if (chart.toMap().value("group").toString() == "Загрузка эфира")
                for (const QVariant& entry : chart.toMap().value("legend").toList())
                    if (entry.toMap().value("key").toString() == key) return entry.toMap().value("hidden").toBool();
        return std::nullopt;
    };
    ASSERT_EQ(hidden("chUtil"), false);
    view.toggleHidden("Загрузка эфира", "chUtil");
    EXPECT_EQ(hidden("chUtil"), true);
    view.setPeriod(2);
    EXPECT_EQ(hidden("chUtil"), true) << "the chart stayed over the change of period";
    view.setPeriod(0);
    EXPECT_EQ(hidden("chUtil"), std::nullopt) << "the last hour has no airtime figures";
    view.setPeriod(1);
    EXPECT_EQ(hidden("chUtil"), false) << "a chart that comes back starts with every metric shown";
    EXPECT_EQ(hidden("airUtil"), false);
}

// Device samples that hold only a battery level: one chart (the battery level's) and a table of
// "Время" and the battery level. A level above 100 in every sample (external power): no chart, and
// the battery column reads "сеть" in every row.
TEST(TelemetryView, BatteryOnlyAndExternalPower) {
    HeldClock clock(kNow);
    TelemetryView view(clock);
    QList<TelemetrySample> levels;
    for (int i = 3; i >= 1; --i) levels.append(sample(kNow.addSecs(-600 * i), {{QStringLiteral("battery"), 70.0 + i}}));
    view.setSamples(levels);
    ASSERT_EQ(view.charts().size(), 1);
    EXPECT_EQ(view.charts().first().toMap().value("title").toString(), "Уровень заряда, %");
    ASSERT_EQ(view.columns().size(), 1);
    EXPECT_EQ(view.columns().first().toMap().value("head").toString(), "Заряд, %");
    EXPECT_EQ(view.rowCells(0).at(1).toMap().value("text").toString(), "71");

    QList<TelemetrySample> powered;
    for (int i = 3; i >= 1; --i) {
        TelemetrySample s = sample(kNow.addSecs(-600 * i), {});
        s.powered = true;
        powered.append(s);
    }
    view.setSamples(powered);
    EXPECT_TRUE(view.charts().isEmpty());
    ASSERT_EQ(view.columns().size(), 1);
    for (int row = 0; row < view.sampleCount(); ++row)
        EXPECT_EQ(view.rowCells(row).at(1).toMap().value("text").toString(), "сеть") << row;
}

// Hiding every metric of a group leaves its title and legend, and no chart or value line.
TEST(TelemetryView, EveryMetricHiddenLeavesTitleAndLegend) {
    QList<TelemetrySample> samples;
    for (int i = 4; i >= 1; --i)
        samples.append(sample(kNow.addSecs(-1800 * i),
                              {{QStringLiteral("chUtil"), 10.0 + i}, {QStringLiteral("airUtil"), 2.0 + i}}));
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setSamples(samples);
    view.toggleHidden("Загрузка эфира", "chUtil");
    view.toggleHidden("Загрузка эфира", "airUtil");
    ASSERT_EQ(view.charts().size(), 1);
    const QVariantMap card = view.charts().first().toMap();
    EXPECT_EQ(card.value("title").toString(), "Загрузка эфира, %");
    EXPECT_EQ(card.value("legend").toList().size(), 2);
    EXPECT_FALSE(card.value("drawn").toBool());
    EXPECT_EQ(card.value("single").toString(), "");
}

TEST(TelemetryView, OutOfRangeValueIsMarkedAndNotCharted) {
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setKind(QStringLiteral("environment"));
    view.setSamples({sample(kNow.addSecs(-60), {}, {{QStringLiteral("temperature"), 90.0}})});
    ASSERT_EQ(view.columns().size(), 1);
    const QVariantMap cell = view.rowCells(0).at(1).toMap();
    EXPECT_EQ(cell.value("text").toString(), "90.0?");
    EXPECT_TRUE(cell.value("error").toBool());
    EXPECT_TRUE(view.charts().isEmpty());
}

TEST(TelemetryView, SamplesAheadOfTheClockKeepTheSpanForward) {
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setPeriod(3);
    view.setSamples({sample(kNow.addSecs(3600), {{QStringLiteral("battery"), 40.0}}),
                     sample(kNow.addSecs(7200), {{QStringLiteral("battery"), 42.0}})});
    ASSERT_EQ(view.charts().size(), 1);
    const QVariantMap chart = view.charts().first().toMap();
    ASSERT_TRUE(chart.value("drawn").toBool());
    EXPECT_LT(chart.value("from").toDouble(), chart.value("to").toDouble());
    EXPECT_GE(chart.value("to").toDouble(), double(kNow.addSecs(7200).toMSecsSinceEpoch()));
}

TEST(TelemetryView, OnePointGivesItsValueAndTime) {
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setSamples({sample(kNow.addSecs(-60), {{QStringLiteral("battery"), 55.0}})});
    ASSERT_EQ(view.charts().size(), 1);
    const QVariantMap chart = view.charts().first().toMap();
    EXPECT_FALSE(chart.value("drawn").toBool());
    EXPECT_EQ(chart.value("single").toString(), "55 % · " + kNow.addSecs(-60).toLocalTime().toString("dd.MM HH:mm"));
}

TEST(TelemetryView, TooltipEntriesTakeTheirMetricsColours) {
    QList<TelemetrySample> samples;
    for (int i = 5; i >= 0; --i)
        samples.append(sample(kNow.addSecs(-1800 * i),
                              {{QStringLiteral("chUtil"), 10.4 + i}, {QStringLiteral("airUtil"), 2.6 + i}}));
    HeldClock clock(kNow);
    TelemetryView view(clock);
    view.setSamples(samples);
    const auto airtime = [&] {
        for (const QVariant& chart : view.charts())
            if (chart.toMap().value("group").toString() == "Загрузка эфира") return chart.toMap();
        return QVariantMap();
    };
    ASSERT_TRUE(airtime().value("drawn").toBool());
    // The point of the newest sample: at the right end of a chart 444 px wide.
    const auto xOf = [&](const QVariantMap& chart, const QDateTime& time) {
        const double from = chart.value("from").toDouble(), to = chart.value("to").toDouble();
        return 44 + (double(time.toMSecsSinceEpoch()) - from) / (to - from) * 400;
    };
    const QString when = kNow.toLocalTime().toString("dd.MM HH:mm");
    QVariantList entries = TelemetryChart::tooltipEntries(airtime(), 444, xOf(airtime(), kNow));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toMap().value("text").toString(), "ChUtil: 10.4 %");
    EXPECT_EQ(entries[0].toMap().value("color").value<QColor>().rgba(), 0xFF43A047u);
    EXPECT_EQ(entries[1].toMap().value("text").toString(), "AirUtil: 2.6 %\n" + when);
    EXPECT_EQ(entries[1].toMap().value("color").value<QColor>().rgba(), 0xFF1E88E5u);

    // A hidden metric leaves the tooltip; the other keeps its colour (hidden ones still count).
    view.toggleHidden("Загрузка эфира", "chUtil");
    entries = TelemetryChart::tooltipEntries(airtime(), 444, xOf(airtime(), kNow));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("text").toString(), "AirUtil: 2.6 %\n" + when);
    EXPECT_EQ(entries[0].toMap().value("color").value<QColor>().rgba(), 0xFF1E88E5u);

    // Off the chart's span there is nothing to show.
    EXPECT_TRUE(TelemetryChart::tooltipEntries(airtime(), 40, 20).isEmpty());
}

// On the tooltip's card (the theme's inverse surface: dark on the light theme, light grey on the
// dark and black ones) each entry keeps its metric's hue, made readable as text, 4.5 : 1 or more,
// for all eight chart colours, the teal accent and every other one.
TEST(TelemetryView, TooltipEntriesReadOnTheirCardInEveryTheme) {
    const QRgb palette[] = {0xFF43A047, 0xFF1E88E5, 0xFFFB8C00, 0xFF8E24AA,
                            0xFFE53935, 0xFF00ACC1, 0xFFC0CA33, 0xFF6D4C41};
    QVariantList lines;
    for (const QRgb colour : palette)
        lines.append(QVariantMap{{"label", QColor::fromRgba(colour).name()},
                                 {"decimals", 0},
                                 {"unit", ""},
                                 {"color", QColor::fromRgba(colour)},
                                 {"points", QVariantList{QVariant(QVariantList{500.0, 1.0})}}});
    const QVariantMap chart{{"from", 0.0}, {"to", 1000.0}, {"lines", lines}};
    struct Theme {
        const char* name;
        bool dark;
        bool black;
    };
    for (const Theme theme : {Theme{"light", false, false}, Theme{"dark", true, false}, Theme{"black", true, true}})
        for (const Accent& accent : Accent::all()) {
            const QColor card =
                buildColorScheme(QColor::fromRgba(accent.color), theme.dark, theme.black).inverseSurface;
            const QVariantList entries = TelemetryChart::tooltipEntries(chart, 444, 244, card);
            ASSERT_EQ(entries.size(), 8);
            for (int i = 0; i < 8; ++i) {
                const QColor metric = QColor::fromRgba(palette[i]);
                const QColor drawn = entries[i].toMap().value("color").value<QColor>();
                SCOPED_TRACE(std::string(theme.name) + " " + accent.key.toStdString() + " " +
                             metric.name().toStdString() + " drawn " + drawn.name().toStdString() + " on " +
                             card.name().toStdString());
                EXPECT_GE(kit::contrastRatio(drawn, card), 4.5);
                EXPECT_LE(std::abs(drawn.hslHue() - metric.hslHue()), 3) << "not the metric's colour";
                EXPECT_EQ(drawn.alpha(), 255);
            }
        }
}

// A new chart of the same lines glides there over 150 ms: halfway, the axis range and each value
// of a line that keeps its number of points lie halfway, the grid at the wider of the two steps; a
// break stays a break, and a line whose number of points changed is drawn new at once.
TEST(TelemetryChartChange, ValuesAndAxisGlideHalfwayAtHalfTime) {
    EXPECT_EQ(TelemetryChart::changeAnimationMs, 150);
    const auto line = [](const QString& label, const QVariantList& points) {
        return QVariant(QVariantMap{{"label", label}, {"points", points}});
    };
    const auto point = [](double t, double v) { return QVariant(QVariantList{t, v}); };
    const QVariantMap before{{"min", 0.0},
                             {"max", 100.0},
                             {"step", 25.0},
                             {"digits", 0},
                             {"lines", QVariantList{line("Батарея", {point(0, 10), QVariant(), point(20, 30)}),
                                                    line("Напряжение", {point(0, 3.0)})}}};
    const QVariantMap after{{"min", 20.0},
                            {"max", 60.0},
                            {"step", 0.5},
                            {"digits", 1},
                            {"lines", QVariantList{line("Батарея", {point(0, 50), QVariant(), point(40, 70)}),
                                                   line("Напряжение", {point(0, 4.0), point(10, 4.1)})}}};
    const QVariantMap half = TelemetryChart::blend(before, after, 0.5);
    EXPECT_DOUBLE_EQ(half.value("min").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(half.value("max").toDouble(), 80.0);
    // The grid keeps the wider step while it glides: the new one over the old range would draw 160
    // lines.
    EXPECT_DOUBLE_EQ(half.value("step").toDouble(), 25.0);
    EXPECT_EQ(half.value("digits").toInt(), 0);
    const QVariantList lines = half.value("lines").toList();
    ASSERT_EQ(lines.size(), 2);
    const QVariantList battery = lines[0].toMap().value("points").toList();
    ASSERT_EQ(battery.size(), 3);
    EXPECT_EQ(battery[0].toList(), (QVariantList{0.0, 30.0}));
    EXPECT_FALSE(battery[1].isValid()) << "a break stays a break";
    EXPECT_EQ(battery[2].toList(), (QVariantList{30.0, 50.0}));
    EXPECT_EQ(lines[1].toMap().value("points").toList(),
              after.value("lines").toList()[1].toMap().value("points").toList())
        << "a line that gained a point is drawn new";
    EXPECT_EQ(TelemetryChart::blend(before, after, 1.0), after);
    EXPECT_EQ(TelemetryChart::blend({}, after, 0.2), after) << "nothing drawn before: the new chart at once";
}
