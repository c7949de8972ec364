/*
 * Raises the notice only when the device's metadata is known and reports neither interface; with
 * no device or no metadata it stays down.
 */
#include "config/ui/network_extra_facts.h"

#include "config/ui/config_section_controller.h"
#include "settings/own_device.h"

bool NetworkExtraFacts::update(const ConfigSectionController& controller) {
    const OwnDevice* device = controller.ownDevice();
    const auto& metadata = device ? device->metadata() : std::optional<durazodaze::DeviceMetadata>();
    return assignFact(_showNotice, metadata && !metadata->has_wifi() && !metadata->has_ethernet());
}
