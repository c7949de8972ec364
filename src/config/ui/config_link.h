#pragma once

#include "config/ui/config_context.h"
#include "kit/context_link.h"

// The link of an object of the radio settings screens to their context (see ContextLink), with
// the context's values at hand: none (nothing complete) while the object has no context.
class ConfigLink : public ContextLink<ConfigContext> {
public:
    const ConfigContext::Values& program() const { return ConfigContext::valuesOf(context()); }

protected:
    explicit ConfigLink(ConfigContext* context = nullptr) : ContextLink(context) {}
};
