/*
 * Derives the server note's visibility from the section's current values and returns what
 * assignFact reports.
 */
#include "config/ui/store_forward_extra_facts.h"

#include "config/store_forward_section.h"
#include "config/ui/config_section_controller.h"

bool StoreForwardExtraFacts::update(const ConfigSectionController& controller) {
    return assignFact(_showServerNote, StoreForwardSection::showServerNote(controller.values()));
}
