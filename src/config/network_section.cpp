/*
 * Maps the radio's network settings to form values and back, converting IPv4 addresses between
 * dotted text and 32-bit integers on the way. read() flattens the message, its address block and
 * one protocol bit into the map; fields() builds the form for the interfaces the device has.
 * check() judges the static addresses as a group, which the per-field validator cannot do. apply()
 * does not repeat that check: text that is not a valid address becomes 0, so check() should pass
 * before save() is called.
 */
#include "config/network_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/message_fields.h"
#include "config/text_field_shape.h"
#include "core/proto/wire.h"

#include <QStringList>

namespace {

// Covers the fields that map one to one. The addresses and the UDP switch are missing because they
// need conversion, which read() and apply() do themselves.
constexpr MappedFields _networkFields{
    {"wifiEnabled", "wifi_enabled", MappedField::Kind::boolean},
    {"wifiSsid", "wifi_ssid", MappedField::Kind::text},
    {"wifiPsk", "wifi_psk", MappedField::Kind::text},
    {"ethEnabled", "eth_enabled", MappedField::Kind::boolean},
    {"ntpServer", "ntp_server", MappedField::Kind::text},
    {"rsyslogServer", "rsyslog_server", MappedField::Kind::text},
    {"addressMode", "address_mode", MappedField::Kind::integer},
};

QString _staticText() {
    return QStringLiteral(
        "Address, gateway and subnet are required and must be valid IPv4 addresses. DNS may be left "
        "blank.");
}

// Accepts one to three ASCII digits with a value up to 255: "255" and "007" pass, "256", "1234"
// and "+1" do not. The length limit also keeps toInt() far from overflow.
bool _validPart(const QString& part) {
    if (part.isEmpty() || part.size() > 3) return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return part.toInt() < 256;
}

// Returns an optional so that it can serve directly as a visibleWhen condition. It always holds a
// value, which is why check() and apply() dereference it without a test. The 1 is the "Static"
// entry of the address mode choice in fields().
std::optional<bool> _static(const ValuesMap& v) { return intIn(v, QStringLiteral("addressMode")) == 1; }

}  // namespace

// Empty text counts as valid and means no address, so callers that require an address must test
// for that separately.
bool isValidIpv4(const QString& text) {
    if (text.isEmpty()) return true;
    // split() keeps empty parts, so "1..2.3" yields four parts and is refused for the empty one,
    // while "1.2.3" fails on the count.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        if (!_validPart(part)) return false;
    }
    return true;
}

quint32 ipv4ToInt(const QString& text) {
    if (text.isEmpty() || !isValidIpv4(text)) return 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    quint32 address = 0;
    for (int i = 0; i < 4; ++i) address |= quint32(parts.at(i).toUInt()) << (8 * i);
    return address;
}

QString ipv4ToString(quint32 address) {
    if (address == 0) return {};
    QStringList parts;
    for (int i = 0; i < 4; ++i) parts << QString::number((address >> (8 * i)) & 0xFF);
    return parts.join(QLatin1Char('.'));
}

ValuesMap NetworkSection::read(const durazodaze::Config_NetworkConfig& network) {
    ValuesMap values = messagefield::readAll(network, _networkFields);
    // Without an address block the getter returns the default instance, whose zeros turn into four
    // empty texts.
    const auto& ipv4 = network.ipv4_config();
    values.insert(QStringLiteral("ip"), ipv4ToString(ipv4.ip()));
    values.insert(QStringLiteral("gateway"), ipv4ToString(ipv4.gateway()));
    values.insert(QStringLiteral("subnet"), ipv4ToString(ipv4.subnet()));
    values.insert(QStringLiteral("dns"), ipv4ToString(ipv4.dns()));
    // Looks at the lowest bit alone; the other bits do not reach the map, and apply() takes them
    // from the stored message.
    values.insert(QStringLiteral("udpBroadcast"), (network.enabled_protocols() & 1u) != 0);
    return values;
}

