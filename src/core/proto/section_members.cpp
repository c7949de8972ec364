/*
 * Maps the section or metrics group that a message carries to a position, and that position to its
 * text. A switch over the generated case turns the set member into an enum value. The value serves
 * directly as the index into a names array, which variantName reads through _name, and variantText
 * adds the enum's name in front. Config, ModuleConfig and Telemetry each go through the same three
 * steps with their own enum and array, and the order of each array has to match its enum.
 */
#include "core/proto/section_members.h"

#include <array>

namespace {

// Names by position; the last entry is the name of notSet.
constexpr std::array<const char*, configPayloadVariantCount> _configNames = {
    "device",    "position", "power",      "network",  "display", "lora",
    "bluetooth", "security", "sessionkey", "deviceUi", "notSet",
};

// The value is the index, so "tak" stands at 15 as it does in the enum. Too few names would still
// compile and leave null pointers at the end, just where _name looks for its fallback.
constexpr std::array<const char*, moduleConfigPayloadVariantCount> _moduleNames = {
    "mqtt",          "serial",        "externalNotification", "storeForward", "rangeTest",       "telemetry",
    "cannedMessage", "audio",         "remoteHardware",       "neighborInfo", "ambientLighting", "detectionSensor",
    "paxcounter",    "statusmessage", "trafficManagement",    "tak",          "meshBeacon",      "notSet",
};

// Same rule as above: localStats is value 4 and the fifth name.
constexpr std::array<const char*, telemetryVariantCount> _telemetryNames = {
    "deviceMetrics", "environmentMetrics", "airQualityMetrics",      "powerMetrics",     "localStats",
    "healthMetrics", "hostMetrics",        "trafficManagementStats", "soilWaterMetrics", "notSet",
};

// A value outside the enum (only reachable through a cast) reads as notSet.
template <typename Variant, std::size_t N>
QString _name(Variant variant, const std::array<const char*, N>& names) {
    // The cast turns -1 into a very large unsigned number, so no separate check below zero is
    // needed. notSet itself is position N - 1 and reads the same entry as the fallback.
    const auto position = static_cast<std::size_t>(variant);
    return QString::fromLatin1(position < N ? names[position] : names[N - 1]);
}

}  // namespace

QString variantName(Config_PayloadVariant variant) { return _name(variant, _configNames); }

// The part after the dot is never empty: a value of 99 gives "Config_PayloadVariant.notSet".
QString variantText(Config_PayloadVariant variant) {
    return QStringLiteral("Config_PayloadVariant.") + variantName(variant);
}

// The generated case constants live in the message class, which is why Case is an alias of the
// message type. A member counts as set by its presence, so an empty device section still gives
// device.
Config_PayloadVariant payloadVariant(const durazodaze::Config& message) {
    using Case = durazodaze::Config;
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a member added to the schema. Until it gets a branch here, such a member would come out
    // as notSet.
    switch (message.payload_variant_case()) {
        case Case::kDevice:
            return Config_PayloadVariant::device;
        case Case::kPosition:
            return Config_PayloadVariant::position;
        case Case::kPower:
            return Config_PayloadVariant::power;
        case Case::kNetwork:
            return Config_PayloadVariant::network;
        case Case::kDisplay:
            return Config_PayloadVariant::display;
        case Case::kLora:
            return Config_PayloadVariant::lora;
        case Case::kBluetooth:
            return Config_PayloadVariant::bluetooth;
        case Case::kSecurity:
            return Config_PayloadVariant::security;
        case Case::kSessionkey:
            return Config_PayloadVariant::sessionkey;
        case Case::kDeviceUi:
            return Config_PayloadVariant::deviceUi;
        case Case::PAYLOAD_VARIANT_NOT_SET:
            break;
    }
    return Config_PayloadVariant::notSet;
}

QString variantName(ModuleConfig_PayloadVariant variant) { return _name(variant, _moduleNames); }

QString variantText(ModuleConfig_PayloadVariant variant) {
    return QStringLiteral("ModuleConfig_PayloadVariant.") + variantName(variant);
}

// Each branch pairs a case with its enum value by name, so gaps between the tags do not matter
// here. A new section needs a branch, an enum value before notSet, a name at the same position and
// a higher count.
ModuleConfig_PayloadVariant payloadVariant(const durazodaze::ModuleConfig& message) {
    using Case = durazodaze::ModuleConfig;
    using V = ModuleConfig_PayloadVariant;
    switch (message.payload_variant_case()) {
        case Case::kMqtt:
            return V::mqtt;
        case Case::kSerial:
            return V::serial;
        case Case::kExternalNotification:
            return V::externalNotification;
        case Case::kStoreForward:
            return V::storeForward;
        case Case::kRangeTest:
            return V::rangeTest;
        case Case::kTelemetry:
            return V::telemetry;
        case Case::kCannedMessage:
            return V::cannedMessage;
        case Case::kAudio:
            return V::audio;
        case Case::kRemoteHardware:
            return V::remoteHardware;
        case Case::kNeighborInfo:
            return V::neighborInfo;
        case Case::kAmbientLighting:
            return V::ambientLighting;
        case Case::kDetectionSensor:
            return V::detectionSensor;
        case Case::kPaxcounter:
            return V::paxcounter;
        case Case::kStatusmessage:
            return V::statusmessage;
        case Case::kTrafficManagement:
            return V::trafficManagement;
        case Case::kTak:
            return V::tak;
        case Case::kMeshBeacon:
            return V::meshBeacon;
        case Case::PAYLOAD_VARIANT_NOT_SET:
            break;
    }
    return V::notSet;
}

QString variantName(Telemetry_Variant variant) { return _name(variant, _telemetryNames); }

QString variantText(Telemetry_Variant variant) { return QStringLiteral("Telemetry_Variant.") + variantName(variant); }

// The oneof in Telemetry is itself called variant, hence variant_case() and VARIANT_NOT_SET in
// place of the payload names used above.
Telemetry_Variant variant(const durazodaze::Telemetry& message) {
    using Case = durazodaze::Telemetry;
    using V = Telemetry_Variant;
    switch (message.variant_case()) {
        case Case::kDeviceMetrics:
            return V::deviceMetrics;
        case Case::kEnvironmentMetrics:
            return V::environmentMetrics;
        case Case::kAirQualityMetrics:
            return V::airQualityMetrics;
        case Case::kPowerMetrics:
            return V::powerMetrics;
        case Case::kLocalStats:
            return V::localStats;
        case Case::kHealthMetrics:
            return V::healthMetrics;
        case Case::kHostMetrics:
            return V::hostMetrics;
        case Case::kTrafficManagementStats:
            return V::trafficManagementStats;
        case Case::kSoilWaterMetrics:
            return V::soilWaterMetrics;
        case Case::VARIANT_NOT_SET:
            break;
    }
    return V::notSet;
}
