/*
 * Turns the form's colour values into one opaque sample.
 */
#include "config/ui/ambient_lighting_extra_facts.h"

#include "config/ambient_lighting_section.h"
#include "config/ui/config_section_controller.h"

bool AmbientLightingExtraFacts::update(const ConfigSectionController& controller) {
    // The OR forces full alpha: 0x00102030 becomes 0xFF102030.
    return assignFact(_sampleColor, QColor::fromRgba(AmbientLightingSection::argb(controller.values()) | 0xFF000000u));
}
