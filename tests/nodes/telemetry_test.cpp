/*
 * Checks how telemetry reports become values that can be shown and charted. The first tests pin
 * the tables: the kinds with their names and requests, and the metrics with their labels, units,
 * limits, readers and text format. The sample tests then build protobuf reports, pass them through
 * parseSample or parseSamples, and follow the result through inPeriod, chartGroups and series.
 * Values outside a metric's limits end up in a separate rejected list, and the order of the metric
 * table decides the order of keys and chart groups.
 */
#include "core/proto/wire.h"
#include "nodes/telemetry_metrics.h"
#include "nodes/telemetry_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Marks a metric without a bound on that side in the expected table.
constexpr double _inf = std::numeric_limits<double>::infinity();
const QDateTime _telemetryT0 = QDateTime::fromMSecsSinceEpoch(1'715'000'000'000, Qt::UTC);

// An argument without a value leaves its field absent, which is not the same as zero. The device
// message itself is present even when both are missing, because mutable_device_metrics selects it.
durazodaze::Telemetry _device(std::optional<uint32_t> battery, std::optional<float> voltage) {
    durazodaze::Telemetry report;
    auto* metrics = report.mutable_device_metrics();
    if (battery) metrics->set_battery_level(*battery);
    if (voltage) metrics->set_voltage(*voltage);
    return report;
}

// Works like _device: a missing argument leaves its field absent, but the report is an environment
// report in any case.
durazodaze::Telemetry _environment(std::optional<float> temperature, std::optional<float> humidity) {
    durazodaze::Telemetry report;
    auto* metrics = report.mutable_environment_metrics();
    if (temperature) metrics->set_temperature(*temperature);
    if (humidity) metrics->set_relative_humidity(*humidity);
    return report;
}

// Keeps the order of the entries, so comparing the result also checks the order in which values
// were stored.
QStringList _keys(const MetricValues& values) {
    QStringList keys;
    for (const auto& entry : values) keys.append(entry.first);
    return keys;
}

QStringList _keysOf(TelemetryKind kind) {
    QStringList keys;
    for (const Metric& metric : metricsOf(kind)) keys.append(metric.key);
    return keys;
}

TEST(TelemetryKinds, NamesTitlesAndRequests) {
    struct Case {
        TelemetryKind kind;
        const char* name;
        const char* variant;
        const char* title;
        durazodaze::Telemetry::VariantCase requestCase;
    };
    const Case cases[] = {
        {TelemetryKind::device, "device", "deviceMetrics", "Метрики устройства", durazodaze::Telemetry::kDeviceMetrics},
        {TelemetryKind::environment, "environment", "environmentMetrics", "Метрики окружения",
         durazodaze::Telemetry::kEnvironmentMetrics},
        {TelemetryKind::airQuality, "airQuality", "airQualityMetrics", "Метрики качества воздуха",
         durazodaze::Telemetry::kAirQualityMetrics},
        {TelemetryKind::power, "power", "powerMetrics", "Метрики питания", durazodaze::Telemetry::kPowerMetrics},
    };
    // The loop below indexes both lists up to 3, so a wrong size has to end the test here.
    ASSERT_EQ(telemetryKinds().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The position matters too: the kinds must come in the order of the cases.
        EXPECT_EQ(telemetryKinds()[i], c.kind);
        EXPECT_EQ(telemetryKindName(c.kind), QString::fromUtf8(c.name));
        // Name and kind must convert both ways, so a name that was written out finds its kind
        // again.
        EXPECT_EQ(telemetryKindNamed(QString::fromUtf8(c.name)), c.kind);
        EXPECT_EQ(telemetryVariant(c.kind), QString::fromUtf8(c.variant));
        EXPECT_EQ(telemetryTitle(c.kind), QString::fromUtf8(c.title));
        const durazodaze::Telemetry request = telemetryRequest(c.kind);
        EXPECT_EQ(request.variant_case(), c.requestCase);
        EXPECT_FALSE(request.has_time());
        // The metrics message is present but empty: one tag and a zero length.
        EXPECT_EQ(writeToBuffer(request).size(), 2);
    }
    // The lookup is exact: it respects case and does not accept the variant name, which is a
    // separate string.
    EXPECT_FALSE(telemetryKindNamed(QStringLiteral("Device")));
    EXPECT_FALSE(telemetryKindNamed(QStringLiteral("deviceMetrics")));
}

