/*
 * Builds the table of metrics for each telemetry kind and looks metrics up in it. Each row joins
 * texts, number format, chart title and valid range with a reader, a closure over the generated
 * accessors of one protobuf field. The per-kind wrappers fix the metrics message, so a row names
 * just the field's two accessors. The whole table is created on the first call of
 * telemetryMetrics(), and the lookups hand out references and pointers into it.
 */
#include "nodes/telemetry_metrics.h"

#include <limits>

namespace {

using durazodaze::Telemetry;

// Stands for a missing bound. Metric::accepts tests for a finite number first, so even an
// unbounded metric refuses an infinite value.
constexpr double _infinity = std::numeric_limits<double>::infinity();

// A reader of one optional field of one metrics message of a Telemetry report.
template <class Group, class Field>
Metric::Reader _reader(bool (Telemetry::*hasGroup)() const, const Group& (Telemetry::*group)() const,
                       bool (Group::*has)() const, Field (Group::*get)() const) {
    // The four member pointers are captured by value, because the reader is stored in the table
    // and outlives this call.
    return [=](const Telemetry& report) -> std::optional<double> {
        // The message's presence is tested before its fields: the plain getter of an absent
        // message returns a default instance, which says nothing about what the node reported.
        if (!(report.*hasGroup)()) return std::nullopt;
        const Group& metrics = (report.*group)();
        // Presence decides, not the value, so a reported 0 is kept as a measurement while an unset
        // field gives nothing.
        if (!(metrics.*has)()) return std::nullopt;
        // Integer and float fields both become double here. A float 3.7 widens to about
        // 3.70000005, which the rounding in Metric::format hides again ("3.70").
        return static_cast<double>((metrics.*get)());
    };
}

// Field is deduced from the getter, so one wrapper serves fields of different number types;
// passing accessors of another metrics message does not compile.
template <class Field>
Metric::Reader _device(bool (durazodaze::DeviceMetrics::*has)() const,
                       Field (durazodaze::DeviceMetrics::*get)() const) {
    return _reader(&Telemetry::has_device_metrics, &Telemetry::device_metrics, has, get);
}

template <class Field>
Metric::Reader _environment(bool (durazodaze::EnvironmentMetrics::*has)() const,
                            Field (durazodaze::EnvironmentMetrics::*get)() const) {
    return _reader(&Telemetry::has_environment_metrics, &Telemetry::environment_metrics, has, get);
}

template <class Field>
Metric::Reader _airQuality(bool (durazodaze::AirQualityMetrics::*has)() const,
                           Field (durazodaze::AirQualityMetrics::*get)() const) {
    return _reader(&Telemetry::has_air_quality_metrics, &Telemetry::air_quality_metrics, has, get);
}

template <class Field>
Metric::Reader _power(bool (durazodaze::PowerMetrics::*has)() const, Field (durazodaze::PowerMetrics::*get)() const) {
    return _reader(&Telemetry::has_power_metrics, &Telemetry::power_metrics, has, get);
}

// Two arguments may be null: a null `read` makes an empty std::function, for which readFrom
// returns nothing, and a null `chartGroup` leaves the metric without a chart. The other texts are
// UTF-8 and are copied into the metric, so the pointers need to live only during the call.
Metric _metric(const char* key, const char* label, const char* shortLabel, const char* unit, Metric::Reader read,
               int decimals, const char* chartGroup, double min, double max) {
    Metric metric;
    metric.key = QString::fromUtf8(key);
    metric.label = QString::fromUtf8(label);
    metric.shortLabel = QString::fromUtf8(shortLabel);
    metric.unit = QString::fromUtf8(unit);
    metric.read = std::move(read);
    metric.decimals = decimals;
    // Without this test a null pointer would still fill the optional, with an empty title, and
    // chartGroups would treat the metric as charted.
    if (chartGroup != nullptr) metric.chartGroup = QString::fromUtf8(chartGroup);
    metric.min = min;
    metric.max = max;
    return metric;
}

// Channel use and air time name the same chart title and so are drawn in one chart. Uptime has no
// title and is never charted. The battery's upper bound of 100 does not reject higher levels,
// because parseSample takes those out before it checks the range.
QList<Metric> _deviceMetrics() {
    using M = durazodaze::DeviceMetrics;
    return {
        _metric("battery", "Уровень заряда", "Заряд", "%", _device(&M::has_battery_level, &M::battery_level), 0,
                "Уровень заряда", 0, 100),
        _metric("voltage", "Напряжение", "Напр.", "В", _device(&M::has_voltage, &M::voltage), 2, "Напряжение", 0, 30),
        _metric("chUtil", "Использование канала", "ChUtil", "%",
                _device(&M::has_channel_utilization, &M::channel_utilization), 1, "Загрузка эфира", 0, 100),
        _metric("airUtil", "Эфирное время", "AirUtil", "%", _device(&M::has_air_util_tx, &M::air_util_tx), 1,
                "Загрузка эфира", 0, 100),
        _metric("uptime", "Время работы", "Время работы", "с", _device(&M::has_uptime_seconds, &M::uptime_seconds), 0,
                nullptr, 0, _infinity),
    };
}

QList<Metric> _environmentMetrics() {
    using M = durazodaze::EnvironmentMetrics;
    // The dew point has no reader: parseSample computes it from temperature and humidity and finds
    // all three by their keys, so these keys must match the constants there. Sharing a title puts
    // the dew point into the temperature chart and both rain sums into one chart. The current has
    // no bounds, so negative readings are valid.
    return {
        _metric("temperature", "Температура", "Темп", "°C", _environment(&M::has_temperature, &M::temperature), 1,
                "Температура", -60, 85),
        _metric("dewPoint", "Точка росы", "Т. росы", "°C", nullptr, 1, "Температура", -80, 85),
        _metric("humidity", "Влажность", "Влажн", "%", _environment(&M::has_relative_humidity, &M::relative_humidity),
                0, "Влажность", 0, 100),
        _metric("pressure", "Давление", "Давл", "гПа",
                _environment(&M::has_barometric_pressure, &M::barometric_pressure), 0, "Давление", 300, 1100),
        _metric("gas", "Сопротивление газа", "Газ", "МОм", _environment(&M::has_gas_resistance, &M::gas_resistance), 2,
                "Сопротивление газа", 0, 10000),
        _metric("iaq", "IAQ", "IAQ", "", _environment(&M::has_iaq, &M::iaq), 0, "IAQ", 0, 500),
        _metric("lux", "Освещённость", "Свет", "лк", _environment(&M::has_lux, &M::lux), 0, "Освещённость", 0, 200000),
        _metric("wind", "Ветер", "Ветер", "м/с", _environment(&M::has_wind_speed, &M::wind_speed), 1, "Ветер", 0, 100),
        _metric("radiation", "Излучение", "Излучение", "мкР/ч", _environment(&M::has_radiation, &M::radiation), 1,
                "Излучение", 0, 100000),
        _metric("rain1h", "Дождь (1ч)", "Дождь 1ч", "мм", _environment(&M::has_rainfall_1h, &M::rainfall_1h), 1,
                "Дождь", 0, 500),
        _metric("rain24h", "Дождь (24ч)", "Дождь 24ч", "мм", _environment(&M::has_rainfall_24h, &M::rainfall_24h), 1,
                "Дождь", 0, 2000),
        _metric("soilMoisture", "Влажность почвы", "Влажн почвы", "%",
                _environment(&M::has_soil_moisture, &M::soil_moisture), 0, "Влажность почвы", 0, 100),
        _metric("soilTemp", "Температура почвы", "Темп почвы", "°C",
                _environment(&M::has_soil_temperature, &M::soil_temperature), 1, "Температура почвы", -60, 85),
        _metric("weight", "Вес", "Вес", "кг", _environment(&M::has_weight, &M::weight), 2, "Вес", 0, _infinity),
        _metric("envVoltage", "Напряжение", "Напряжение", "В", _environment(&M::has_voltage, &M::voltage), 2,
                "Напряжение", 0, 100),
        _metric("envCurrent", "Ток", "Ток", "мА", _environment(&M::has_current, &M::current), 0, "Ток", -_infinity,
                _infinity),
    };
}

QList<Metric> _airQualityMetrics() {
    using M = durazodaze::AirQualityMetrics;
    // The field names count in tenths: pm10_standard feeds PM1.0, pm25_standard feeds PM2.5 and
    // pm100_standard feeds PM10. The key "pm10" is therefore read from pm100_standard, not from
    // the field that looks like it.
    return {
        _metric("pm1", "PM1.0", "PM1.0", "мкг/м³", _airQuality(&M::has_pm10_standard, &M::pm10_standard), 0, "Частицы",
                0, 2000),
        _metric("pm25", "PM2.5", "PM2.5", "мкг/м³", _airQuality(&M::has_pm25_standard, &M::pm25_standard), 0, "Частицы",
                0, 2000),
        _metric("pm10", "PM10", "PM10", "мкг/м³", _airQuality(&M::has_pm100_standard, &M::pm100_standard), 0, "Частицы",
                0, 2000),
        _metric("co2", "CO₂", "CO₂", "ppm", _airQuality(&M::has_co2, &M::co2), 0, "CO₂", 0, 40000),
    };
}

// Generates a voltage and a current metric for each of the eight channels instead of spelling out
// sixteen rows.
QList<Metric> _powerMetrics() {
    using M = durazodaze::PowerMetrics;
    using Has = bool (M::*)() const;
    using Get = float (M::*)() const;
    // Each channel is a set of separately named protobuf fields that cannot be indexed by number,
    // so their accessors are collected here for the loop.
    struct Channel {
        Has hasVoltage;
        Get voltage;
        Has hasCurrent;
        Get current;
    };
    // The position in this array gives the channel its number, so the order must stay that of the
    // field names.
    const Channel channels[] = {
        {&M::has_ch1_voltage, &M::ch1_voltage, &M::has_ch1_current, &M::ch1_current},
        {&M::has_ch2_voltage, &M::ch2_voltage, &M::has_ch2_current, &M::ch2_current},
        {&M::has_ch3_voltage, &M::ch3_voltage, &M::has_ch3_current, &M::ch3_current},
        {&M::has_ch4_voltage, &M::ch4_voltage, &M::has_ch4_current, &M::ch4_current},
        {&M::has_ch5_voltage, &M::ch5_voltage, &M::has_ch5_current, &M::ch5_current},
        {&M::has_ch6_voltage, &M::ch6_voltage, &M::has_ch6_current, &M::ch6_current},
        {&M::has_ch7_voltage, &M::ch7_voltage, &M::has_ch7_current, &M::ch7_current},
        {&M::has_ch8_voltage, &M::ch8_voltage, &M::has_ch8_current, &M::ch8_current},
    };
    QList<Metric> metrics;
    int n = 0;
    for (const Channel& channel : channels) {
        // Incremented before use, so that numbering starts at 1: the third entry yields the keys
        // "ch3V" and "ch3I", both labelled "Канал 3".
        ++n;
        const QByteArray number = QByteArray::number(n);
        const QByteArray label = QByteArray("Канал ") + number;
        // The temporary key array lives until the end of the whole statement, long enough for
        // _metric to copy its text. Voltage and current carry the same label; the key, the unit
        // and the chart title tell them apart.
        metrics.append(_metric(QByteArray("ch" + number + "V").constData(), label.constData(), label.constData(), "В",
                               _power(channel.hasVoltage, channel.voltage), 2, "Напряжение", 0, 100));
        // Unlike the voltage, the current is unbounded on both sides, so a negative reading counts
        // as valid.
        metrics.append(_metric(QByteArray("ch" + number + "I").constData(), label.constData(), label.constData(), "мА",
                               _power(channel.hasCurrent, channel.current), 0, "Ток", -_infinity, _infinity));
    }
    return metrics;
}

}  // namespace

const std::map<TelemetryKind, QList<Metric>>& telemetryMetrics() {
    // A function-local static is initialised once, even when several threads make the first call
    // together. As the table is const, references to its lists and metrics stay valid until the
    // program's static objects are destroyed.
    static const std::map<TelemetryKind, QList<Metric>> table{
        {TelemetryKind::device, _deviceMetrics()},
        {TelemetryKind::environment, _environmentMetrics()},
        {TelemetryKind::airQuality, _airQualityMetrics()},
        {TelemetryKind::power, _powerMetrics()},
    };
    return table;
}

// at() throws std::out_of_range for a kind without an entry, so a new kind needs its list in the
// table before anything asks for its metrics.
const QList<Metric>& metricsOf(TelemetryKind kind) { return telemetryMetrics().at(kind); }

// The pointer refers to the table's own element and must not be deleted. Keys are unique only
// within a kind: the same key under another kind gives null.
const Metric* findMetric(TelemetryKind kind, const QString& key) {
    for (const Metric& metric : metricsOf(kind)) {
        if (metric.key == key) return &metric;
    }
    return nullptr;
}
