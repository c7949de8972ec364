#include "config/ui/security_extra_facts.h"

#include "config/security_section.h"
#include "config/ui/config_section_controller.h"
#include "settings/own_device.h"

bool SecurityExtraFacts::update(const ConfigSectionController& controller) {
    const OwnDevice* device = controller.ownDevice();
    const bool signature = assignFact(_showSignatureNote, !(device && device->metadata()));
    const bool adminKey = assignFact(_showAdminKeyNote, !SecuritySection::hasAdminKey(controller.values()));
    return signature || adminKey;
}