TEST(TelemetryMetrics, TableRows) {
    struct Row {
        TelemetryKind kind;
        const char* key;
        const char* label;
        const char* shortLabel;
        const char* unit;
        int decimals;
        const char* group;  // null: never charted
        double min;
        double max;
    };
    using K = TelemetryKind;
    // The power metrics are not listed here; their labels, units and limits follow a pattern and
    // are checked in the loop at the end of this test.
    const Row rows[] = {
        {K::device, "battery", "Уровень заряда", "Заряд", "%", 0, "Уровень заряда", 0, 100},
        {K::device, "voltage", "Напряжение", "Напр.", "В", 2, "Напряжение", 0, 30},
        {K::device, "chUtil", "Использование канала", "ChUtil", "%", 1, "Загрузка эфира", 0, 100},
        {K::device, "airUtil", "Эфирное время", "AirUtil", "%", 1, "Загрузка эфира", 0, 100},
        {K::device, "uptime", "Время работы", "Время работы", "с", 0, nullptr, 0, _inf},
        {K::environment, "temperature", "Температура", "Темп", "°C", 1, "Температура", -60, 85},
        {K::environment, "dewPoint", "Точка росы", "Т. росы", "°C", 1, "Температура", -80, 85},
        {K::environment, "humidity", "Влажность", "Влажн", "%", 0, "Влажность", 0, 100},
        {K::environment, "pressure", "Давление", "Давл", "гПа", 0, "Давление", 300, 1100},
        {K::environment, "gas", "Сопротивление газа", "Газ", "МОм", 2, "Сопротивление газа", 0, 10000},
        {K::environment, "iaq", "IAQ", "IAQ", "", 0, "IAQ", 0, 500},
        {K::environment, "lux", "Освещённость", "Свет", "лк", 0, "Освещённость", 0, 200000},
        {K::environment, "wind", "Ветер", "Ветер", "м/с", 1, "Ветер", 0, 100},
        {K::environment, "radiation", "Излучение", "Излучение", "мкР/ч", 1, "Излучение", 0, 100000},
        {K::environment, "rain1h", "Дождь (1ч)", "Дождь 1ч", "мм", 1, "Дождь", 0, 500},
        {K::environment, "rain24h", "Дождь (24ч)", "Дождь 24ч", "мм", 1, "Дождь", 0, 2000},
        {K::environment, "soilMoisture", "Влажность почвы", "Влажн почвы", "%", 0, "Влажность почвы", 0, 100},
        {K::environment, "soilTemp", "Температура почвы", "Темп почвы", "°C", 1, "Температура почвы", -60, 85},
        {K::environment, "weight", "Вес", "Вес", "кг", 2, "Вес", 0, _inf},
        {K::environment, "envVoltage", "Напряжение", "Напряжение", "В", 2, "Напряжение", 0, 100},
        {K::environment, "envCurrent", "Ток", "Ток", "мА", 0, "Ток", -_inf, _inf},
        {K::airQuality, "pm1", "PM1.0", "PM1.0", "мкг/м³", 0, "Частицы", 0, 2000},
        {K::airQuality, "pm25", "PM2.5", "PM2.5", "мкг/м³", 0, "Частицы", 0, 2000},
        {K::airQuality, "pm10", "PM10", "PM10", "мкг/м³", 0, "Частицы", 0, 2000},
        {K::airQuality, "co2", "CO₂", "CO₂", "ppm", 0, "CO₂", 0, 40000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const Metric* metric = findMetric(row.kind, QString::fromUtf8(row.key));
        // Ends the test on an unknown key, since the lines below read through the pointer.
        ASSERT_NE(metric, nullptr);
        EXPECT_EQ(metric->label, QString::fromUtf8(row.label));
        EXPECT_EQ(metric->shortLabel, QString::fromUtf8(row.shortLabel));
        EXPECT_EQ(metric->unit, QString::fromUtf8(row.unit));
        EXPECT_EQ(metric->decimals, row.decimals);
        // A metric without a group, such as uptime, must hold no group at all rather than an empty
        // name.
        if (row.group == nullptr)
            EXPECT_FALSE(metric->chartGroup);
        else
            EXPECT_EQ(metric->chartGroup, QString::fromUtf8(row.group));
        EXPECT_EQ(metric->min, row.min);
        EXPECT_EQ(metric->max, row.max);
        // Only the derived dew point has no reader.
        EXPECT_EQ(static_cast<bool>(metric->read), QString::fromUtf8(row.key) != QLatin1String("dewPoint"));
    }

    // The rows above look metrics up by key and would miss an extra or misplaced one. These full
    // lists fix the number and the order, which the chart groups rely on.
    EXPECT_EQ(_keysOf(TelemetryKind::device), QStringList({"battery", "voltage", "chUtil", "airUtil", "uptime"}));
    EXPECT_EQ(_keysOf(TelemetryKind::environment),
              QStringList({"temperature", "dewPoint", "humidity", "pressure", "gas", "iaq", "lux", "wind", "radiation",
                           "rain1h", "rain24h", "soilMoisture", "soilTemp", "weight", "envVoltage", "envCurrent"}));
    EXPECT_EQ(_keysOf(TelemetryKind::airQuality), QStringList({"pm1", "pm25", "pm10", "co2"}));
    EXPECT_EQ(_keysOf(TelemetryKind::power),
              QStringList({"ch1V", "ch1I", "ch2V", "ch2I", "ch3V", "ch3I", "ch4V", "ch4I", "ch5V", "ch5I", "ch6V",
                           "ch6I", "ch7V", "ch7I", "ch8V", "ch8I"}));
    for (const Metric& metric : metricsOf(TelemetryKind::power)) {
        SCOPED_TRACE(metric.key.toStdString());
        // Keys have the form ch1V or ch1I, so the character at index 2 is the channel number. One
        // digit is enough for the eight channels.
        const QString n = metric.key.mid(2, 1);
        const bool voltage = metric.key.endsWith(QLatin1Char('V'));
        EXPECT_EQ(metric.label, QStringLiteral("Канал ") + n);
        EXPECT_EQ(metric.shortLabel, metric.label);
        EXPECT_EQ(metric.unit, voltage ? QStringLiteral("В") : QStringLiteral("мА"));
        EXPECT_EQ(metric.decimals, voltage ? 2 : 0);
        EXPECT_EQ(metric.chartGroup, voltage ? QStringLiteral("Напряжение") : QStringLiteral("Ток"));
        // A voltage is limited to 0..100, while a current has no bound and may be negative.
        EXPECT_EQ(metric.min, voltage ? 0 : -_inf);
        EXPECT_EQ(metric.max, voltage ? 100 : _inf);
    }
}

TEST(TelemetryMetrics, EachReaderTakesItsOwnField) {
    // Every field set to a distinct value: each metric must read exactly its own field.
    durazodaze::Telemetry environment;
    auto* e = environment.mutable_environment_metrics();
    e->set_temperature(1);
    e->set_relative_humidity(2);
    e->set_barometric_pressure(3);
    e->set_gas_resistance(4);
    e->set_voltage(5);
    e->set_current(6);
    e->set_iaq(7);
    e->set_lux(9);
    e->set_wind_speed(14);
    e->set_weight(15);
    e->set_radiation(18);
    e->set_rainfall_1h(19);
    e->set_rainfall_24h(20);
    e->set_soil_moisture(21);
    e->set_soil_temperature(22);
    // The dew point is left out on purpose: it has no field in the report, so its lookup below
    // fails and reading it must give nothing. The small whole numbers are exact as float and as
    // double, so plain equality works.
    const std::map<QString, double> expected{
        {"temperature", 1}, {"humidity", 2}, {"pressure", 3}, {"gas", 4},           {"envVoltage", 5},
        {"envCurrent", 6},  {"iaq", 7},      {"lux", 9},      {"wind", 14},         {"weight", 15},
        {"radiation", 18},  {"rain1h", 19},  {"rain24h", 20}, {"soilMoisture", 21}, {"soilTemp", 22},
    };
    for (const Metric& metric : metricsOf(TelemetryKind::environment)) {
        SCOPED_TRACE(metric.key.toStdString());
        const auto found = expected.find(metric.key);
        if (found == expected.end())
            EXPECT_FALSE(metric.readFrom(environment));
        else
            EXPECT_EQ(metric.readFrom(environment), found->second);
    }

    durazodaze::Telemetry device;
    auto* d = device.mutable_device_metrics();
    d->set_battery_level(1);
    d->set_voltage(2);
    d->set_channel_utilization(3);
    d->set_air_util_tx(4);
    d->set_uptime_seconds(5);
    // The fields were set to 1, 2, 3 and so on in table order, so a counter gives the expected
    // value. Reordering the table means reordering the setters.
    double value = 1;
    for (const Metric& metric : metricsOf(TelemetryKind::device))
        EXPECT_EQ(metric.readFrom(device), value++) << metric.key.toStdString();

    durazodaze::Telemetry air;
    auto* a = air.mutable_air_quality_metrics();
    // The field names count in tenths of a micrometre and the metric keys do not: pm10_standard is
    // read as pm1, pm25_standard as pm25 and pm100_standard as pm10.
    a->set_pm10_standard(1);
    a->set_pm25_standard(2);
    a->set_pm100_standard(3);
    a->set_pm10_environmental(90);  // not charted: must not be taken for pm1
    a->set_co2(4);
    value = 1;
    for (const Metric& metric : metricsOf(TelemetryKind::airQuality))
        EXPECT_EQ(metric.readFrom(air), value++) << metric.key.toStdString();

    durazodaze::Telemetry power;
    auto* p = power.mutable_power_metrics();
    const auto* reflection = p->GetReflection();
    // Sets the 16 fields by number instead of by name. The loop below then proves that the table
    // runs in field order, voltage before current for each channel: ch1V is 1, ch1I is 2, ch8I is
    // 16.
    for (int field = 1; field <= 16; ++field)
        reflection->SetFloat(p, p->GetDescriptor()->FindFieldByNumber(field), static_cast<float>(field));
    value = 1;
    for (const Metric& metric : metricsOf(TelemetryKind::power))
        EXPECT_EQ(metric.readFrom(power), value++) << metric.key.toStdString();

    // A zero that is present is a value; a report of another kind gives nothing.
    EXPECT_EQ(findMetric(TelemetryKind::device, "battery")->readFrom(_device(0, std::nullopt)), 0.0);
    EXPECT_FALSE(findMetric(TelemetryKind::device, "voltage")->readFrom(_device(0, std::nullopt)));
    // Both reports have a voltage field, and this one is set to 5 in the environment report. The
    // reader must look at the kind of the report and not hand over the other voltage.
    EXPECT_FALSE(findMetric(TelemetryKind::device, "voltage")->readFrom(environment));
    EXPECT_FALSE(findMetric(TelemetryKind::environment, "envVoltage")->readFrom(_device(50, 4.0f)));
}

TEST(TelemetryMetrics, Format) {
    struct Case {
        TelemetryKind kind;
        const char* key;
        double value;
        const char* text;
    };
    // 0.125, 2.5 and 6.25 are exact in binary, so they are real halves; rounding halves to the
    // even digit would give 0.12, 2 and 6.2 instead. A metric with an empty unit, such as iaq,
    // gets no trailing space.
    const Case cases[] = {
        {TelemetryKind::device, "voltage", 3.7, "3.70 В"},
        {TelemetryKind::environment, "iaq", 57, "57"},
        {TelemetryKind::device, "battery", 99.5, "100 %"},
        {TelemetryKind::device, "voltage", 0.125, "0.13 В"},        // an exact half goes up
        {TelemetryKind::environment, "envCurrent", -2.5, "-3 мА"},  // and away from zero below it
        {TelemetryKind::environment, "temperature", 6.25, "6.3 °C"},
        {TelemetryKind::environment, "temperature", -6.25, "-6.3 °C"},
        {TelemetryKind::environment, "temperature", 21.04, "21.0 °C"},
        {TelemetryKind::environment, "temperature", -0.04, "0.0 °C"},  // no "-0.0"
        {TelemetryKind::airQuality, "co2", 412, "412 ppm"},
        {TelemetryKind::environment, "pressure", 1013.4, "1013 гПа"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(findMetric(c.kind, QString::fromUtf8(c.key))->format(c.value), QString::fromUtf8(c.text));
    }
}

TEST(TelemetrySamples, DeviceReports) {
    // Battery above 100 is the external-power signal, not a percentage.
    const TelemetrySample powered = parseSample(TelemetryKind::device, _telemetryT0, _device(101, 4.2f));
    EXPECT_TRUE(powered.powered);
    // The 101 appears neither among the values nor, by the check below, among the rejected ones;
    // it only sets the powered flag.
    EXPECT_EQ(_keys(powered.values), QStringList{"voltage"});
    // 4.2f is not exactly 4.2 once widened to double, hence the tolerance.
    EXPECT_NEAR(*powered.value("voltage"), 4.2, 1e-6);
    EXPECT_TRUE(powered.rejected.isEmpty());
    EXPECT_FALSE(powered.isEmpty());
    EXPECT_EQ(powered.time, _telemetryT0);

    // Only the signal: still not empty.
    EXPECT_FALSE(parseSample(TelemetryKind::device, _telemetryT0, _device(120, std::nullopt)).isEmpty());

    // 100 is still a percentage, as the signal starts above it. 31 V passes the limit of 30, so it
    // is kept under rejected, where value() does not find it.
    const TelemetrySample full = parseSample(TelemetryKind::device, _telemetryT0, _device(100, 31));
    EXPECT_FALSE(full.powered);
    EXPECT_EQ(_keys(full.values), QStringList{"battery"});
    EXPECT_EQ(full.value("battery"), 100.0);
    EXPECT_EQ(full.rejected, (MetricValues{{"voltage", 31.0}}));
    EXPECT_FALSE(full.value("voltage"));

    // Not-a-number and infinite values are always rejected, also without a bound.
    durazodaze::Telemetry odd;
    // Neither value can be caught by a range test alone: the upper bound of weight is infinity,
    // which an infinite value does not exceed, and NaN is neither below nor above any bound.
    odd.mutable_environment_metrics()->set_current(std::numeric_limits<float>::quiet_NaN());
    odd.mutable_environment_metrics()->set_weight(std::numeric_limits<float>::infinity());
    const TelemetrySample rejected = parseSample(TelemetryKind::environment, _telemetryT0, odd);
    EXPECT_TRUE(rejected.values.isEmpty());
    // The current was set first but comes last: rejected values follow the metric table, not the
    // order of the setters.
    EXPECT_EQ(_keys(rejected.rejected), QStringList({"weight", "envCurrent"}));
}

TEST(TelemetrySamples, DewPoint) {
    const TelemetrySample sample = parseSample(TelemetryKind::environment, _telemetryT0, _environment(20, 50));
    // The dew point is stored after the values that were read, although the metric table lists it
    // second.
    EXPECT_EQ(_keys(sample.values), QStringList({"temperature", "humidity", "dewPoint"}));
    // The figure agrees with the Magnus formula with 17.62 and 243.12 °C: g = ln(0.5) + 17.62 · 20
    // / (243.12 + 20) is about 0.646, and 243.12 · g / (17.62 − g) is about 9.255.
    EXPECT_NEAR(*sample.value("dewPoint"), 9.2552, 1e-4);

    struct Case {
        std::optional<float> temperature;
        std::optional<float> humidity;
        bool dewPoint;
        const char* what;
    };
    // A dew point needs both inputs, and both must have been accepted: humidity 120 and
    // temperature 90 are over their limits and count as missing. Humidity 0 is within its limits,
    // but the logarithm of zero is not finite, so nothing can be derived from it.
    const Case cases[] = {
        {20, 0, false, "humidity 0"},
        {20, 120, false, "humidity rejected"},
        {20, 100, true, "saturated"},
        {20, std::nullopt, false, "no humidity"},
        {std::nullopt, 50, false, "no temperature"},
        {90, 50, false, "temperature rejected"},
        {-55, 1, true, "very dry and cold: not range-tested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TelemetrySample s =
            parseSample(TelemetryKind::environment, _telemetryT0, _environment(c.temperature, c.humidity));
        EXPECT_EQ(s.value("dewPoint").has_value(), c.dewPoint);
    }
    // Saturated air: the dew point is the temperature.
    EXPECT_NEAR(*parseSample(TelemetryKind::environment, _telemetryT0, _environment(20, 100)).value("dewPoint"), 20.0,
                1e-9);
    // The derived value is never range-tested: −55 °C at 1 % gives about −86.6 °C, below −80 °C.
    EXPECT_LT(*parseSample(TelemetryKind::environment, _telemetryT0, _environment(-55, 1)).value("dewPoint"), -80.0);
}

TEST(TelemetrySamples, OtherKindsAndPower) {
    durazodaze::Telemetry power;
    power.mutable_power_metrics()->set_ch3_current(-12.5f);
    const TelemetrySample sample = parseSample(TelemetryKind::power, _telemetryT0, power);
    // −12.5 is exact as a float, so the lists can be compared for equality, and it is kept because
    // a current has no lower bound.
    EXPECT_EQ(sample.values, (MetricValues{{"ch3I", -12.5}}));

    // A report of another kind, or one without any field of the asked kind, gives an empty sample.
    EXPECT_TRUE(parseSample(TelemetryKind::device, _telemetryT0, power).isEmpty());
    EXPECT_TRUE(parseSample(TelemetryKind::environment, _telemetryT0, _device(50, 4.0f)).isEmpty());
    // The device message is present here but has no field set, unlike the default report below,
    // which carries no message of any kind.
    durazodaze::Telemetry emptyDevice;
    emptyDevice.mutable_device_metrics();
    EXPECT_TRUE(parseSample(TelemetryKind::device, _telemetryT0, emptyDevice).isEmpty());
    EXPECT_TRUE(parseSample(TelemetryKind::airQuality, _telemetryT0, durazodaze::Telemetry()).isEmpty());
}

TEST(TelemetrySamples, StoredRows) {
    // Each row is labelled deviceMetrics, even the one that holds an environment report, so what
    // comes out depends on the decoded payload and not on the label.
    const auto row = [](qint64 id, const QDateTime& time, const QByteArray& data) {
        TelemetryLogData r;
        r.id = id;
        r.nodeNum = 7;
        r.time = time;
        r.kind = QStringLiteral("deviceMetrics");
        r.data = data;
        return r;
    };
    // Two rows of four survive. The last has a battery level of 101 and nothing else; it yields no
    // value but is kept for its powered flag.
    const QList<TelemetryLogData> rows{
        row(1, _telemetryT0, writeToBuffer(_device(80, 3.9f))),
        row(2, _telemetryT0.addSecs(60), QByteArray("\x12\x05\x08", 3)),         // cut off: does not decode
        row(3, _telemetryT0.addSecs(120), writeToBuffer(_environment(20, 50))),  // nothing of the kind: empty
        row(4, _telemetryT0.addSecs(180), writeToBuffer(_device(101, std::nullopt))),
    };
    // Undecodable and empty rows are skipped without stopping the rest, so the result can be
    // shorter than the input and an index in one does not match the other. The time of a sample
    // comes from its row.
    const QList<TelemetrySample> samples = parseSamples(TelemetryKind::device, rows);
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples[0].time, _telemetryT0);
    EXPECT_EQ(samples[0].value("battery"), 80.0);
    EXPECT_EQ(samples[1].time, _telemetryT0.addSecs(180));
    EXPECT_TRUE(samples[1].powered);
}

TEST(TelemetrySamples, InPeriod) {
    // The samples lie at 0 ms, 1 ms and 1 h after the start, so moving now by a few microseconds
    // decides about one sample at a time.
    const QList<TelemetrySample> samples{
        parseSample(TelemetryKind::device, _telemetryT0, _device(10, std::nullopt)),
        parseSample(TelemetryKind::device, _telemetryT0.addMSecs(1), _device(20, std::nullopt)),
        parseSample(TelemetryKind::device, _telemetryT0.addSecs(3600), _device(30, std::nullopt)),
    };
    const Instant hourAfterT0 = instantOf(_telemetryT0) + 1h;

    // Exactly one period old stays; one microsecond older goes.
    EXPECT_EQ(inPeriod(samples, 1h, hourAfterT0).size(), 3);
    // The limit is now 1 µs after the start: the first sample falls out and the one at 1 ms stays.
    // Cutting the limit down to whole milliseconds would wrongly keep the first.
    const QList<TelemetrySample> later = inPeriod(samples, 1h, hourAfterT0 + 1us);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].time, _telemetryT0.addMSecs(1));
    // The limit is 1.001 ms after the start, so only the sample at 1 h is left.
    EXPECT_EQ(inPeriod(samples, 1h, hourAfterT0 + 1ms + 1us).size(), 1);
    // Without a period there is no limit, and even samples 1000 hours old come back unchanged.
    EXPECT_EQ(inPeriod(samples, std::nullopt, hourAfterT0 + 1000h), samples);
    // A sample from the future stays.
    EXPECT_EQ(inPeriod(samples, 1h, instantOf(_telemetryT0) - 1h).size(), 3);
}

