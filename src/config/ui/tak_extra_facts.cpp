#include "config/ui/tak_extra_facts.h"

#include "config/ui/config_section_controller.h"

bool TakExtraFacts::update(const ConfigSectionController& controller) {
    const std::optional<Node>& node = controller.ownNode();
    return assignFact(_showNote, node && node->role != 7 && node->role != 10);
}
