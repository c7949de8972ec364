/*
 * Maps the gathered facts of the own node to report entries. Each entry is added whether or not
 * its fact is known, with an empty value standing for an unknown one, so the set and order of keys
 * stay the same from report to report.
 */
#include "report/node_info_section.h"

#include "core/proto/enum_values.h"
#include "core/proto/node_id.h"

namespace {

using SectionValue = DiagnosticReport::Value;

template <class E>
QString nameOrNumber(qint64 number) {
    // Stored numbers may come from a newer schema than this program's, so one that valueOf does
    // not know is kept as digits, 999 as "999", instead of being lost.
    if (const std::optional<E> value = valueOf<E>(number)) return enumName(*value);
    return QString::number(number);
}

template <class T>
SectionValue orNone(const std::optional<T>& value) {
    return value ? SectionValue(*value) : SectionValue();
}

}  // namespace

DiagnosticReport::Section nodeInfoSection(const NodeInfoFacts& facts) {
    using durazodaze::Config_LoRaConfig;
    DiagnosticReport::Section section{QStringLiteral("node"), {}};
    // Appends to the section by reference, so the order of the calls below is the order of the
    // entries.
    auto add = [&section](const char* key, SectionValue value) {
        section.entries.append({QString::fromLatin1(key), std::move(value)});
    };
    add("id", facts.ownNum ? SectionValue(nodeIdString(*facts.ownNum)) : SectionValue());
    add("hwModel",
        facts.hwModel ? SectionValue(nameOrNumber<durazodaze::HardwareModel>(*facts.hwModel)) : SectionValue());
    // An empty firmware text counts as unknown, so the preview shows no bare label.
    add("firmware", facts.firmware && !facts.firmware->isEmpty() ? SectionValue(*facts.firmware) : SectionValue());
    add("role",
        facts.role ? SectionValue(nameOrNumber<durazodaze::Config_DeviceConfig_Role>(*facts.role)) : SectionValue());
    if (facts.lora) {
        const Config_LoRaConfig& lora = *facts.lora;
        add("region", nameOrNumber<Config_LoRaConfig::RegionCode>(lora.region()));
        // The preset field has meaning only while use_preset is set. Otherwise the three radio
        // parameters are written out, for example "custom (bw 250, sf 11, cr 5)".
        if (lora.use_preset())
            add("modemPreset", nameOrNumber<Config_LoRaConfig::ModemPreset>(lora.modem_preset()));
        else
            add("modemPreset", QStringLiteral("custom (bw %1, sf %2, cr %3)")
                                   .arg(lora.bandwidth())
                                   .arg(lora.spread_factor())
                                   .arg(lora.coding_rate()));
    } else {
        // Without the configuration both keys are still added, empty, to keep the list of keys
        // fixed.
        add("region", SectionValue());
        add("modemPreset", SectionValue());
    }
    add("rebootCount", orNone(facts.rebootCount));
    add("nodesKnown", facts.nodesKnown);
    add("nodesOnRadio", facts.nodesOnRadio);
    add("channels", facts.channels);
    return section;
}