FieldShapes NetworkSection::fields(bool hasEthernet, bool hasWifi) {
    FieldShapes shapes;
    if (hasWifi) {
        const QString wifi = QStringLiteral("Параметры WiFi");
        shapes << BoolFieldShape::make(
            {.key = QStringLiteral("wifiEnabled"),
             .label = QStringLiteral("Wi-Fi включен"),
             .help = QStringLiteral("При включении WiFi отключится bluetooth подключение к телефону"),
             .group = wifi});
        shapes << TextFieldShape::make({.key = QStringLiteral("wifiSsid"),
                                        .label = QStringLiteral("SSID"),
                                        .help = QStringLiteral("WiFi network name to connect to"),
                                        .group = wifi},
                                       32);
        shapes << TextFieldShape::make({.key = QStringLiteral("wifiPsk"),
                                        .label = QStringLiteral("Пароль"),
                                        .help = QStringLiteral("WiFi password for authentication"),
                                        .group = wifi},
                                       63, true);
    }
    if (hasEthernet) {
        shapes << BoolFieldShape::make(
            {.key = QStringLiteral("ethEnabled"),
             .label = QStringLiteral("Ethernet включен"),
             .help = QStringLiteral("Включение Ethernet отключит соединение Bluetooth с приложением."),
             .group = QStringLiteral("Параметры Ethernet")});
    }
    // With neither interface the form is empty, since the shapes below are shared by both kinds of
    // connection.
    if (!hasWifi && !hasEthernet) return shapes;

    const QString servers = QStringLiteral("Network Servers");
    shapes << TextFieldShape::make({.key = QStringLiteral("ntpServer"),
                                    .label = QStringLiteral("NTP-сервер"),
                                    .help = QStringLiteral("NTP server address. Defaults to ") + defaultNtpServer(),
                                    .group = servers},
                                   32);
    shapes << TextFieldShape::make(
        {.key = QStringLiteral("rsyslogServer"), .label = QStringLiteral("Сервер rsyslog"), .group = servers}, 32);
    shapes << ChoiceFieldShape::make({.key = QStringLiteral("addressMode"),
                                      .label = QStringLiteral("Режим IPv4"),
                                      .group = QStringLiteral("Address Mode")},
                                     {.options = {{QStringLiteral("DHCP"), 0}, {QStringLiteral("Static"), 1}}});
    // std::nullopt means the text is accepted. Blank passes here even for the required addresses;
    // check() is what reports those.
    const auto validator = [](const QString& text) -> std::optional<QString> {
        if (isValidIpv4(text)) return std::nullopt;
        return QStringLiteral("Неверный адрес IPv4");
    };
    const QString staticGroup = QStringLiteral("Static IPv4 Configuration");
    // The keys are plain ASCII while the labels hold UTF-8 text, hence the two different
    // conversions in the loop.
    const std::pair<const char*, const char*> addresses[] = {
        {"ip", "IP-адрес"}, {"gateway", "Шлюз"}, {"subnet", "Подсеть"}, {"dns", "Служба доменных имен (DNS)"}};
    for (const auto& [key, label] : addresses) {
        // The shared help text is attached once, under the last of the four fields.
        const bool last = QLatin1String(key) == QLatin1String("dns");
        shapes << TextFieldShape::make({.key = QString::fromLatin1(key),
                                        .label = QString::fromUtf8(label),
                                        .help = last ? std::optional<QString>(_staticText()) : std::nullopt,
                                        .group = staticGroup,
                                        .visibleWhen = _static},
                                       15, false, validator);
    }
    shapes << BoolFieldShape::make({.key = QStringLiteral("udpBroadcast"),
                                    .label = QStringLiteral("UDP-трансляция"),
                                    .help = QStringLiteral("Включить трансляцию пакетов через UDP по локальной сети."),
                                    .group = QStringLiteral("UDP-трансляция")});
    return shapes;
}

// Returns the message to show, or std::nullopt when the values can be saved. Outside static mode
// the addresses are not examined, so leftover text in the hidden fields does not block a save.
std::optional<QString> NetworkSection::check(const ValuesMap& values) {
    if (!*_static(values)) return std::nullopt;
    for (const char* key : {"ip", "gateway", "subnet"}) {
        const QString text = textIn(values, QString::fromLatin1(key));
        if (!text.isEmpty() && !isValidIpv4(text)) return _staticText();
        if (ipv4ToInt(text) == 0) return _staticText();
    }
    // DNS has no test for zero, so it may stay blank.
    if (!isValidIpv4(textIn(values, QStringLiteral("dns")))) return _staticText();
    return std::nullopt;
}

durazodaze::Config_NetworkConfig NetworkSection::apply(const durazodaze::Config_NetworkConfig& network,
                                                       const ValuesMap& values) {
    durazodaze::Config_NetworkConfig copy = network;
    messagefield::writeAll(copy, values, _networkFields);
    // If the key is missing, the protocol bits are left alone rather than read as switched off.
    if (values.contains(QStringLiteral("udpBroadcast"))) {
        // Starts from the stored bits so that the other protocols survive: 6 becomes 7 when the
        // switch is on, and 7 becomes 6 when it is off.
        quint32 protocols = network.enabled_protocols();
        if (boolIn(values, QStringLiteral("udpBroadcast")))
            protocols |= 1u;
        else
            protocols &= ~1u;
        messagefield::setInt(copy, "enabled_protocols", protocols);
    }
    // In any other mode the stored address block is left as it is, even if the map holds different
    // addresses.
    if (*_static(values)) {
        // A new address block: the four addresses as edited, nothing else kept from the old one.
        durazodaze::Config_NetworkConfig_IpV4Config ipv4;
        ipv4.set_ip(ipv4ToInt(textIn(values, QStringLiteral("ip"))));
        ipv4.set_gateway(ipv4ToInt(textIn(values, QStringLiteral("gateway"))));
        ipv4.set_subnet(ipv4ToInt(textIn(values, QStringLiteral("subnet"))));
        ipv4.set_dns(ipv4ToInt(textIn(values, QStringLiteral("dns"))));
        const auto& stored = network.ipv4_config();
        // Presence is tested as well as the numbers, because a missing block reads as four zeros
        // and would otherwise equal a new block of zeros. An equal block is not reassigned, so it
        // keeps whatever else it contained.
        const bool same = network.has_ipv4_config() && stored.ip() == ipv4.ip() && stored.gateway() == ipv4.gateway() &&
                          stored.subnet() == ipv4.subnet() && stored.dns() == ipv4.dns();
        if (!same) {
            *copy.mutable_ipv4_config() = ipv4;
            // Assigning the whole block bypasses the field setters, so data the parse kept aside
            // under this tag has to be dropped separately.
            forgetRetainedField(copy, durazodaze::Config_NetworkConfig::kIpv4ConfigFieldNumber);
        }
    }
    return copy;
}

QFuture<bool> NetworkSection::save(const AdminSettings& admin, AppDatabase& database,
                                   const durazodaze::Config_NetworkConfig& network, const ValuesMap& values) {
    // This section belongs to Config and goes through saveConfig(), unlike the module sections,
    // which use ModuleConfig and saveModuleConfig().
    durazodaze::Config config;
    *config.mutable_network() = apply(network, values);
    return saveConfig(admin, database, name(), config);
}
