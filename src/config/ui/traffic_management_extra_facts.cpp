/*
 * Wants the note only when a ready own device runs firmware the section does not support; an
 * absent or unready device gives none.
 */
#include "config/ui/traffic_management_extra_facts.h"

#include "config/traffic_management_section.h"
#include "config/ui/config_section_controller.h"
#include "settings/own_device.h"

bool TrafficManagementExtraFacts::noteWanted(const ConfigSectionController& controller) const {
    const OwnDevice* device = controller.ownDevice();
    return device && device->ready() && !TrafficManagementSection::supported(device->firmware());
}
