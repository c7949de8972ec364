/*
 * Maps each telemetry kind to its name, its Telemetry member, its title and an empty request
 * message. Each mapping is a switch over the kinds without a default branch, so a compiler that
 * checks enum switches can point out a kind that has no case. The reverse lookup from a name has
 * no table of its own: it walks the kind list and compares the names produced by the forward
 * mapping.
 */
#include "nodes/telemetry_kind.h"

#include "core/proto/section_members.h"

const QList<TelemetryKind>& telemetryKinds() {
    // The lookup by name tries just the kinds listed here, so a new enumerator must be added to
    // this list as well as to the switches.
    static const QList<TelemetryKind> kinds{TelemetryKind::device, TelemetryKind::environment,
                                            TelemetryKind::airQuality, TelemetryKind::power};
    return kinds;
}

QString telemetryKindName(TelemetryKind kind) {
    switch (kind) {
        case TelemetryKind::device:
            return QStringLiteral("device");
        case TelemetryKind::environment:
            return QStringLiteral("environment");
        case TelemetryKind::airQuality:
            return QStringLiteral("airQuality");
        case TelemetryKind::power:
            return QStringLiteral("power");
    }
    // Reached only when the value is none of the enumerators; the caller then gets a null string.
    return {};
}

std::optional<TelemetryKind> telemetryKindNamed(const QString& name) {
    for (TelemetryKind kind : telemetryKinds()) {
        // The comparison is case-sensitive: "airQuality" finds its kind, "airquality" finds none.
        if (telemetryKindName(kind) == name) return kind;
    }
    return std::nullopt;
}

QString telemetryVariant(TelemetryKind kind) {
    switch (kind) {
        case TelemetryKind::device:
            return variantName(Telemetry_Variant::deviceMetrics);
        case TelemetryKind::environment:
            return variantName(Telemetry_Variant::environmentMetrics);
        case TelemetryKind::airQuality:
            return variantName(Telemetry_Variant::airQualityMetrics);
        case TelemetryKind::power:
            return variantName(Telemetry_Variant::powerMetrics);
    }
    return {};
}

QString telemetryTitle(TelemetryKind kind) {
    switch (kind) {
        case TelemetryKind::device:
            return QStringLiteral("Метрики устройства");
        case TelemetryKind::environment:
            return QStringLiteral("Метрики окружения");
        case TelemetryKind::airQuality:
            return QStringLiteral("Метрики качества воздуха");
        case TelemetryKind::power:
            return QStringLiteral("Метрики питания");
    }
    return {};
}

durazodaze::Telemetry telemetryRequest(TelemetryKind kind) {
    durazodaze::Telemetry request;
    switch (kind) {
        case TelemetryKind::device:
            // The returned pointer is not needed: calling the mutable accessor already creates the
            // empty metrics message and marks it present, which is what tells the kinds of request
            // apart.
            request.mutable_device_metrics();
            break;
        case TelemetryKind::environment:
            request.mutable_environment_metrics();
            break;
        case TelemetryKind::airQuality:
            request.mutable_air_quality_metrics();
            break;
        case TelemetryKind::power:
            request.mutable_power_metrics();
            break;
    }
    return request;
}
