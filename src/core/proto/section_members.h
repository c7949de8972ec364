#pragma once

// Which section a Config or ModuleConfig carries and which metrics group a Telemetry report
// carries, as the rest of the program names and counts them. The values are interface values:
// one per member in tag order (position 0 first), then notSet. They are not the generated
// *_case() numbers, which are tags with 0 for "not set".
//
// The names are used as text: stored section keys ("config." / "module." + name), journal
// lines and the kind of a stored telemetry report. The positions are used as numbers: a
// section's position is the number of its AdminMessage ConfigType / ModuleConfigType request.
// Neither may change.

#include <QString>

#include "core/proto/messages.h"

enum class Config_PayloadVariant {
    device,
    position,
    power,
    network,
    display,
    lora,
    bluetooth,
    security,
    sessionkey,
    deviceUi,
    notSet,
};

// Number of values including notSet, for walking the values by position.
inline constexpr int configPayloadVariantCount = 11;

QString variantName(Config_PayloadVariant variant);  // "deviceUi"
QString variantText(Config_PayloadVariant variant);  // "Config_PayloadVariant.deviceUi"
Config_PayloadVariant payloadVariant(const durazodaze::Config& message);

enum class ModuleConfig_PayloadVariant {
    mqtt,
    serial,
    externalNotification,
    storeForward,
    rangeTest,
    telemetry,
    cannedMessage,
    audio,
    remoteHardware,
    neighborInfo,
    ambientLighting,
    detectionSensor,
    paxcounter,
    statusmessage,
    trafficManagement,
    tak,
    meshBeacon,
    notSet,
};

// Number of values including notSet, for walking the values by position.
inline constexpr int moduleConfigPayloadVariantCount = 18;

QString variantName(ModuleConfig_PayloadVariant variant);  // "statusmessage"
QString variantText(ModuleConfig_PayloadVariant variant);  // "ModuleConfig_PayloadVariant.tak"
ModuleConfig_PayloadVariant payloadVariant(const durazodaze::ModuleConfig& message);

enum class Telemetry_Variant {
    deviceMetrics,
    environmentMetrics,
    airQualityMetrics,
    powerMetrics,
    localStats,
    healthMetrics,
    hostMetrics,
    trafficManagementStats,
    soilWaterMetrics,
    notSet,
};

// Number of values including notSet, for walking the values by position.
inline constexpr int telemetryVariantCount = 10;

QString variantName(Telemetry_Variant variant);  // "localStats"
QString variantText(Telemetry_Variant variant);  // "Telemetry_Variant.localStats"
Telemetry_Variant variant(const durazodaze::Telemetry& message);
