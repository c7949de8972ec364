// The broker target from the radio's stored MQTT section, channel slots and LoRa section.
#include "mqtt/mqtt_proxy_config.h"

#include "mqtt/mqtt_public_server.h"
#include "store/tables/qt_print.h"

#include <gtest/gtest.h>

#include <QList>

// Test output shows the target with its password hidden.
void PrintTo(const MqttProxyConfig& config, std::ostream* out) { *out << config.toString().toStdString(); }

namespace {

using durazodaze::ChannelSettings;
using durazodaze::Config_LoRaConfig;
using durazodaze::ModuleConfig_MQTTConfig;

// Expected values come from the same constants the public server is described by, so the cases
// follow a change of host.
const QString publicHost = QString::fromLatin1(MqttPublicServer::host);
const QString publicPassword = QString::fromLatin1(MqttPublicServer::password);

// Both switches that wanted() looks at are on. The credentials are fixed and differ from the
// public account, which lets a test tell whose were used; the address goes in raw, blanks and all,
// for from() to take apart.
ModuleConfig_MQTTConfig mqttSection(const QString& address, bool tlsEnabled = false) {
    ModuleConfig_MQTTConfig mqtt;
    mqtt.set_enabled(true);
    mqtt.set_proxy_to_client_enabled(true);
    mqtt.set_address(address.toStdString());
    mqtt.set_tls_enabled(tlsEnabled);
    mqtt.set_username("alice");
    mqtt.set_password("s3cret");
    return mqtt;
}

// A channel slot; without `downlink` its stored settings have downlink off, with `stored` false
// it has none.
MeshChannel slot(qint64 index, qint64 role, const QString& name, bool downlink = true, bool stored = true) {
    MeshChannel channel;
    channel.index = index;
    // In the cases below role 1 is the primary slot, 2 a further channel and 0 a slot that is
    // switched off.
    channel.role = role;
    channel.name = name;
    // Without stored settings the bytes stay empty although index, role and name are set; the
    // "Bare" row relies on this.
    if (stored) {
        ChannelSettings settings;
        // The name goes into both the slot and its stored settings, so the cases do not show which
        // of the two from() reads.
        settings.set_name(name.toStdString());
        settings.set_downlink_enabled(downlink);
        channel.settings = QByteArray::fromStdString(settings.SerializeAsString());
    }
    return channel;
}

// The preset is switched on as well as chosen, because it is what names an unnamed primary
// channel: MEDIUM_SLOW gives MediumSlow.
Config_LoRaConfig lora(durazodaze::Config_LoRaConfig_ModemPreset preset) {
    Config_LoRaConfig config;
    config.set_use_preset(true);
    config.set_modem_preset(preset);
    return config;
}

// One row of the address table: name, address and tlsEnabled are the input, the remaining fields
// are what from() must make of them.
struct AddressCase {
    // Becomes the last part of the test's name, so it must be unique in its table and consist of
    // letters, digits and underscores.
    const char* name;
    QString address;
    bool tlsEnabled;
    QString host;
    int port;
    bool tls;
    bool webSocket;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddressCase; without it a failing row would be shown as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, GivesHostPortTlsAndTransport) {
    const AddressCase& c = GetParam();
    // No slots and no LoRa section are passed, as the four values checked come from the MQTT
    // section alone.
    const MqttProxyConfig config = MqttProxyConfig::from(mqttSection(c.address, c.tlsEnabled), {}, std::nullopt);
    EXPECT_EQ(config.host, c.host);
    EXPECT_EQ(config.port, c.port);
    EXPECT_EQ(config.tls, c.tls);
    EXPECT_EQ(config.webSocket, c.webSocket);
}

INSTANTIATE_TEST_SUITE_P(
    MqttProxyConfig, AddressTest,
    ::testing::Values(
        AddressCase{"EmptyMeansThePublicServer", QString(), false, publicHost, 8883, true, false},
        AddressCase{"BlanksOnlyMeanThePublicServer", QStringLiteral("  \t "), false, publicHost, 8883, true, false},
        AddressCase{"MqttsWithoutPort", QStringLiteral("mqtts://h"), false, QStringLiteral("h"), 8883, true, false},
        AddressCase{"TcpWithPortAndPathDropsThePath", QStringLiteral("tcp://h:1884/p"), true, QStringLiteral("h"), 1884,
                    false, false},
        AddressCase{"WssKeepsSchemeHostAndPath", QStringLiteral("wss://h/p"), false, QStringLiteral("wss://h/p"), 443,
                    true, true},
        AddressCase{"WsWithoutPort", QStringLiteral("ws://h"), true, QStringLiteral("ws://h"), 80, false, true},
        AddressCase{"WsWithPortAndPath", QStringLiteral("ws://h:9001/mqtt"), false, QStringLiteral("ws://h/mqtt"), 9001,
                    false, true},
        AddressCase{"LettersAfterTheColonGiveTheDefaultPort", QStringLiteral("h:abc"), false, QStringLiteral("h"), 1883,
                    false, false},
        AddressCase{"PortZeroGivesTheDefaultPort", QStringLiteral("h:0"), false, QStringLiteral("h"), 1883, false,
                    false},
        AddressCase{"PortAboveTheRangeGivesTheDefaultPort", QStringLiteral("h:70000"), true, QStringLiteral("h"), 8883,
                    true, false},
        AddressCase{"NoSchemeWithTlsFlag", QStringLiteral("broker.example"), true, QStringLiteral("broker.example"),
                    8883, true, false},
        AddressCase{"NoSchemeWithoutTlsFlag", QStringLiteral("broker.example"), false, QStringLiteral("broker.example"),
                    1883, false, false},
        AddressCase{"MqttSchemeSwitchesTlsOff", QStringLiteral("mqtt://broker.example"), true,
                    QStringLiteral("broker.example"), 1883, false, false},
        AddressCase{"SchemeIsCaseInsensitive", QStringLiteral("SSL://h"), false, QStringLiteral("h"), 8883, true,
                    false},
        AddressCase{"UnknownSchemeFollowsTheTlsFlag", QStringLiteral("foo://h"), true, QStringLiteral("h"), 8883, true,
                    false},
        AddressCase{"PublicHostOverTcpStillUsesTls", QStringLiteral("tcp://") + publicHost, false, publicHost, 8883,
                    true, false},
        AddressCase{"PublicHostInCapitalsWithBlanks", QStringLiteral("  ") + publicHost.toUpper() + QStringLiteral(" "),
                    false, publicHost.toUpper(), 8883, true, false},
        AddressCase{"TheLastColonSeparatesThePort", QStringLiteral("a:b:1999"), false, QStringLiteral("a:b"), 1999,
                    false, false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(MqttProxyConfig, CredentialsAreTheRadiosOrThePublicAccount) {
    const MqttProxyConfig own = MqttProxyConfig::from(mqttSection(QStringLiteral("h")), {}, std::nullopt);
    EXPECT_EQ(own.username, QStringLiteral("alice"));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both passwords on a failure.
    EXPECT_TRUE(own.password == QStringLiteral("s3cret"));

    // An empty address selects the public server, and its account replaces the alice and s3cret
    // that the section still holds.
    const MqttProxyConfig pub = MqttProxyConfig::from(mqttSection(QString()), {}, std::nullopt);
    EXPECT_EQ(pub.username, QStringLiteral("meshdev"));
    EXPECT_TRUE(pub.password == publicPassword);
    // The check above compares with the same constant, so the length is held against a literal of
    // its own.
    EXPECT_EQ(publicPassword.size(), 10);

    // The public host typed out is a given address: the radio's own credentials are used.
    const MqttProxyConfig typed = MqttProxyConfig::from(mqttSection(publicHost), {}, std::nullopt);
    EXPECT_EQ(typed.username, QStringLiteral("alice"));
}

// The steps go through all four combinations of the two switches: neither, module only, both,
// proxy only. Only both together give true, so switching the module off wins over a proxy flag
// left on.
TEST(MqttProxyConfig, WantedNeedsTheModuleAndProxyToClient) {
    ModuleConfig_MQTTConfig mqtt;
    EXPECT_FALSE(MqttProxyConfig::wanted(mqtt));
    mqtt.set_enabled(true);
    EXPECT_FALSE(MqttProxyConfig::wanted(mqtt));
    mqtt.set_proxy_to_client_enabled(true);
    EXPECT_TRUE(MqttProxyConfig::wanted(mqtt));
    mqtt.set_enabled(false);
    EXPECT_FALSE(MqttProxyConfig::wanted(mqtt));
}

TEST(MqttProxyConfig, DescriptionNamesHostPortAndTlsButNoCredentials) {
    const MqttProxyConfig secure = MqttProxyConfig::from(mqttSection(QStringLiteral("mqtts://h")), {}, std::nullopt);
    // The port is shown even when it is the default, and the TLS mark appears only for an
    // encrypted target.
    EXPECT_EQ(secure.description(), QStringLiteral("h:8883 TLS"));
    const MqttProxyConfig plain = MqttProxyConfig::from(mqttSection(QStringLiteral("tcp://h:1884")), {}, std::nullopt);
    EXPECT_EQ(plain.description(), QStringLiteral("h:1884"));
    EXPECT_FALSE(secure.description().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(secure.toString().contains(QStringLiteral("s3cret")));
    // The public password needs its own check, since it comes from the constants and not from the
    // radio's section.
    EXPECT_FALSE(MqttProxyConfig::from(mqttSection(QString()), {}, std::nullopt).toString().contains(publicPassword));
}

// One row of the topic table: channels, lora, json and root are the input, topics the exact list
// expected, order included.
struct TopicCase {
    const char* name;
    QList<MeshChannel> channels;
    // Empty stands for a radio whose LoRa section is not known; an unnamed primary channel is then
    // called LongFast.
    std::optional<Config_LoRaConfig> lora;
    bool json;
    QString root;
    QStringList topics;
};

void PrintTo(const TopicCase& c, std::ostream* out) { *out << c.name; }

class TopicTest : public ::testing::TestWithParam<TopicCase> {};

TEST_P(TopicTest, FollowTheChannelSlots) {
    const TopicCase& c = GetParam();
    ModuleConfig_MQTTConfig mqtt = mqttSection(QStringLiteral("h"));
    mqtt.set_json_enabled(c.json);
    // An empty root is replaced by "msh", while "eu" is used as given.
    mqtt.set_root(c.root.toStdString());
    // Whole lists are compared, so a missing, extra or misplaced filter fails the row.
    EXPECT_EQ(MqttProxyConfig::from(mqtt, c.channels, c.lora).topics, c.topics);
}

// The slot is otherwise good, with role 2, a name and downlink on, so only its bytes can keep it
// out. Each 0xff says that another byte of the number follows, so the data ends inside the first
// field tag and parsing fails.
MeshChannel undecodable() {
    MeshChannel channel = slot(2, 2, QStringLiteral("Bad"));
    channel.settings = QByteArray("\xff\xff\xff", 3);
    return channel;
}

// Each slot with downlink on adds an "e" filter and, with JSON on, a "json" one right after it;
// the PKI filter comes last, once, and has no JSON twin. In RowsThatAddNothing five slots drop
// out: Main has downlink off, Off has role 0, Bare has no settings, slot 3 is a further channel
// without a name, and Bad cannot be decoded. Only Ops remains, followed by PKI.
INSTANTIATE_TEST_SUITE_P(
    MqttProxyConfig, TopicTest,
    ::testing::Values(TopicCase{"UnnamedPrimaryTakesThePresetName",
                                {slot(0, 1, QString())},
                                lora(durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST),
                                false,
                                QString(),
                                {"msh/2/e/LongFast/+", "msh/2/e/PKI/+"}},
                      TopicCase{"UnnamedPrimaryWithoutLoraIsLongFast",
                                {slot(0, 1, QString())},
                                std::nullopt,
                                false,
                                QString(),
                                {"msh/2/e/LongFast/+", "msh/2/e/PKI/+"}},
                      TopicCase{"OtherPresetNames",
                                {slot(0, 1, QString())},
                                lora(durazodaze::Config_LoRaConfig_ModemPreset_MEDIUM_SLOW),
                                false,
                                QString(),
                                {"msh/2/e/MediumSlow/+", "msh/2/e/PKI/+"}},
                      TopicCase{
                          "JsonAddsASecondFilterPerChannel",
                          {slot(0, 1, QStringLiteral("Main")), slot(1, 2, QStringLiteral("Ops"))},
                          std::nullopt,
                          true,
                          QStringLiteral("eu"),
                          {"eu/2/e/Main/+", "eu/2/json/Main/+", "eu/2/e/Ops/+", "eu/2/json/Ops/+", "eu/2/e/PKI/+"}},
                      TopicCase{"RowsThatAddNothing",
                                {slot(0, 1, QStringLiteral("Main"), false), slot(1, 0, QStringLiteral("Off")),
                                 slot(2, 2, QStringLiteral("Bare"), true, false), slot(3, 2, QString()), undecodable(),
                                 slot(5, 2, QStringLiteral("Ops"))},
                                std::nullopt,
                                false,
                                QString(),
                                {"msh/2/e/Ops/+", "msh/2/e/PKI/+"}},
                      TopicCase{"NoDownlinkChannelLeavesOnlyThePkiFilter",
                                {slot(0, 1, QStringLiteral("Main"), false)},
                                std::nullopt,
                                true,
                                QString(),
                                {"msh/2/e/PKI/+"}},
                      TopicCase{"SlotOrderIsKept",
                                {slot(0, 1, QStringLiteral("B")), slot(1, 2, QStringLiteral("A"))},
                                std::nullopt,
                                false,
                                QString(),
                                {"msh/2/e/B/+", "msh/2/e/A/+", "msh/2/e/PKI/+"}}),
    [](const ::testing::TestParamInfo<TopicCase>& info) { return std::string(info.param.name); });

TEST(MqttProxyConfig, EqualInputsGiveEqualTargetsAndOrderMatters) {
    const QList<MeshChannel> channels = {slot(0, 1, QStringLiteral("A")), slot(1, 2, QStringLiteral("B"))};
    // The slots keep their index values and only trade places in the list, so the topics follow
    // list order: B, A, PKI instead of A, B, PKI.
    const QList<MeshChannel> reordered = {slot(1, 2, QStringLiteral("B")), slot(0, 1, QStringLiteral("A"))};
    const ModuleConfig_MQTTConfig mqtt = mqttSection(QStringLiteral("tcp://h"));
    const MqttProxyConfig first = MqttProxyConfig::from(mqtt, channels, std::nullopt);
    const MqttProxyConfig second = MqttProxyConfig::from(mqtt, channels, std::nullopt);
    EXPECT_EQ(first, second);
    // Equal targets must hash alike, or hashed containers would treat them as different keys.
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_NE(first, MqttProxyConfig::from(mqtt, reordered, std::nullopt));

    // A slot that adds no topic leaves the target as it was.
    QList<MeshChannel> more = channels;
    // Its downlink is off, so the topic list stays A, B, PKI; the target holds only the resulting
    // topics, not the slots.
    more.append(slot(2, 2, QStringLiteral("Quiet"), false));
    EXPECT_EQ(first, MqttProxyConfig::from(mqtt, more, std::nullopt));

    MqttProxyConfig other = first;
    // The password takes part in equality. MqttProxy::start leaves a running connection alone when
    // the target is equal, so without this a password changed in the radio would go unnoticed.
    other.password = QStringLiteral("x");
    EXPECT_NE(first, other);
}

}  // namespace
