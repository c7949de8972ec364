/*
 * Wants the note once the own node is known, unless its role is 7 or 10.
 */
#include "config/ui/tak_extra_facts.h"

#include "config/ui/config_section_controller.h"

bool TakExtraFacts::noteWanted(const ConfigSectionController& controller) const {
    const std::optional<Node>& node = controller.ownNode();
    return node && node->role != 7 && node->role != 10;
}
