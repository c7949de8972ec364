/*
 * Translates between admin request types and configuration sections by casting the number of one
 * to the other. Messages are first reduced to their section by payloadVariant; the section
 * overloads then do the lookup. Both directions filter out numbers with no counterpart, giving
 * nothing or notSet.
 */
#include "core/proto/config_types.h"

#include "core/proto/enum_values.h"

std::optional<durazodaze::AdminMessage_ConfigType> configTypeOf(Config_PayloadVariant section) {
    // notSet leaves before the cast, so its number cannot be taken for a request type.
    if (section == Config_PayloadVariant::notSet) {
        return std::nullopt;
    }
    return valueOf<durazodaze::AdminMessage_ConfigType>(static_cast<int>(section));
}

std::optional<durazodaze::AdminMessage_ModuleConfigType> moduleConfigTypeOf(ModuleConfig_PayloadVariant section) {
    if (section == ModuleConfig_PayloadVariant::notSet) {
        return std::nullopt;
    }
    return valueOf<durazodaze::AdminMessage_ModuleConfigType>(static_cast<int>(section));
}

std::optional<durazodaze::AdminMessage_ConfigType> configTypeOf(const durazodaze::Config& config) {
    return configTypeOf(payloadVariant(config));
}

std::optional<durazodaze::AdminMessage_ModuleConfigType> moduleConfigTypeOf(const durazodaze::ModuleConfig& config) {
    return moduleConfigTypeOf(payloadVariant(config));
}

Config_PayloadVariant configSectionOf(durazodaze::AdminMessage_ConfigType type) {
    const int position = static_cast<int>(type);
    // The count less one is the first position refused: a count of 11 would let 0 to 9 through.
    if (position < 0 || position >= configPayloadVariantCount - 1) {
        return Config_PayloadVariant::notSet;
    }
    return static_cast<Config_PayloadVariant>(position);
}

ModuleConfig_PayloadVariant moduleConfigSectionOf(durazodaze::AdminMessage_ModuleConfigType type) {
    const int position = static_cast<int>(type);
    if (position < 0 || position >= moduleConfigPayloadVariantCount - 1) {
        return ModuleConfig_PayloadVariant::notSet;
    }
    return static_cast<ModuleConfig_PayloadVariant>(position);
}
