#pragma once

// Moving configuration sections between the one-section envelopes (Config, ModuleConfig) and the
// all-sections containers of a device profile (LocalConfig, LocalModuleConfig). Sections are
// paired by field name, never by tag: the tags of the two sides differ (security is tag 8 in
// Config and tag 9 in LocalConfig; the module sections from audio on are one tag higher in
// LocalModuleConfig).

#include <vector>

#include "core/proto/messages.h"

// Puts the section a Config carries into the container's field of the same name. False (and the
// container unchanged) when the Config carries no section or the container has no such field
// (sessionkey, deviceUi).
bool addSection(durazodaze::LocalConfig& local, const durazodaze::Config& section);
bool addSection(durazodaze::LocalModuleConfig& local, const durazodaze::ModuleConfig& section);

// One envelope per section that is set in the container, in the container's field order. Fields
// without a section of the same name (version) give none.
std::vector<durazodaze::Config> sections(const durazodaze::LocalConfig& local);
std::vector<durazodaze::ModuleConfig> sections(const durazodaze::LocalModuleConfig& local);
