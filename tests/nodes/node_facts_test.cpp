/*
 * Tables of inputs and expected results pin down the helpers that turn a node's raw values into
 * verdicts and Russian texts: signal quality, roles, ages, uptime, bearing and firmware. Each
 * table test loops over its rows and puts the failing input or text into the message where the
 * values alone would not show it. The tests share no state. The age cases rely on testNow and
 * testInstant() being the same moment, down to the microsecond.
 */
#include "nodes/node_facts.h"
#include "node_rows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

TEST(NodeFacts, PresetLimitsAndSignalQuality) {
    struct Limit {
        std::optional<QString> preset;
        double limit;
    };
    // The last four rows all give −17.5, the value for LongFast and for a name that is not known
    // or not given. Names match by exact case: "LongSlow" gives −20, but "longslow" falls back to
    // −17.5.
    const Limit limits[] = {
        {QStringLiteral("ShortTurbo"), -7.5},
        {QStringLiteral("ShortFast"), -7.5},
        {QStringLiteral("ShortSlow"), -10},
        {QStringLiteral("MediumFast"), -12.5},
        {QStringLiteral("MediumTurbo"), -12.5},
        {QStringLiteral("MediumSlow"), -15},
        {QStringLiteral("LongSlow"), -20},
        {QStringLiteral("VLongSlow"), -20},
        {QStringLiteral("VeryLongSlow"), -20},
        {QStringLiteral("LongFast"), -17.5},
        {QStringLiteral("Custom"), -17.5},
        {QStringLiteral("longslow"), -17.5},
        {std::nullopt, -17.5},
    };
    for (const Limit& l : limits)
        EXPECT_EQ(presetSnrLimit(l.preset), l.limit) << l.preset.value_or(QStringLiteral("<none>")).toStdString();

    struct Case {
        std::optional<QString> preset;
        double snr;
        SignalQuality quality;
    };
    const QString longFast = QStringLiteral("LongFast");
    // The verdict follows the margin, which is the SNR minus the preset's limit. For LongFast,
    // −17.4 leaves +0.1 and is good, −22.99 leaves −5.49 and is fair, −25.1 leaves −7.6 and is
    // none. The same −10 is only fair under ShortFast (−2.5) but good without a preset (+7.5).
    const Case cases[] = {
        {longFast, -10, SignalQuality::good},
        {longFast, -17.4, SignalQuality::good},
        {longFast, -17.5, SignalQuality::fair},  // margin 0 is not above 0
        {longFast, -20, SignalQuality::fair},    // margin −2.5
        {longFast, -22.99, SignalQuality::fair},
        {longFast, -23, SignalQuality::bad},  // margin −5.5 is not above −5.5
        {longFast, -25, SignalQuality::bad},  // margin −7.5
        {longFast, -25.1, SignalQuality::none},
        {QStringLiteral("ShortFast"), -10, SignalQuality::fair},
        {std::nullopt, -10, SignalQuality::good},
        {longFast, std::numeric_limits<double>::quiet_NaN(), SignalQuality::none},
    };
    for (const Case& c : cases) EXPECT_EQ(snrQuality(c.preset, c.snr), c.quality) << c.snr;
}

TEST(NodeFacts, Roles) {
    struct Case {
        qint64 role;
        const char* title;
        const char* name;
    };
    // A number without a name comes back as its decimal digits in both forms. The last row guards
    // against narrowing: 1 << 40 cut to 32 bits would be 0 and read as "Client".
    const Case cases[] = {
        {0, "Client", "Client"},
        {1, "Client Mute", "ClientMute"},
        {9, "Lost And Found", "LostAndFound"},
        {10, "Tak Tracker", "TakTracker"},
        {12, "Client Base", "ClientBase"},
        {13, "13", "13"},
        {-1, "-1", "-1"},
        {1LL << 40, "1099511627776", "1099511627776"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roleTitle(c.role), QString::fromUtf8(c.title));
        EXPECT_EQ(roleName(c.role), QString::fromUtf8(c.name));
    }
}

TEST(NodeFacts, Ages) {
    struct Case {
        std::chrono::microseconds age;
        const char* text;
        bool recent;
    };
    // Ages round down to whole units, so 45 days and 5 hours read as 45 days. Being recent ends at
    // exactly two hours: one microsecond less still counts.
    const Case cases[] = {
        {0s, "только что", true},           {-5min, "только что", true},  // in the future
        {59s, "только что", true},          {60s, "1 мин назад", true},    {59min + 59s, "59 мин назад", true},
        {60min, "1 ч назад", true},         {2h - 1us, "1 ч назад", true}, {2h, "2 ч назад", false},
        {23h + 59min, "23 ч назад", false}, {24h, "1 д назад", false},     {24h * 45 + 5h, "45 д назад", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The clock moves forward instead of lastHeard moving back, because QDateTime holds
        // milliseconds and could not express 2h − 1us.
        EXPECT_EQ(lastHeardText(testNow, testInstant() + c.age), QString::fromUtf8(c.text));
        EXPECT_EQ(heardRecently(testNow, testInstant() + c.age), c.recent);
    }
    EXPECT_FALSE(heardRecently(std::nullopt, testInstant()));
}

TEST(NodeFacts, UptimeBearingFirmware) {
    // Two units at most, the rest cut off: 1000000 s is 11 days, 13 hours and 46 minutes, shown
    // without the minutes.
    const std::pair<qint64, const char*> uptimes[] = {
        {0, "0 мин"},         {59, "0 мин"},          {60, "1 мин"},      {3599, "59 мин"},   {3600, "1 ч 0 мин"},
        {5430, "1 ч 30 мин"}, {86399, "23 ч 59 мин"}, {86400, "1 д 0 ч"}, {90000, "1 д 1 ч"}, {1000000, "11 д 13 ч"},
    };
    for (const auto& [seconds, text] : uptimes) EXPECT_EQ(uptimeText(seconds), QString::fromUtf8(text)) << seconds;

    // Each compass point covers 45°, chosen from the unrounded angle, and a boundary belongs to
    // the next sector clockwise. The printed number is rounded on its own and not wrapped, hence
    // 360° and 720°. So −22.5 is still north though it prints as −23°, while −22.6 is already
    // north-west.
    const std::pair<double, const char*> bearings[] = {
        {0, "С 0°"},        {22.4, "С 22°"},   {22.5, "СВ 23°"},  {45, "СВ 45°"},  {90, "В 90°"},
        {135, "ЮВ 135°"},   {180, "Ю 180°"},   {225, "ЮЗ 225°"},  {270, "З 270°"}, {315, "СЗ 315°"},
        {337.4, "СЗ 337°"}, {337.5, "С 338°"}, {359.6, "С 360°"}, {-10, "С -10°"}, {-22.5, "С -23°"},
        {-22.6, "СЗ -23°"}, {720.2, "С 720°"},
    };
    for (const auto& [degrees, text] : bearings) EXPECT_EQ(bearingText(degrees), QString::fromUtf8(text)) << degrees;
    EXPECT_EQ(bearingText(std::numeric_limits<double>::quiet_NaN()), QString());

    EXPECT_EQ(shortFirmware(QStringLiteral("2.5.6.abc1234")), QStringLiteral("2.5.6"));
    EXPECT_EQ(shortFirmware(QStringLiteral("2.5.6")), QStringLiteral("2.5.6"));
    EXPECT_EQ(shortFirmware(QStringLiteral("2.5")), QStringLiteral("2.5"));
    EXPECT_EQ(shortFirmware(QString()), QString());
}

}  // namespace
