#pragma once

// The request types of admin get requests and the sections they name. Value k of
// AdminMessage_ConfigType names the Config section at position k (Config_PayloadVariant), and
// value k of AdminMessage_ModuleConfigType the ModuleConfig section at position k; the two
// orders are kept aligned by the schema, so the mapping is by position alone.

#include <optional>

#include "core/proto/messages.h"
#include "core/proto/section_members.h"

// The request type that asks for the section a Config carries; nothing when it carries none.
std::optional<durazodaze::AdminMessage_ConfigType> configTypeOf(const durazodaze::Config& config);
std::optional<durazodaze::AdminMessage_ModuleConfigType> moduleConfigTypeOf(const durazodaze::ModuleConfig& config);

// Section and request type by position, in both directions; nothing for notSet.
std::optional<durazodaze::AdminMessage_ConfigType> configTypeOf(Config_PayloadVariant section);
std::optional<durazodaze::AdminMessage_ModuleConfigType> moduleConfigTypeOf(ModuleConfig_PayloadVariant section);
Config_PayloadVariant configSectionOf(durazodaze::AdminMessage_ConfigType type);
ModuleConfig_PayloadVariant moduleConfigSectionOf(durazodaze::AdminMessage_ModuleConfigType type);
