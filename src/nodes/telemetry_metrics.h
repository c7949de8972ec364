#pragma once

#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_metric.h"

#include <QList>

#include <map>

// The metric table: for each telemetry kind, in kind order, its metrics in table order. Built
// once on first use and never changed.
//   device: battery, voltage, chUtil, airUtil, uptime (5)
//   environment: temperature, dewPoint (derived), humidity, pressure, gas, iaq, lux, wind,
//                radiation, rain1h, rain24h, soilMoisture, soilTemp, weight, envVoltage,
//                envCurrent (16)
//   airQuality: pm1, pm25, pm10, co2 (4)
//   power: ch1V, ch1I, ch2V, … ch8V, ch8I (16)
const std::map<TelemetryKind, QList<Metric>>& telemetryMetrics();

// The metrics of one kind, in table order.
const QList<Metric>& metricsOf(TelemetryKind kind);

// The metric of a kind with that key, or null.
const Metric* findMetric(TelemetryKind kind, const QString& key);
