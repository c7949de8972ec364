#pragma once

#include "core/proto/messages.h"

#include <QList>
#include <QString>

#include <optional>

// The four kinds of telemetry that nodes report and the telemetry screens chart.
enum class TelemetryKind { device, environment, airQuality, power };

// Every kind in order.
const QList<TelemetryKind>& telemetryKinds();

// The kind's own name ("device", "airQuality"): the last part of the telemetry screen's address.
QString telemetryKindName(TelemetryKind kind);
// The kind of that exact name, or none.
std::optional<TelemetryKind> telemetryKindNamed(const QString& name);

// The name of the Telemetry member that carries the kind ("deviceMetrics"), which is also the
// `kind` of its stored reports.
QString telemetryVariant(TelemetryKind kind);

// The kind's Russian title ("Метрики устройства").
QString telemetryTitle(TelemetryKind kind);

// The request for the kind's current values: a Telemetry whose only member is an empty metrics
// message of the kind.
durazodaze::Telemetry telemetryRequest(TelemetryKind kind);
