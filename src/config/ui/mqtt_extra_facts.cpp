/*
 * Derives three flags for the page from the form's current values and from the stored sections,
 * and reports whether one of them moved. A change of the stored LoRa section leads back here
 * through `refresh`.
 */
#include "config/ui/mqtt_extra_facts.h"

#include "config/field_value.h"
#include "config/lora_section.h"
#include "config/ui/config_section_controller.h"
#include "mqtt/mqtt_proxy_config.h"
#include "settings/radio_config.h"
#include "settings/stored_section.h"

bool MqttExtraFacts::update(const ConfigSectionController& controller) {
    // The LoRa section is watched from the first reading on.
    if (!_lora) {
        // Until the linked values are complete `_lora` stays null, the duty-cycle note is off and
        // the next call tries again.
        const ConfigContext::Values& linked = controller.program();
        if (linked.complete()) {
            _lora = linked.radioConfig->config(LoraSection::name());
            connect(_lora, &StoredSection::changed, this, &MqttExtraFacts::refresh);
        }
    }
    const ValuesMap values = controller.values();
    const StoredSection* section = controller.storedSection();
    bool changed =
        assignFact(_showDutyCycleNote,
                   _lora && _lora->config() && LoraSection::dutyCycle(_lora->config()->lora().region()).has_value());
    // `|=` evaluates its right side even when `changed` is already true; with `||` the later flags
    // would go stale.
    changed |= assignFact(_showProxyCard, boolIn(values, QStringLiteral("enabled")) &&
                                              boolIn(values, QStringLiteral("proxyToClientEnabled")));
    // Follows the stored section, not the form, so unsaved edits move the card but not this flag.
    changed |= assignFact(
        _proxyWanted, section && section->moduleConfig() && MqttProxyConfig::wanted(section->moduleConfig()->mqtt()));
    return changed;
}