TEST(TelemetrySamples, ChartGroupsAndSeries) {
    durazodaze::Telemetry all;
    auto* d = all.mutable_device_metrics();
    d->set_battery_level(90);
    d->set_voltage(4.1f);
    d->set_channel_utilization(12);
    d->set_air_util_tx(1.5f);
    d->set_uptime_seconds(3600);
    const QList<TelemetrySample> device{parseSample(TelemetryKind::device, _telemetryT0, all)};
    const ChartGroups groups = chartGroups(TelemetryKind::device, device);
    // Five values give three charts: uptime has no chart group and is left out, and the two
    // utilisation metrics share one.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, QStringLiteral("Уровень заряда"));
    EXPECT_EQ(groups[1].first, QStringLiteral("Напряжение"));
    EXPECT_EQ(groups[2].first, QStringLiteral("Загрузка эфира"));
    // Checked before indexing: both lines of the shared chart must be there, in table order.
    ASSERT_EQ(groups[2].second.size(), 2);
    EXPECT_EQ(groups[2].second[0].key, QStringLiteral("chUtil"));
    EXPECT_EQ(groups[2].second[1].key, QStringLiteral("airUtil"));
    EXPECT_EQ(groups[2].second[1].label, QStringLiteral("Эфирное время"));

    // Keys from any sample count; groups follow the table, the dew point joins the temperature.
    const QList<TelemetrySample> environment{
        parseSample(TelemetryKind::environment, _telemetryT0, _environment(std::nullopt, 40)),
        parseSample(TelemetryKind::environment, _telemetryT0.addSecs(60), _environment(20, 50)),
    };
    const ChartGroups envGroups = chartGroups(TelemetryKind::environment, environment);
    // The first sample has only a humidity, yet the temperature chart comes first, because the
    // table sets the order and not the first appearance. The dew point exists only in the second
    // sample, and that is enough for its line.
    ASSERT_EQ(envGroups.size(), 2);
    EXPECT_EQ(envGroups[0].first, QStringLiteral("Температура"));
    ASSERT_EQ(envGroups[0].second.size(), 2);
    EXPECT_EQ(envGroups[0].second[1].key, QStringLiteral("dewPoint"));
    EXPECT_EQ(envGroups[1].first, QStringLiteral("Влажность"));

    // Values that were only rejected draw no chart.
    const QList<TelemetrySample> rejectedOnly{
        parseSample(TelemetryKind::environment, _telemetryT0, _environment(120, 120)),
    };
    // Makes sure that the sample really holds rejected values: 120 is over the limit of both
    // temperature and humidity. Without this, the empty result below could come from an empty
    // sample.
    ASSERT_FALSE(rejectedOnly[0].rejected.isEmpty());
    EXPECT_TRUE(chartGroups(TelemetryKind::environment, rejectedOnly).isEmpty());

    const QList<ChartPoint> humidity = series(environment, QStringLiteral("humidity"));
    EXPECT_EQ(humidity, (QList<ChartPoint>{{_telemetryT0, 40.0}, {_telemetryT0.addSecs(60), 50.0}}));
    const QList<ChartPoint> temperature = series(environment, QStringLiteral("temperature"));
    // The first sample has no temperature and adds no point, neither a zero nor a gap. Breaking
    // the line at a silence is left to chartSeries.
    EXPECT_EQ(temperature, (QList<ChartPoint>{{_telemetryT0.addSecs(60), 20.0}}));
    // A key that no sample holds gives an empty list, not an error.
    EXPECT_TRUE(series(environment, QStringLiteral("lux")).isEmpty());
}

}  // namespace
