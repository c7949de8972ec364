#include "report/node_info_section.h"

#include "core/proto/enum_values.h"
#include "core/proto/node_id.h"

namespace {

using Value = DiagnosticReport::Value;

template <class E>
QString nameOrNumber(qint64 number) {
    if (const std::optional<E> value = valueOf<E>(number)) return enumName(*value);
    return QString::number(number);
}

template <class T>
Value orNone(const std::optional<T>& value) {
    return value ? Value(*value) : Value();
}

}  // namespace

DiagnosticReport::Section nodeInfoSection(const NodeInfoFacts& facts) {
    using durazodaze::Config_LoRaConfig;
    DiagnosticReport::Section section{QStringLiteral("node"), {}};
    auto add = [&section](const char* key, Value value) {
        section.entries.append({QString::fromLatin1(key), std::move(value)});
    };
    add("id", facts.ownNum ? Value(nodeIdString(*facts.ownNum)) : Value());
    add("hwModel", facts.hwModel ? Value(nameOrNumber<durazodaze::HardwareModel>(*facts.hwModel)) : Value());
    add("firmware", facts.firmware && !facts.firmware->isEmpty() ? Value(*facts.firmware) : Value());
    add("role", facts.role ? Value(nameOrNumber<durazodaze::Config_DeviceConfig_Role>(*facts.role)) : Value());
    if (facts.lora) {
        const Config_LoRaConfig& lora = *facts.lora;
        add("region", nameOrNumber<Config_LoRaConfig::RegionCode>(lora.region()));
        if (lora.use_preset())
            add("modemPreset", nameOrNumber<Config_LoRaConfig::ModemPreset>(lora.modem_preset()));
        else
            add("modemPreset", QStringLiteral("custom (bw %1, sf %2, cr %3)")
                                   .arg(lora.bandwidth())
                                   .arg(lora.spread_factor())
                                   .arg(lora.coding_rate()));
    } else {
        add("region", Value());
        add("modemPreset", Value());
    }
    add("rebootCount", orNone(facts.rebootCount));
    add("nodesKnown", facts.nodesKnown);
    add("nodesOnRadio", facts.nodesOnRadio);
    add("channels", facts.channels);
    return section;
}
